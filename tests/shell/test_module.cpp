// A tiny module for the shell's tests: both entry points, a start-up that loads its menu, and
// commands that select and print, fail, read _VERNUM, ask a message box, leave commands behind,
// issue host commands, and run until Ctrl-C stops them.
#include "host/host.h"
#include "nurbs/on_mesh.h"
#include "platform/mfc/app.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/win32.h"
#include "platform/mfc/wnd.h"
#include "platform/mosk/MoskOBJ.h"
#include "platform/userbreak/user_break.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#define SHELL_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char16_t* kGroup = u"Shell Test";
bool gForgetCommands = false;  // ShellTestForget: shut-down leaves the commands registered

std::u16string hex(OdUInt64 value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

std::u16string decimal(unsigned value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The load address and path of this shared object.
Dl_info ownImage() {
  static const int marker = 0;
  Dl_info info{};
  dladdr(&marker, &info);
  return info;
}

class TestCommand : public OdEdCommand {
 public:
  explicit TestCommand(const char* name) : m_name(name) {}
  OdString groupName() const override { return OdString(kGroup); }
  OdString globalName() const override { return OdString(m_name, CP_ANSI_1252); }

 private:
  const char* m_name;
};

class SelectCommand : public TestCommand {
 public:
  SelectCommand() : TestCommand("ShellTestSelect") {}
  void execute(OdEdCommandContext* context) override {
    if (!context) {
      sds_printf(u"ShellTestSelect needs an active drawing\n");
      return;
    }
    OdDbCommandContextPtr drawing(context);
    OdDbUserIOPtr io = drawing->dbUserIO();
    OdSelectionSetPtr set =
        io->select(OdString(u"Pick things:"), 0, nullptr, OdString::kEmpty, nullptr);
    std::u16string text = u"picked ";
    text += decimal(set->numEntities());
    text += u":";
    for (OdSelectionSetIteratorPtr it = set->newIterator(); !it->done(); it->next()) {
      OdDbObjectPtr object = it->objectId().safeOpenObject(OdDb::kForRead, false);
      text += u' ';
      text += hex(object->handle());
      text += u'/';
      text += object->isA()->name().str();
    }
    text += u'\n';
    io->putString(OdString(text));
  }
};

class FailCommand : public TestCommand {
 public:
  FailCommand() : TestCommand("ShellTestFail") {}
  void execute(OdEdCommandContext*) override {
    if (std::getenv("SHELL_TEST_FAIL_MEMORY")) throw std::bad_alloc();
    throw OdError(OdString(u"test module failure"));
  }
};

class VernumCommand : public TestCommand {
 public:
  VernumCommand() : TestCommand("ShellTestVernum") {}
  void execute(OdEdCommandContext*) override {
    sds_resbuf* buffer = sds_newrb(RTSTR);
    if (sds_getvar(u"_VERNUM", buffer) == RTNORM)
      sds_printf(u"_VERNUM is %s", buffer->resval.rstring);
    sds_relrb(buffer);
  }
};

class AskCommand : public TestCommand {
 public:
  AskCommand() : TestCommand("ShellTestAsk") {}
  void execute(OdEdCommandContext*) override {
    CWnd* owner = AfxGetMainWnd();
    const int answer =
        MessageBoxW(owner ? owner->m_hWnd : nullptr, u"Go on?", u"Shell Test", MB_YESNO);
    sds_printf(u"answer %s, %s owner\n",
               answer == IDYES  ? u"yes"
               : answer == IDNO ? u"no"
                                : u"other",
               owner ? u"with" : u"without");
  }
};

class ForgetCommand : public TestCommand {
 public:
  ForgetCommand() : TestCommand("ShellTestForget") {}
  void execute(OdEdCommandContext*) override { gForgetCommands = true; }
};

// Host commands issued by a running command: a built-in, one that would unload this very module,
// and another command of the module with its prompts answered.
class ChainCommand : public TestCommand {
 public:
  ChainCommand() : TestCommand("ShellTestChain") {}
  void execute(OdEdCommandContext*) override {
    sds_command(RTSTR, u"GETVAR", RTSTR, u"_VERNUM", RTNONE);
    sds_command(RTSTR, u"UNLOAD", RTSTR, u"shell_test_module", RTNONE);
    sds_command(RTSTR, u"ShellTestSelect", RTSTR, u"handle 30", RTSTR, u"", RTNONE);
  }
};

// Waits without end until the user break is raised (Ctrl-C). The wait ends on the event, not after
// a time: the sleep only keeps the loop from spinning hard.
void waitForUserBreak() {
  while (!UserBreakRaised()) usleep(1000);
}

// Walks the selection again and again, as a long conversion would, until opening an object
// raises the host's cancel.
class WalkCommand : public TestCommand {
 public:
  WalkCommand() : TestCommand("ShellTestWalk") {}
  void execute(OdEdCommandContext* context) override {
    OdDbCommandContextPtr drawing(context);
    OdDbUserIOPtr io = drawing->dbUserIO();
    OdSelectionSetPtr set =
        io->select(OdString(u"Walk over:"), 0, nullptr, OdString::kEmpty, nullptr);
    io->putString(OdString(u"walking\n"));
    for (;;)
      for (OdSelectionSetIteratorPtr it = set->newIterator(); !it->done(); it->next())
        it->objectId().safeOpenObject(OdDb::kForRead, false);
  }
};

// Asks for a file, then writes one triangle with the OBJ writer once Ctrl-C came: the write sees
// the break, as a long write does at its next flush.
class WriteCommand : public TestCommand {
 public:
  WriteCommand() : TestCommand("ShellTestWrite") {}
  void execute(OdEdCommandContext*) override {
    CFileDialog dialog(FALSE, u"obj", u"Test.obj", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       u"Wavefront OBJ Files (*.obj)|*.obj||");
    if (dialog.DoModal() == IDCANCEL) throw OdEdCancel();
    sds_printf(u"writing\n");
    waitForUserBreak();
    ON_ClassArray<ON_Mesh> meshes;
    ON_Mesh& mesh = meshes.AppendNew();
    mesh.SetVertex(0, ON_3dPoint(0, 0, 0));
    mesh.SetVertex(1, ON_3dPoint(1, 0, 0));
    mesh.SetVertex(2, ON_3dPoint(0, 1, 0));
    mesh.SetTriangle(0, 0, 1, 2);
    if (MoskOBJ::MeshToOBJ(meshes, dialog.GetPathName(), 0, 0) != 0) {
      sds_printf(u"written\n");
    } else {
      sds_printf(u"Failure [%s]\n", MoskOBJ::GetError().GetString());
    }
  }
};

// Creates and registers a partial file ($SHELL_TEST_PARTIAL), as a writer does with its temporary
// file, then goes on after Ctrl-C, as a command stuck outside the host would.
class HangCommand : public TestCommand {
 public:
  HangCommand() : TestCommand("ShellTestHang") {}
  void execute(OdEdCommandContext*) override {
    if (const char* partial = std::getenv("SHELL_TEST_PARTIAL")) {
      const int fd = ::open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
      RegisterPartialFile(partial);
    }
    sds_printf(u"busy\n");
    waitForUserBreak();
    sds_printf(u"still busy\n");
    for (;;) usleep(1000);
  }
};

// Ctrl-C as a script sees it: the break comes while the command runs, and its next prompt is
// cancelled.
class BreakCommand : public TestCommand {
 public:
  BreakCommand() : TestCommand("ShellTestBreak") {}
  void execute(OdEdCommandContext* context) override {
    RaiseUserBreak();
    OdDbCommandContextPtr drawing(context);
    drawing->dbUserIO()->select(OdString(u"Pick things:"), 0, nullptr, OdString::kEmpty, nullptr);
    sds_printf(u"not cancelled\n");
  }
};

class TestModule : public OdRxModule {
 public:
  explicit TestModule(HINSTANCE instance) : m_instance(instance) {}

  void addRef() override {}
  void release() override {}
  void* sysData() override { return m_instance; }
  OdString moduleName() const override { return OdString::fromUtf8(ownImage().dli_fname); }
  void deleteModule() override;

  void initApp() override {
    sds_printf(u"shell test module: start-up, instance handle %s\n",
               ownImage().dli_fbase == static_cast<void*>(m_instance) ? u"is the load address"
                                                                      : u"is WRONG");
    std::u16string menu = moduleName().str();
    menu.resize(menu.find_last_of(u'/') + 1);
    menu += u"shell_test.mnu";
    sds_command(RTSTR, u"_menuload", RTSTR, menu.c_str(), RTNONE);
    sds_menucmd(u"P5=+ShellTest.pop1");
    OdEdCommandStackPtr stack = odedRegCmds();
    for (OdEdCommand* command : commands()) stack->addCommand(command);
    if (std::getenv("SHELL_TEST_FAIL_STARTUP")) throw OdError(OdString(u"start-up refused"));
  }

  void uninitApp() override {
    sds_printf(u"shell test module: shut-down\n");
    if (gForgetCommands) return;
    OdEdCommandStackPtr stack = odedRegCmds();
    for (OdEdCommand* command : commands())
      stack->removeCmd(OdString(kGroup), command->globalName());
    if (std::getenv("SHELL_TEST_FAIL_SHUTDOWN")) throw OdError(OdString(u"shut-down refused"));
  }

 private:
  std::array<OdEdCommand*, 10> commands() {
    return {&m_select, &m_fail, &m_vernum, &m_ask,  &m_forget,
            &m_chain,  &m_walk, &m_write,  &m_hang, &m_break};
  }

  HINSTANCE m_instance;
  OdStaticRxObject<SelectCommand> m_select;
  OdStaticRxObject<FailCommand> m_fail;
  OdStaticRxObject<VernumCommand> m_vernum;
  OdStaticRxObject<AskCommand> m_ask;
  OdStaticRxObject<ForgetCommand> m_forget;
  OdStaticRxObject<ChainCommand> m_chain;
  OdStaticRxObject<WalkCommand> m_walk;
  OdStaticRxObject<WriteCommand> m_write;
  OdStaticRxObject<HangCommand> m_hang;
  OdStaticRxObject<BreakCommand> m_break;
};

TestModule* gModule = nullptr;

void TestModule::deleteModule() {
  sds_printf(u"shell test module: deleted\n");
  gModule = nullptr;
  gForgetCommands = false;
  delete this;
}

}  // namespace

SHELL_TEST_EXPORT OdRxModule* odrxCreateModuleObject(HINSTANCE& instance) {
  if (!gModule) {
    gModule = new TestModule(instance);
    instance = nullptr;
  }
  return gModule;
}

SHELL_TEST_EXPORT void odrxGetAPIVersion(int& major, int& minor, int& build, int& patch) {
  major = 2;
  minor = 5;
  build = 1;
  patch = 0;
}
