// Drawing objects: object ids and how they open, the database, OdDbObject, OdDbEntity and the
// object iterator of sub-entities.
#pragma once

#include "host/od_rx_object.h"

class OdDbObject;
class OdDbDatabase;
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

namespace OdDb {
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };
}

// Names one object of one database. A value type: copy it freely; it stays valid as long as its
// database.
class ODHOST_API OdDbObjectId {
 public:
  static const OdDbObjectId kNull;

  OdDbObjectId() = default;
  bool isNull() const { return m_database == nullptr; }

  // Opens the object. Only OdDb::kForRead is served; another mode throws
  // OdError(eNotOpenForWrite). A null id, or an erased object when openErasedOne is false, gives a
  // null pointer: null means no object. A failure to open throws OdError.
  OdDbObjectPtr safeOpenObject(OdDb::OpenMode mode = OdDb::kForRead,
                               bool openErasedOne = false) const;
  // The database the id belongs to; null for the null id.
  OdDbDatabase* database() const { return m_database; }

  friend bool operator==(const OdDbObjectId& a, const OdDbObjectId& b) {
    return a.m_database == b.m_database && a.m_key == b.m_key;
  }
  friend bool operator!=(const OdDbObjectId& a, const OdDbObjectId& b) { return !(a == b); }
  friend bool operator<(const OdDbObjectId& a, const OdDbObjectId& b) {
    return a.m_database != b.m_database ? a.m_database < b.m_database : a.m_key < b.m_key;
  }

  // For the runtime: the database and the database's own key of the object (never 0).
  OdDbObjectId(OdDbDatabase* database, OdUInt64 key) : m_database(database), m_key(key) {}
  OdUInt64 key() const { return m_key; }

 private:
  OdDbDatabase* m_database = nullptr;
  OdUInt64 m_key = 0;
};

// One open drawing. Its life is governed by the host, not by references.
class ODHOST_API OdDbDatabase : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdDbDatabase);
};

// An object of a drawing, opened from its id.
class ODHOST_API OdDbObject : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdDbObject);

  virtual OdDbObjectId objectId() const = 0;
  // The entity that owns a sub-entity (vertex, face record); the null id for an entity (spaces and
  // blocks are not objects of this host).
  virtual OdDbObjectId ownerId() const = 0;
  virtual OdDbDatabase* database() const = 0;
  virtual bool isErased() const = 0;
  // The object's handle as the drawing gives it; 0 when it has none.
  virtual OdUInt64 handle() const = 0;
};

// An object with geometry in a space or block.
class ODHOST_API OdDbEntity : public OdDbObject {
  ODRX_DECLARE_MEMBERS(OdDbEntity);

  virtual OdString layer() const = 0;
};
using OdDbEntityPtr = OdSmartPtr<OdDbEntity>;

// Walks the sub-entities of an entity (vertices and face records) in their stored order.
class ODHOST_API OdDbObjectIterator : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdDbObjectIterator);

  // Back to the first (atBeginning) or past the last entry.
  virtual void start(bool atBeginning = true, bool skipErased = true) = 0;
  virtual bool done() const = 0;
  // The id of the current entry; the null id when done.
  virtual OdDbObjectId objectId() const = 0;
  // One entry forward (or back), skipping erased entries when skipErased.
  virtual void step(bool forward = true, bool skipErased = true) = 0;
};
using OdDbObjectIteratorPtr = OdSmartPtr<OdDbObjectIterator>;
