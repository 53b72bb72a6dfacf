// Commands: OdEdCommand, the command context and user IO a command receives, and the host's command
// stack reached through odedRegCmds().
#pragma once

#include "host/od_rx_object.h"

class OdRxModule;
class OdEdCommandContext;

// A command the host can run. Names are compared case-insensitively.
class ODHOST_API OdEdCommand : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdEdCommand);

  enum Flags { kModal = 0, kTransparent = 1, kUsePickset = 2, kRedraw = 4, kNoUndoMarker = 8 };

  virtual OdString groupName() const = 0;
  virtual OdString globalName() const = 0;
  // Host default: globalName().
  virtual OdString localName() const;
  // Runs the command. context is null when no drawing is open. Errors propagate to the host, which
  // reports them.
  virtual void execute(OdEdCommandContext* context) = 0;
  // Host default: null (the host does not track which module defined a command).
  virtual const OdRxModule* module() const;
  // Host default: does nothing.
  virtual void undefine(bool undefineIt);
  // Host default: kModal.
  virtual OdInt32 flags() const;
};
using OdEdCommandPtr = OdSmartPtr<OdEdCommand>;

// Text input and output on the host's command line.
class ODHOST_API OdEdUserIO : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdEdUserIO);

  // Prints the text on the command line as it is (no line feed added).
  virtual void putString(const OdString& text) = 0;
};
using OdEdUserIOPtr = OdSmartPtr<OdEdUserIO>;

// What a command's execute receives.
class ODHOST_API OdEdCommandContext : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdEdCommandContext);

  // The user IO, owned by the context (take a smart pointer to keep it); never null.
  virtual OdEdUserIO* userIO() = 0;
  // The drawing the command works on, owned by the host; may be null.
  virtual OdRxObject* baseDatabase() = 0;
};
using OdEdCommandContextPtr = OdSmartPtr<OdEdCommandContext>;

// The host's commands, by group. The stack holds a reference on every command it knows.
class ODHOST_API OdEdCommandStack : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdEdCommandStack);

  // Adds the command to its group. Throws OdError(eDuplicateKey) when that group already has a
  // command of that global name ("command VANTRIL is already defined in group Vantril Commands").
  // A name defined in another group is allowed; lookups then find the later one.
  virtual void addCommand(OdEdCommand* command) = 0;
  // The command whose global or local name equals name, ignoring case (the latest added when
  // several match); null when none.
  virtual OdEdCommandPtr lookupCmd(const OdString& name) = 0;
  // Removes the command of that global name (ignoring case) from that group (ignoring case); does
  // nothing when there is none.
  virtual void removeCmd(const OdString& groupName, const OdString& globalName) = 0;
  // Removes every command of the group.
  virtual void removeGroup(const OdString& groupName) = 0;
  // Every command in order of addition; object() gives OdEdCommand.
  virtual OdRxIteratorPtr newIterator() = 0;
  // The commands of one group (ignoring case), in order of addition.
  virtual OdRxIteratorPtr newGroupIterator(const OdString& groupName) = 0;
};
using OdEdCommandStackPtr = OdSmartPtr<OdEdCommandStack>;

// The host's command stack (one per process). Never null.
ODHOST_API OdEdCommandStackPtr odedRegCmds();
