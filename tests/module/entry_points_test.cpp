// The built shared object through its exported entry points, as the host loads it: creation,
// references, deletion, the version, the module file name, and Help from a copy in awkward places.
#include "cadhost/runtime/runtime.h"
#include "cadhost/runtime/testing.h"
#include "host/od_rx_module.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/scripted_presenter.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A loaded copy of the module. The first load is the built file itself, whose run path finds the
// shared libraries; copies elsewhere then reuse those already loaded.
class LoadedModule {
 public:
  explicit LoadedModule(const fs::path& file) : m_file(file) {
    // RTLD_NOW resolves the undefined symbols during the load, so a missing one fails here with
    // dlerror's text instead of at some later call. RTLD_LOCAL keeps this copy's symbols from
    // satisfying references in objects loaded afterwards.
    m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) throw std::runtime_error(dlerror());
    create =
        reinterpret_cast<OdRxCreateModuleObjectFunc>(dlsym(m_handle, kOdRxCreateModuleObjectName));
    version = reinterpret_cast<OdRxGetAPIVersionFunc>(dlsym(m_handle, kOdRxGetAPIVersionName));
    Dl_info info{};
    if (create == nullptr || version == nullptr ||
        dladdr(reinterpret_cast<void*>(create), &info) == 0)
      throw std::runtime_error("entry points missing in " + file.string());
    // The load address of the object that holds create. Tests copy it into a local before they
    // call create, which can null the variable it is given.
    instance = static_cast<HINSTANCE>(info.dli_fbase);
  }
  // Call deleteModule before this runs: once the library is unmapped, create, version and any
  // module object obtained from it point into code that is gone.
  ~LoadedModule() { dlclose(m_handle); }
  // A copy would close the same handle a second time.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // dlsym also searches the libraries the module depends on, so null means that none of them
  // exports the name either.
  void* symbol(const char* name) const { return dlsym(m_handle, name); }

  OdRxCreateModuleObjectFunc create = nullptr;
  OdRxGetAPIVersionFunc version = nullptr;
  HINSTANCE instance = nullptr;

 private:
  fs::path m_file;
  void* m_handle = nullptr;
};

const fs::path kBuiltModule = VANTRIL_MODULE_FILE;

// Loaded at the first call and kept until the process ends, so the shared libraries stay available
// to the copies and the tests share one module singleton.
LoadedModule& BuiltModule() {
  static LoadedModule module(kBuiltModule);
  return module;
}

// A fresh folder `inner` inside a temporary folder of the test's own; removed with its contents.
struct TempDirectory {
  explicit TempDirectory(const std::string& inner = "") : path(root.path() / inner) {
    // Makes each missing level of a nested inner; a folder that is already there, as with an empty
    // inner, is no error.
    fs::create_directories(path);
  }
  // Declared before path, because members are initialised in declaration order and path is built
  // from root.path().
  testsupport::TempDir root{"vantril_module"};
  fs::path path;
};

// Restores the current directory on exit.
class CurrentDirectory {
 public:
  // The old directory is read in the initialiser, before the body changes it.
  explicit CurrentDirectory(const fs::path& to) : m_previous(fs::current_path()) {
    fs::current_path(to);
  }
  ~CurrentDirectory() { fs::current_path(m_previous); }

 private:
  fs::path m_previous;
};

TEST(EntryPointsTest, VersionIs2_5_1_0) {
  // No expected number is -1, so a parameter that the call leaves unwritten shows up.
  int major = -1, minor = -1, build = -1, patch = -1;
  BuiltModule().version(major, minor, build, patch);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 5);
  EXPECT_EQ(build, 1);
  EXPECT_EQ(patch, 0);
  // Starting from 99 shows that the second call overwrites its arguments and does not depend on
  // what they held.
  major = minor = build = patch = 99;
  BuiltModule().version(major, minor, build, patch);
  EXPECT_EQ((std::vector<int>{major, minor, build, patch}), (std::vector<int>{2, 5, 1, 0}));
}

TEST(EntryPointsTest, OnlyTheTwoEntryPointsAreExported) {
  // These two lookups also prove the handle works, so a null below means a name that is not
  // exported.
  EXPECT_NE(BuiltModule().symbol("odrxCreateModuleObject"), nullptr);
  EXPECT_NE(BuiltModule().symbol("odrxGetAPIVersion"), nullptr);
  for (const char* hidden : {"ProductTitle", "g_VantrilModule", "theApp", "_Z15GetHostEditionv",
                             "_Z17BuildProductTitlev", "_Z19CreateVantrilModuleRP11HINSTANCE__"}) {
    EXPECT_EQ(BuiltModule().symbol(hidden), nullptr) << hidden;
  }
}

TEST(EntryPointsTest, CreationReleaseAndDeletion) {
  LoadedModule& loaded = BuiltModule();
  HINSTANCE first = loaded.instance;
  OdRxModule* module = loaded.create(first);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(first, nullptr) << "the module object takes the handle over";
  EXPECT_EQ(module->sysData(), static_cast<void*>(loaded.instance));
  EXPECT_EQ(module->numRefs(), 0);

  // A second request gives the same object and leaves the caller's handle alone.
  HINSTANCE second = loaded.instance;
  EXPECT_EQ(loaded.create(second), module);
  EXPECT_EQ(second, loaded.instance);

  // References are bookkeeping: the last release keeps the object.
  {
    // Each smart pointer adds one reference, 0 to 1 to 2, and the end of the block takes both away
    // again.
    OdRxModulePtr a(module);
    OdRxModulePtr b(a);
    EXPECT_EQ(module->numRefs(), 2);
  }
  EXPECT_EQ(module->numRefs(), 0);
  module->release();
  EXPECT_EQ(module->numRefs(), -1);
  EXPECT_EQ(module->isA()->name(), OdString(u"OdRxModule"));
  // From -1 the three calls bring the count to 2, so the deletion below happens with references
  // outstanding.
  module->addRef();
  module->addRef();
  module->addRef();

  // Deleting clears the singleton: the next request creates a fresh object.
  module->deleteModule();
  HINSTANCE third = loaded.instance;
  OdRxModule* fresh = loaded.create(third);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(fresh->numRefs(), 0);
  // Leaves no singleton behind for the other tests that use the same loaded module.
  fresh->deleteModule();
}

TEST(EntryPointsTest, ModuleFileNameWhateverTheCurrentDirectory) {
  LoadedModule& loaded = BuiltModule();
  HINSTANCE instance = loaded.instance;
  OdRxModule* module = loaded.create(instance);
  // Resolved before the current directory changes, so that even a relative build path would still
  // be found.
  const std::string expected = fs::canonical(kBuiltModule).string();
  {
    CurrentDirectory elsewhere("/");
    EXPECT_EQ(module->moduleName().toUtf8(), expected);
  }
  TempDirectory temp;
  {
    // Destroyed before temp, so the process has left the folder by the time it is removed.
    CurrentDirectory elsewhere(temp.path);
    EXPECT_EQ(module->moduleName().toUtf8(), expected);
  }
  module->deleteModule();
}

TEST(EntryPointsTest, ModuleFileNameLongerThanMaxPath) {
  // Called for its side effect: the shared libraries must be loaded before a copy outside the
  // build tree is opened.
  BuiltModule();
  // Each turn adds 26 characters, so the loop ends with 16 folders and 416 characters, well above
  // the 260 of MAX_PATH, while each single name stays short enough for the file system.
  std::string inner;
  while (inner.size() < 400) inner += "a rather long folder name/";
  TempDirectory temp(inner);
  const fs::path copy = temp.path / kBuiltModule.filename();
  fs::copy_file(kBuiltModule, copy);
  // A different file is a separate load with a singleton of its own. Declared after temp, it is
  // closed before the folder goes.
  LoadedModule loaded(copy);
  HINSTANCE instance = loaded.instance;
  OdRxModule* module = loaded.create(instance);
  EXPECT_EQ(module->moduleName().toUtf8(), fs::canonical(copy).string());
  module->deleteModule();
}

// Help from a copy of the module in a directory whose name holds spaces and shell syntax: the
// opener gets the path whole, as its one argument, and no shell ever sees it.
class HelpFromCopyTest : public ::testing::Test {
 protected:
  // The recording host and the presenter are members, so they exist before initApp runs and catch
  // the calls it makes.
  void SetUp() override {
    BuiltModule();
    copy = temp.path / kBuiltModule.filename();
    fs::copy_file(kBuiltModule, copy);
    opener = temp.path.parent_path() / "fake-opener";
    // The script writes its argument count and then each argument on a line of its own to its own
    // path plus ".out". A path split at its spaces would give a count above 1.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.out\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    setenv("VANTRIL_OPENER", opener.c_str(), 1);
    loaded = std::make_unique<LoadedModule>(copy);
    HINSTANCE instance = loaded->instance;
    module = loaded->create(instance);
    module->initApp();
  }
  // The order matters: the commands are removed and the object deleted while the copy's code is
  // still mapped, and only then is it unloaded.
  void TearDown() override {
    module->uninitApp();
    module->deleteModule();
    loaded.reset();
    unsetenv("VANTRIL_OPENER");
    // The variable belongs to the runtime that the tests share, so a value set by one test would
    // reach the next.
    cadrt::setVariable(u"_VERNUM", u"10.0");
  }
  void runHelp() {
    OdEdCommandPtr help = odedRegCmds()->lookupCmd(OdString(u"VantrilHelp"));
    ASSERT_FALSE(help.isNull());
    cadrt::executeCommand(help.get(), nullptr);
  }

  TempDirectory temp{"my modules/it's \"odd\"; $(touch pwned) `x` & more"};
  fs::path copy, opener;
  std::unique_ptr<LoadedModule> loaded;
  OdRxModule* module = nullptr;
  cadrt::testing::RecordingHostServices host;
  ScriptedPresenter presenter;
  // Holds the address of presenter, so it is declared after it and destroyed first.
  ScopedPresenter presenterInstalled{&presenter};
};

TEST_F(HelpFromCopyTest, PathWithSpacesReachesTheOpenerWhole) {
  const fs::path help = temp.path / "Vantril_Bricscad.chm";
  std::ofstream(help) << "help";
  runHelp();
  EXPECT_EQ(testsupport::readFile(opener.string() + ".out"), "1\n" + help.string() + "\n");
  EXPECT_TRUE(presenter.messageBoxes.empty());
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(temp.path / "pwned"));
}

TEST_F(HelpFromCopyTest, MissingHelpFileShowsTheErrorCaptionedForAnUnknownHost) {
  // No number can be read from "V", which gives the caption its question marks.
  cadrt::setVariable(u"_VERNUM", u"V");
  runHelp();
  EXPECT_FALSE(fs::exists(opener.string() + ".out")) << "nothing to open";
  ASSERT_EQ(presenter.messageBoxes.size(), 1u);
  EXPECT_EQ(presenter.messageBoxes[0].text, u"Error displaying help file");
  EXPECT_EQ(presenter.messageBoxes[0].caption, u"Vantril for Bricscad ???? version 1.0");
  EXPECT_EQ(presenter.messageBoxes[0].style, MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(host.prints.empty());
}

// The command checked here was recorded during SetUp, when initApp ran.
TEST_F(HelpFromCopyTest, MenuIsLoadedFromBesideTheCopy) {
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].name, u"_menuload");
  ASSERT_EQ(host.commands[0].args.size(), 1u);
  EXPECT_EQ(OdString(host.commands[0].args[0].c_str()).toUtf8(),
            (temp.path / "Vantril.mnu").string());
}

}  // namespace
