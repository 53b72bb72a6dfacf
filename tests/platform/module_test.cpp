// Module state, application objects, instance handles and GetModuleFileNameW across modules.
#include "platform/mfc/afx.h"
#include "platform/mfc/scripted_presenter.h"
#include "testsupport/temp_dir.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Initialised with a constant, so it is already 0 when the constructor of theExeApp runs during
// static initialisation.
int exeInitCount = 0;

class CTestExeApp : public CWinApp {
 public:
  CTestExeApp() : CWinApp(u"platform test") {}
  // Counts the call and then leaves the result to the base class, so the application starts as an
  // ordinary one would.
  BOOL InitInstance() override {
    ++exeInitCount;
    return CWinApp::InitInstance();
  }
};
// Has to be a global object: the framework learns of the application from its constructor, which
// runs before main.
CTestExeApp theExeApp;

std::string Utf8(const char16_t* text) { return CString(text).ToUtf8(); }

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  // Gives an empty string on failure, which matches no directory a test compares with.
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// The test module, loaded once by a relative path from its own directory, then the current
// directory is moved elsewhere.
struct TestModule {
  void* handle = nullptr;
  std::string path;
  // F is the plain function type, such as int(), and must match the export exactly, because the
  // cast from dlsym checks nothing. A name the module does not export gives a null pointer.
  template <typename F>
  F* function(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
};

const TestModule& LoadTestModule() {
  // A static local is initialised once, so the tests share one loaded module whichever of them
  // runs first, and its initialisation count stays 1. The handle is never closed.
  static TestModule module = [] {
    TestModule m;
    const std::string before = CurrentDirectory();
    // The "./" path below is resolved against the current directory, so this has to come before
    // dlopen.
    EXPECT_EQ(chdir(TEST_MODULE_DIR), 0);
    // RTLD_LOCAL keeps the module's symbols out of the global scope, so the tests reach them
    // through the handle with dlsym.
    m.handle = dlopen("./" TEST_MODULE_NAME, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(m.handle, nullptr) << dlerror();
    char resolved[PATH_MAX];
    // The absolute path that GetModuleFileNameW is expected to report, although the module was
    // loaded by a relative one.
    m.path = realpath(TEST_MODULE_DIR "/" TEST_MODULE_NAME, resolved) != nullptr ? resolved : "";
    // From here on the relative load path no longer leads to the module, so a file name derived
    // from it too late would be wrong. The process stays in "/", which
    // GetModuleFileNameFromAnotherDirectory relies on.
    EXPECT_EQ(chdir("/"), 0);
    return m;
  }();
  return module;
}

TEST(PlatformModule, ExecutableApplicationInitialisedBeforeMain) {
  EXPECT_EQ(exeInitCount, 1);
  EXPECT_EQ(AfxGetApp(), &theExeApp);
  EXPECT_EQ(Utf8(theExeApp.m_pszAppName), "platform test");
}

TEST(PlatformModule, ModuleApplicationInitialisedOnLoadWithItsStateCurrent) {
  const TestModule& module = LoadTestModule();
  ASSERT_NE(module.handle, nullptr);
  EXPECT_EQ(module.function<int()>("TestModuleInitCount")(), 1);
  AFX_MODULE_STATE* state = module.function<AFX_MODULE_STATE*()>("TestModuleState")();
  // Recorded while the module's InitInstance ran, so equality shows that the handle was already in
  // the state by then.
  EXPECT_EQ(module.function<HINSTANCE()>("TestModuleInstanceDuringInit")(),
            state->m_hCurrentInstanceHandle);
  EXPECT_TRUE(module.function<bool()>("TestModuleAppWasCurrentDuringInit")());
  EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState()) << "the loader's state is back";
}

TEST(PlatformModule, EachModuleHasItsOwnStateAndInstanceHandle) {
  const TestModule& module = LoadTestModule();
  AFX_MODULE_STATE* moduleState = module.function<AFX_MODULE_STATE*()>("TestModuleState")();
  AFX_MODULE_STATE* ownState = AfxGetStaticModuleState();
  EXPECT_NE(moduleState, ownState);
  EXPECT_NE(moduleState->m_hCurrentInstanceHandle, ownState->m_hCurrentInstanceHandle);
  // Without a separate resource library a module is its own source of resources, so both handles
  // are the same.
  EXPECT_EQ(moduleState->m_hCurrentResourceHandle, moduleState->m_hCurrentInstanceHandle);
  EXPECT_EQ(ownState->m_hCurrentInstanceHandle, AfxGetAppModuleState()->m_hCurrentInstanceHandle);
  Dl_info info{};
  // Asks the dynamic linker which image contains one of the module's functions. Its load address
  // must be the module's instance handle.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(module.function<int()>("TestModuleInitCount")), &info),
            0);
  EXPECT_EQ(static_cast<void*>(moduleState->m_hCurrentInstanceHandle), info.dli_fbase);
}

TEST(PlatformModule, ManageStateSwitchesAndRestores) {
  const TestModule& module = LoadTestModule();
  AFX_MODULE_STATE* moduleState = module.function<AFX_MODULE_STATE*()>("TestModuleState")();
  AFX_MODULE_STATE* before = AfxGetModuleState();
  {
    // The macro declares a local object that puts the former state back when the enclosing block
    // ends. The inner braces therefore test nesting: leaving them must bring back moduleState, not
    // the state from before both switches.
    AFX_MANAGE_STATE(moduleState);
    EXPECT_EQ(AfxGetModuleState(), moduleState);
    EXPECT_EQ(AfxGetInstanceHandle(), moduleState->m_hCurrentInstanceHandle);
    EXPECT_EQ(AfxGetResourceHandle(), moduleState->m_hCurrentResourceHandle);
    EXPECT_NE(AfxGetApp(), nullptr);
    EXPECT_NE(AfxGetApp(), &theExeApp) << "the module's own application";
    {
      AFX_MANAGE_STATE(AfxGetStaticModuleState());
      EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
    }
    EXPECT_EQ(AfxGetModuleState(), moduleState);
  }
  EXPECT_EQ(AfxGetModuleState(), before);
  // The exception leaves a function in the module that has switched the state, so the restore has
  // to happen during stack unwinding.
  EXPECT_THROW(module.function<void()>("TestModuleThrowWithStateCurrent")(), int);
  EXPECT_EQ(AfxGetModuleState(), before) << "restored when an exception leaves the scope";
}

TEST(PlatformModule, ModuleTemplateFoundOnlyWithModuleStateCurrent) {
  const TestModule& module = LoadTestModule();
  ScriptedPresenter presenter;
  ScopedPresenter installed(&presenter);
  // The argument decides whether the export makes the module's state current before it opens the
  // dialog. Templates are looked up in the resources of the current state.
  auto run = module.function<INT_PTR(bool)>("TestModuleRunDialog");
  EXPECT_EQ(run(false), -1) << "the host's resources do not hold template 300";
  EXPECT_TRUE(presenter.dialogs.empty());
  // Queued after the failing run, which must end before any dialog is shown.
  presenter.answerDialog(IDOK);
  EXPECT_EQ(run(true), IDOK);
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(Utf8(presenter.dialogs[0].caption.c_str()), "Module Dialog");
}

TEST(PlatformModule, GetModuleFileNameFromAnotherDirectory) {
  const TestModule& module = LoadTestModule();
  // Confirms that LoadTestModule has moved the process away from the module's folder; otherwise a
  // relative name might pass by luck.
  ASSERT_EQ(CurrentDirectory(), "/");
  AFX_MODULE_STATE* moduleState = module.function<AFX_MODULE_STATE*()>("TestModuleState")();
  char16_t buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameW(moduleState->m_hCurrentInstanceHandle, buffer, MAX_PATH);
  EXPECT_EQ(Utf8(buffer), module.path);
  // The return value is the length without the terminator when the whole path fits.
  EXPECT_EQ(length, std::u16string_view(buffer).size());

  char exe[PATH_MAX];
  // readlink writes no terminator, so one byte is held back here and the zero is added at position
  // n.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  GetModuleFileNameW(AfxGetInstanceHandle(), buffer, MAX_PATH);
  EXPECT_EQ(Utf8(buffer), exe);
  // A null handle stands for the executable, as in Win32.
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  EXPECT_EQ(Utf8(buffer), exe);
}

TEST(PlatformModule, GetModuleFileNameCutsToTheBufferAndRejectsUnknownHandles) {
  const TestModule& module = LoadTestModule();
  AFX_MODULE_STATE* moduleState = module.function<AFX_MODULE_STATE*()>("TestModuleState")();
  char16_t small[5];
  // Five units hold four characters and the terminator. A cut shows in the return value, which is
  // then the full buffer size, 5, and not the 4 characters stored.
  EXPECT_EQ(GetModuleFileNameW(moduleState->m_hCurrentInstanceHandle, small, 5), 5u);
  EXPECT_EQ(Utf8(small), module.path.substr(0, 4));
  // Starts with a character other than 0 so that the last check can tell a cleared buffer from an
  // untouched one.
  char16_t buffer[MAX_PATH] = {u'x'};
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buffer, MAX_PATH), 0u);
  EXPECT_EQ(buffer[0], 0);
}

TEST(PlatformModule, UnloadingAModuleRemovesItsTemplates) {
  // A second copy under another name loads as a module of its own.
  const testsupport::TempDir temp("platform_module");
  const std::string copy = temp / "copy.so";
  // The loader recognises a file it already has open and would only raise its reference count. A
  // separate copy lets dlclose really unload something, without pulling the shared module away
  // from the other tests.
  std::filesystem::copy_file(TEST_MODULE_DIR "/" TEST_MODULE_NAME, copy);
  void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto state = reinterpret_cast<AFX_MODULE_STATE* (*)()>(dlsym(handle, "TestModuleState"));
  ASSERT_NE(state, nullptr);
  // Fetched while the module is loaded, because state is a function inside it and cannot be called
  // after dlclose. Afterwards the handle serves merely as a lookup key.
  const HINSTANCE resources = state()->m_hCurrentResourceHandle;
  EXPECT_NE(AfxFindDialogTemplate(resources, 300), nullptr);
  ASSERT_EQ(dlclose(handle), 0);
  // The template data was unmapped with the module, so an entry left in the registry would point
  // to memory that is gone.
  EXPECT_EQ(AfxFindDialogTemplate(resources, 300), nullptr);
}

TEST(PlatformModule, MainWindowAsTheShellSetsIt) {
  // The host thread and its main window are shared by the whole process, so the test begins from a
  // known empty state.
  AfxResetHostThread();
  EXPECT_EQ(AfxGetThread(), nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  // With false there is a thread object but no main window, a case that differs from having no
  // thread at all.
  AfxSetHostMainWindow(false);
  ASSERT_NE(AfxGetThread(), nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  AfxSetHostMainWindow(true);
  CWnd* main = AfxGetMainWnd();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->m_hWnd, nullptr);
  // The handle must lead back to the very same object, not to a second wrapper around it.
  EXPECT_EQ(CWnd::FromHandle(main->m_hWnd), main);
  EXPECT_EQ(main->GetSafeHwnd(), main->m_hWnd);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  // 0x77 is an arbitrary number that belongs to no window here. It still gets a wrapper, and
  // asking again must return the same one.
  CWnd* foreign = CWnd::FromHandle(reinterpret_cast<HWND>(0x77));
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->m_hWnd, reinterpret_cast<HWND>(0x77));
  EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(0x77)), foreign);
  AfxResetHostThread();
}

}  // namespace
