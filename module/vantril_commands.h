// The module's three commands in the group "Vantril Commands": the export, Help and About.
#pragma once

#include "host/od_ed_command.h"
#include "host/od_rx_object.h"
#include "platform/mfc/win_types.h"

// The host main window's handle, for the dialogs and message boxes a command opens; null when the
// host reports no current thread or no main window. Points into the framework's window object.
HWND* LookUpOwnerWindow();

// "Vantril": exports the selected meshes to a Wavefront OBJ file.
class TVOVantril_Vantril : public OdStaticRxObject<OdEdCommand> {
 public:
  OdString groupName() const override;
  OdString globalName() const override;
  OdString localName() const override;
  void execute(OdEdCommandContext* context) override;
};

// "VantrilHelp": opens the help file beside the module.
class TVOVantril_VantrilHelp : public OdStaticRxObject<OdEdCommand> {
 public:
  OdString groupName() const override;
  OdString globalName() const override;
  OdString localName() const override;
  void execute(OdEdCommandContext* context) override;
};

// "VantrilAbout": shows the About box.
class TVOVantril_VantrilAbout : public OdStaticRxObject<OdEdCommand> {
 public:
  OdString groupName() const override;
  OdString globalName() const override;
  OdString localName() const override;
  void execute(OdEdCommandContext* context) override;
};

// Adds the three commands, in this order, to the host's command stack.
void RegisterVantrilCommands(OdEdCommand& exportCommand, OdEdCommand& helpCommand,
                             OdEdCommand& aboutCommand);
// Removes the three commands from the host's command stack by group and global name.
void RemoveVantrilCommands();
