// The module's three commands in the group "Vantril Commands": the export, Help and About.
#include "module/vantril_commands.h"

#include "export/product_title.h"
#include "export/run_export.h"
#include "module/help_about.h"
#include "platform/mfc/afx.h"

namespace {

// Every command class answers the host's name queries and does its work in execute, which looks up
// the main window as owner and hands over to RunExport, ShowHelpFile or ShowAboutBox. Registration
// passes the host pointers to command objects that the caller owns; removal finds them again by
// this group text and their global names.
const char16_t kGroupName[] = u"Vantril Commands";

// Command names are ASCII; the host reads them the same under any code page.
OdString MakeCommandName(const char* name) { return OdString(name, CP_ANSI_1252); }

}  // namespace

HWND* LookUpOwnerWindow() {
  CWinThread* thread = AfxGetThread();
  if (thread == nullptr) return nullptr;
  CWnd* mainWindow = thread->GetMainWnd();
  if (mainWindow == nullptr) return nullptr;
  // The address of the member, not a copy of the handle, so it is good only while the window
  // object lives.
  return &mainWindow->m_hWnd;
}

OdString TVOVantril_Vantril::groupName() const { return OdString(kGroupName); }
OdString TVOVantril_Vantril::globalName() const { return MakeCommandName("Vantril"); }
OdString TVOVantril_Vantril::localName() const { return globalName(); }

void TVOVantril_Vantril::execute(OdEdCommandContext* context) {
  HWND* owner = LookUpOwnerWindow();
  // ProductTitle starts out empty, so it is filled before the export runs; ShowHelpFile and
  // ShowAboutBox do this themselves.
  BuildProductTitle();
  RunExport(owner, context);
}

OdString TVOVantril_VantrilHelp::groupName() const { return OdString(kGroupName); }
OdString TVOVantril_VantrilHelp::globalName() const { return MakeCommandName("VantrilHelp"); }
OdString TVOVantril_VantrilHelp::localName() const { return globalName(); }

void TVOVantril_VantrilHelp::execute(OdEdCommandContext* /*context*/) {
  // Must precede AfxGetInstanceHandle, which reads the current module state: with the host's state
  // current, the help path would be built from the host's directory.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  HINSTANCE instance = AfxGetInstanceHandle();
  HWND* owner = LookUpOwnerWindow();
  ShowHelpFile(instance, owner);
}

OdString TVOVantril_VantrilAbout::groupName() const { return OdString(kGroupName); }
OdString TVOVantril_VantrilAbout::globalName() const { return MakeCommandName("VantrilAbout"); }
OdString TVOVantril_VantrilAbout::localName() const { return globalName(); }

void TVOVantril_VantrilAbout::execute(OdEdCommandContext* /*context*/) {
  ShowAboutBox(LookUpOwnerWindow());
}

void RegisterVantrilCommands(OdEdCommand& exportCommand, OdEdCommand& helpCommand,
                             OdEdCommand& aboutCommand) {
  OdEdCommandStackPtr commands = odedRegCmds();
  commands->addCommand(&exportCommand);
  commands->addCommand(&helpCommand);
  commands->addCommand(&aboutCommand);
}

void RemoveVantrilCommands() {
  OdEdCommandStackPtr commands = odedRegCmds();
  // These literals repeat the globalName texts, so renaming a command means changing both places.
  commands->removeCmd(OdString(kGroupName), OdString(u"Vantril"));
  commands->removeCmd(OdString(kGroupName), OdString(u"VantrilHelp"));
  commands->removeCmd(OdString(kGroupName), OdString(u"VantrilAbout"));
}
