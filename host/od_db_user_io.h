// The drawing command context and its user IO: printing on the command line and selecting objects,
// with the selection set and its iterator.
#pragma once

#include "host/od_db_object.h"
#include "host/od_ed_command.h"

// A walk over a selection set in its order.
class ODHOST_API OdSelectionSetIterator : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdSelectionSetIterator);

  // The id of the current entry; the null id when done.
  virtual OdDbObjectId objectId() const = 0;
  virtual bool done() const = 0;
  // Moves to the next entry; false when that ends the walk.
  virtual bool next() = 0;
};
using OdSelectionSetIteratorPtr = OdSmartPtr<OdSelectionSetIterator>;

// The objects a user selected, in the order of selection.
class ODHOST_API OdSelectionSet : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdSelectionSet);

  virtual OdUInt32 numEntities() const = 0;
  // Never null.
  virtual OdSelectionSetIteratorPtr newIterator() const = 0;
};
using OdSelectionSetPtr = OdSmartPtr<OdSelectionSet>;

// The user IO of a drawing.
class ODHOST_API OdDbUserIO : public OdEdUserIO {
  ODRX_DECLARE_MEMBERS(OdDbUserIO);

  // Shows the prompt and lets the user select objects of the drawing. options, defaults, keywords
  // and tracker are accepted and not used by this host (pass 0, null, OdString::kEmpty, null).
  // Never null (an empty selection is an empty set); throws OdEdCancel when the user cancels.
  virtual OdSelectionSetPtr select(const OdString& prompt, int options = 0,
                                   const OdSelectionSet* defaults = nullptr,
                                   const OdString& keywords = OdString::kEmpty,
                                   void* tracker = nullptr) = 0;
};
using OdDbUserIOPtr = OdSmartPtr<OdDbUserIO>;

// The command context of a command run on a drawing. userIO() answers an OdDbUserIO.
class ODHOST_API OdDbCommandContext : public OdEdCommandContext {
  ODRX_DECLARE_MEMBERS(OdDbCommandContext);

  // The drawing, owned by the host; never null.
  virtual OdDbDatabase* database() = 0;
  // userIO() as OdDbUserIO, owned by the context.
  virtual OdDbUserIO* dbUserIO() = 0;
};
using OdDbCommandContextPtr = OdSmartPtr<OdDbCommandContext>;
