// The module object's start-up and shut-down and the three commands, run through the host runtime
// with the module's logic linked in (no shared object loaded).
#include "cadhost/runtime/runtime.h"
#include "cadhost/runtime/testing.h"
#include "export/product_title.h"
#include "module/module_path.h"
#include "module/vantril_app.h"
#include "module/vantril_module.h"
#include "platform/mfc/afx.h"
#include "platform/mfc/scripted_presenter.h"

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const OdString kGroup(u"Vantril Commands");
const char16_t* const kCommandNames[] = {u"Vantril", u"VantrilHelp", u"VantrilAbout"};

// Keeps the order in which the iterator yields the commands, so callers can compare it with an
// exact list. After shut-down the group is gone, and the iterator has to be done at once.
std::vector<std::u16string> CommandsInGroup() {
  std::vector<std::u16string> names;
  OdEdCommandStackPtr commands = odedRegCmds();
  for (OdRxIteratorPtr it = commands->newGroupIterator(kGroup); !it->done(); it->next()) {
    OdEdCommandPtr command = it->object();
    names.push_back(command->globalName().str());
  }
  return names;
}

// The module's logic is linked into this test, so the static module state holds the handle to
// create the module with, and the paths of menu and help file follow from the same handle.
HINSTANCE OwnInstance() { return AfxGetStaticModuleState()->m_hCurrentInstanceHandle; }

// Gives each test a started module. The host and the presenter are members, so they exist before
// SetUp runs and the calls made during start-up are already recorded when the test body begins.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HINSTANCE instance = OwnInstance();
    module = CreateVantrilModule(instance);
    module->initApp();
  }
  // Shuts the module down only if it is still running, then deletes it. The host thread and
  // _VERNUM outlive the fixture, so both are put back for the tests that follow.
  void TearDown() override {
    if (started) module->uninitApp();
    module->deleteModule();
    AfxResetHostThread();
    cadrt::setVariable(u"_VERNUM", u"10.0");
  }
  // Clears the flag so that TearDown does not shut down a second time. A test that calls initApp
  // again afterwards must set started back to true itself.
  void shutDown() {
    module->uninitApp();
    started = false;
  }
  static OdEdCommandPtr command(const char16_t* name) {
    return odedRegCmds()->lookupCmd(OdString(name));
  }
  // A failed ASSERT leaves only this function, not the calling test, which goes on to its own
  // checks. Leaving out db runs the command without a drawing.
  static void run(const char16_t* name, cadrt::Database* db = nullptr) {
    OdEdCommandPtr found = command(name);
    ASSERT_FALSE(found.isNull()) << "no command " << OdString(name).toUtf8();
    cadrt::executeCommand(found.get(), db);
  }

  cadrt::testing::RecordingHostServices host;
  ScriptedPresenter presenter;
  // Declared after the presenter it points to, and so destroyed before it.
  ScopedPresenter presenterInstalled{&presenter};
  OdRxModule* module = nullptr;
  bool started = true;
};

TEST_F(ModuleTest, StartUpRegistersTheThreeCommandsInTheirGroup) {
  EXPECT_EQ(CommandsInGroup(),
            (std::vector<std::u16string>{u"Vantril", u"VantrilHelp", u"VantrilAbout"}));
  for (const char16_t* name : kCommandNames) {
    OdEdCommandPtr found = command(name);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found->groupName(), kGroup);
    EXPECT_EQ(found->globalName(), OdString(name));
    EXPECT_EQ(found->localName(), found->globalName());
    EXPECT_EQ(found->flags(), 0) << "no command sets flags of its own";
  }
  EXPECT_FALSE(command(u"vantrilabout").isNull()) << "the host finds names ignoring case";
}

// Makes no call of its own: SetUp has started the module, and the host has kept what start-up
// asked for. The expected path comes from the path functions themselves, whose results
// product_title_test.cpp compares with literal paths.
TEST_F(ModuleTest, StartUpLoadsTheMenuBesideTheModuleFile) {
  const CString menu = MenuPathForModule(ModuleFilePath(OwnInstance()));
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].name, u"_menuload");
  EXPECT_EQ(host.commands[0].args, (std::vector<std::u16string>{menu.GetString()}));
  EXPECT_EQ(host.menuCommands, (std::vector<std::u16string>{u"P10=+Vantril.pop1"}));
}

TEST_F(ModuleTest, StartUpRestoresTheCallersFrameworkState) {
  // SetUp's start is over before a test can look at the state, so the module is shut down and
  // started again between the two readings.
  AFX_MODULE_STATE* before = AfxGetModuleState();
  shutDown();
  module->initApp();
  started = true;
  EXPECT_EQ(AfxGetModuleState(), before);
}

TEST_F(ModuleTest, ShutDownRemovesEveryCommand) {
  shutDown();
  EXPECT_TRUE(CommandsInGroup().empty());
  for (const char16_t* name : kCommandNames) EXPECT_TRUE(command(name).isNull());
  // The single entry is the _menuload from start-up; a second one would mean that shut-down also
  // ran a host command.
  EXPECT_EQ(host.commands.size(), 1u) << "shut-down leaves the menu alone";
  EXPECT_EQ(host.menuCommands.size(), 1u);
}

// Notes, at each host call of the menu loading, whether the commands are known yet.
class MenuOrderHost : public cadrt::testing::RecordingHostServices {
 public:
  // One entry for each host call, in call order. Both overrides look for the command first and
  // then pass the call on to the recording base.
  std::vector<bool> commandsKnown;
  void runCommand(std::u16string_view name, std::span<const std::u16string> args) override {
    commandsKnown.push_back(!odedRegCmds()->lookupCmd(OdString(u"Vantril")).isNull());
    RecordingHostServices::runCommand(name, args);
  }
  void runMenuCommand(std::u16string_view text) override {
    commandsKnown.push_back(!odedRegCmds()->lookupCmd(OdString(u"Vantril")).isNull());
    RecordingHostServices::runMenuCommand(text);
  }
};

TEST_F(ModuleTest, StartUpLoadsTheMenuBeforeItRegistersTheCommands) {
  // SetUp has already registered the commands. Without this shut-down the lookups would find them
  // and say nothing about the order.
  shutDown();
  // Takes the host calls in place of the fixture's host from here on, and is gone again before
  // TearDown.
  MenuOrderHost ordered;
  module->initApp();
  started = true;
  // The two entries are _menuload and the menu command. The count of three commands below shows
  // that the lookups came too early, not that registration failed.
  EXPECT_EQ(ordered.commandsKnown, (std::vector<bool>{false, false}));
  EXPECT_EQ(CommandsInGroup().size(), 3u);
}

TEST_F(ModuleTest, ShutDownLeavesOtherGroupsAlone) {
  // Has the same global name as the module's own command but another group, so the test fails if
  // shut-down removes by name instead of by group.
  class Other : public OdStaticRxObject<OdEdCommand> {
   public:
    OdString groupName() const override { return OdString(u"Other"); }
    OdString globalName() const override { return OdString(u"Vantril"); }
    void execute(OdEdCommandContext*) override {}
  };
  // Static, so the object lives as long as the command registry may refer to it. Its group is
  // removed at the end to keep it out of later tests.
  static Other other;
  odedRegCmds()->addCommand(&other);
  shutDown();
  OdEdCommandPtr left = command(u"Vantril");
  EXPECT_EQ(left.get(), &other);
  odedRegCmds()->removeGroup(OdString(u"Other"));
}

TEST_F(ModuleTest, AboutBoxIsTitledWithTheProductTitle) {
  cadrt::setVariable(u"_VERNUM", u"9.0.1");
  run(u"VantrilAbout");
  cadrt::setVariable(u"_VERNUM", u"11.0");
  run(u"VantrilAbout");
  ASSERT_EQ(presenter.aboutBoxes.size(), 2u);
  EXPECT_EQ(presenter.aboutBoxes[0].title, u"Vantril for Bricscad 9 version 1.0");
  EXPECT_EQ(presenter.aboutBoxes[1].title, u"Vantril for Bricscad ???? version 1.0");
  EXPECT_TRUE(host.prints.empty());
}

// Each command hands on the host main window, or no owner when there is none.
struct OwnerCase {
  const char* name;
  // The first two states both leave the commands without an owner, but by different routes: no
  // thread object at all, or a thread object that has no main window.
  enum { kNoThread, kNoMainWindow, kMainWindow } host;
};
const OwnerCase kOwnerCases[] = {
    {"no current thread", OwnerCase::kNoThread},
    {"thread without main window", OwnerCase::kNoMainWindow},
    {"main window", OwnerCase::kMainWindow},
};

// The reset drops the window of the case before, so the cases do not depend on their order. With
// kNoThread nothing more is set up.
void SetUpHostWindow(const OwnerCase& c) {
  AfxResetHostThread();
  if (c.host != OwnerCase::kNoThread) AfxSetHostMainWindow(c.host == OwnerCase::kMainWindow);
}

// Call this after SetUpHostWindow, since it reads the state of that moment.
HWND ExpectedOwner() {
  CWnd* mainWindow = AfxGetMainWnd();
  return mainWindow != nullptr ? mainWindow->m_hWnd : nullptr;
}

TEST_F(ModuleTest, AboutBoxOwner) {
  for (const OwnerCase& c : kOwnerCases) {
    SCOPED_TRACE(c.name);
    SetUpHostWindow(c);
    // The presenter collects boxes over the whole test. Clearing it makes entry 0 the box of this
    // case.
    presenter.aboutBoxes.clear();
    run(u"VantrilAbout");
    ASSERT_EQ(presenter.aboutBoxes.size(), 1u);
    EXPECT_EQ(presenter.aboutBoxes[0].owner, ExpectedOwner());
    // The comparison above would also pass if both sides were null by mistake; this one demands a
    // window in exactly the case that has one.
    EXPECT_EQ(presenter.aboutBoxes[0].owner != nullptr, c.host == OwnerCase::kMainWindow);
  }
}

TEST_F(ModuleTest, ExportWithoutDrawingShowsOnlyTheWarningOwnedByTheMainWindow) {
  cadrt::setVariable(u"_VERNUM", u"8.0");
  for (const OwnerCase& c : kOwnerCases) {
    SCOPED_TRACE(c.name);
    SetUpHostWindow(c);
    presenter.messageBoxes.clear();
    run(u"Vantril");
    ASSERT_EQ(presenter.messageBoxes.size(), 1u);
    const MessageBoxRequest& box = presenter.messageBoxes[0];
    EXPECT_EQ(box.text, u"This command needs an active drawing");
    EXPECT_EQ(box.caption, u"Vantril for Bricscad 8 version 1.0");
    EXPECT_EQ(box.style, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(box.owner, ExpectedOwner());
  }
  // Checked once after all cases: the command stops at the warning, before it prints, prompts or
  // opens a file dialog.
  EXPECT_TRUE(host.prints.empty());
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_TRUE(presenter.fileDialogs.empty());
}

TEST_F(ModuleTest, HelpOpensTheHelpFileBesideTheModuleOrShowsTheError) {
  cadrt::setVariable(u"_VERNUM", u"7");
  const std::u16string helpPath = HelpPathForModule(ModuleFilePath(OwnInstance())).GetString();
  presenter.setOpenDocumentResult(31);  // no program opens CHM files
  for (const OwnerCase& c : kOwnerCases) {
    SCOPED_TRACE(c.name);
    SetUpHostWindow(c);
    presenter.openedDocuments.clear();
    presenter.messageBoxes.clear();
    // Read for each case, because SetUpHostWindow has just changed the thread.
    AFX_MODULE_STATE* before = AfxGetModuleState();
    run(u"VantrilHelp");
    EXPECT_EQ(AfxGetModuleState(), before);
    // The help file is built beside the module when chmcmd is present; without it the opener is
    // never asked and the error shows all the same.
    if (!presenter.openedDocuments.empty()) {
      EXPECT_EQ(presenter.openedDocuments[0].first, helpPath);
      EXPECT_EQ(presenter.openedDocuments[0].second, nullptr)
          << "the document opens with no window";
    }
    // Exactly one box in either case, whether the opener was asked and failed or there was no help
    // file to open.
    ASSERT_EQ(presenter.messageBoxes.size(), 1u);
    const MessageBoxRequest& box = presenter.messageBoxes[0];
    EXPECT_EQ(box.text, u"Error displaying help file");
    EXPECT_EQ(box.caption, u"Vantril for Bricscad ???? version 1.0");
    EXPECT_EQ(box.style, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(box.owner, ExpectedOwner());
    EXPECT_EQ(box.owner != nullptr, c.host == OwnerCase::kMainWindow);
  }
  EXPECT_TRUE(host.prints.empty()) << "nothing goes to the command line";
}

}  // namespace

// Uses no fixture, so no module is created here: constructing the global theApp and the
// framework's own initialisation must have set this state.
TEST(VantrilAppTest, FrameworkInitialisedTheApplicationObjectAtLoad) {
  const AFX_MODULE_STATE* state = AfxGetStaticModuleState();
  EXPECT_EQ(state->m_pCurrentWinApp, &theApp);
  EXPECT_TRUE(state->m_bInstanceInitDone);
  EXPECT_TRUE(theApp.m_pszAppName.IsEmpty()) << "constructed with no application name";
}
