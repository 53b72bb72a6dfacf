// Opening objects: light views onto the database's storage, one per open and reused through free
// lists, and the iterator over a mesh's sub-entities.
#include "cadhost/runtime/counted.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/runtime/rx_classes.h"
#include "cadhost/runtime/stored_entities.h"
#include "host/host.h"
#include "platform/userbreak/user_break.h"

#include <array>

namespace cadrt {
namespace {

OdRxClass* lookUpClassOfKind(Kind kind) {
  const EntityClasses& c = entityClasses();
  switch (kind) {
    case Kind::Face:
      return OdDbFace::desc();
    case Kind::Solid:
      return OdDbSolid::desc();
    case Kind::Trace:
      return c.trace;
    case Kind::PolyFaceMesh:
      return OdDbPolyFaceMesh::desc();
    case Kind::PolygonMesh:
      return OdDbPolygonMesh::desc();
    case Kind::Polyline2d:
      return c.polyline2d;
    case Kind::Polyline3d:
      return c.polyline3d;
    case Kind::LwPolyline:
      return c.lwPolyline;
    case Kind::Line:
      return c.line;
    case Kind::Point:
      return c.point;
    case Kind::Circle:
      return c.circle;
    case Kind::Arc:
      return c.arc;
    case Kind::Ellipse:
      return c.ellipse;
    case Kind::Insert:
      return c.blockReference;
    case Kind::MInsert:
      return c.mInsertBlock;
    case Kind::Text:
      return c.text;
    case Kind::MText:
      return c.mText;
    case Kind::SubDMesh:
      return c.subDMesh;
    case Kind::Other:
      return OdDbEntity::desc();
  }
  return OdDbEntity::desc();
}

constexpr size_t kKinds = size_t(Kind::Other) + 1;

// Out of line, so that the common path of classOfKind saves no registers for it.
[[gnu::noinline]] std::array<OdRxClass*, kKinds> classesOfKinds() {
  std::array<OdRxClass*, kKinds> table{};
  for (size_t k = 0; k < kKinds; ++k) table[k] = lookUpClassOfKind(Kind(k));
  return table;
}

}  // namespace

OdRxClass* classOfKind(Kind kind) {
  // Every open asks for its entity's class: looked up once per kind, then read from the table.
  static const std::array<OdRxClass*, kKinds> classes = classesOfKinds();
  const size_t index = size_t(kind);
  return index < kKinds ? classes[index] : OdDbEntity::desc();
}

namespace {

void checkIndex(int index) {
  if (index < 0 || index > 3)
    throw OdError(eInvalidIndex,
                  OdString::fromUtf8("corner index " + std::to_string(index) + " is not in 0..3"));
}

// Common part of every view: where it looks, its class, and the recycling of the object.
template <class Interface, class Self>
class View : public Counted<Interface, OpenedLiveCount> {
 public:
  void init(Database* db, uint32_t entity, uint32_t entryPlusOne, OdRxClass* cls) {
    m_db = db;
    m_entity = entity;
    m_entry = entryPlusOne;
    m_class = cls;
    ++db->store().openObjects;
  }
  OdRxClass* isA() const override { return m_class; }
  OdDbObjectId objectId() const override { return OdDbObjectId(m_db, makeKey(m_entity, m_entry)); }
  OdDbObjectId ownerId() const override {
    return m_entry ? OdDbObjectId(m_db, makeKey(m_entity, 0)) : OdDbObjectId();
  }
  OdDbDatabase* database() const override { return m_db; }
  bool isErased() const override { return store().isErased(m_entity); }
  OdUInt64 handle() const override { return m_entry ? 0 : store().handleOf(m_entity); }
  OdString layer() const override { return OdString(store().layerNames[record().layer]); }

 protected:
  void recycle() override {
    --m_db->store().openObjects;
    FreeList<Self>::give(static_cast<Self*>(this));
  }
  const DrawingStore& store() const { return m_db->store(); }
  const EntityRecord& record() const { return store().records[m_entity]; }
  const PolyRecord& poly() const { return StoredPoly::of(store(), record()); }
  uint32_t entryValue() const { return StoredPoly::entry(store(), poly(), m_entry - 1); }

  Database* m_db = nullptr;
  uint32_t m_entity = 0;
  uint32_t m_entry = 0;
  OdRxClass* m_class = nullptr;
};

class FaceView final : public View<OdDbFace, FaceView> {
 public:
  void getVertexAt(int index, OdGePoint3d& point) const override {
    checkIndex(index);
    const cad::Point3 p = StoredFace::corner(store(), record(), index);
    point.set(p.x, p.y, p.z);
  }
  bool isEdgeVisibleAt(int index) const override {
    checkIndex(index);
    return (StoredFace::invisibleEdges(record()) & (1 << index)) == 0;
  }
};

class SolidView final : public View<OdDbSolid, SolidView> {
 public:
  // The frame of the solid's OCS is built here, once for the four corners a conversion asks for;
  // out of line, so that the opens of other kinds do not carry it.
  [[gnu::noinline]] void init(Database* db, uint32_t entity, uint32_t entryPlusOne,
                              OdRxClass* cls) {
    View::init(db, entity, entryPlusOne, cls);
    m_toWorld = OcsToWorld(extrusion());
  }
  void getPointAt(int index, OdGePoint3d& point) const override {
    checkIndex(index);
    const cad::Point3 p = m_toWorld(StoredSolid::corner(store(), record(), index));
    point.set(p.x, p.y, p.z);
  }
  double thickness() const override { return StoredSolid::thickness(store(), record()); }
  OdGeVector3d normal() const override {
    const cad::Point3 n = extrusion();
    return {n.x, n.y, n.z};
  }

 private:
  cad::Point3 extrusion() const { return StoredSolid::extrusion(store(), record()); }

  OcsToWorld m_toWorld;
};

// Walks the entries of one mesh in stored order; ids name the entries.
class EntryIterator final : public Counted<OdDbObjectIterator, OpenedLiveCount> {
 public:
  void init(Database* db, uint32_t entity, uint32_t count) {
    m_db = db;
    m_entity = entity;
    m_count = count;
    m_pos = 0;
    ++db->store().openObjects;
  }
  void start(bool atBeginning, bool) override { m_pos = atBeginning ? 0 : m_count; }
  bool done() const override { return m_pos >= m_count; }
  OdDbObjectId objectId() const override {
    return done() ? OdDbObjectId() : OdDbObjectId(m_db, makeKey(m_entity, m_pos + 1));
  }
  void step(bool forward, bool) override {
    if (forward) {
      if (m_pos < m_count) ++m_pos;
    } else {
      m_pos = m_pos == 0 ? m_count : m_pos - 1;  // stepping back from the first entry ends the walk
    }
  }

 protected:
  void recycle() override {
    --m_db->store().openObjects;
    FreeList<EntryIterator>::give(this);
  }

 private:
  Database* m_db = nullptr;
  uint32_t m_entity = 0, m_count = 0, m_pos = 0;
};

template <class Self, class Interface>
class MeshView : public View<Interface, Self> {
 public:
  OdDbObjectIteratorPtr vertexIterator() const override {
    EntryIterator* it = FreeList<EntryIterator>::take();
    it->init(this->m_db, this->m_entity, this->poly().entryCount);
    return OdDbObjectIteratorPtr(it);
  }
};

class PolyFaceView final : public MeshView<PolyFaceView, OdDbPolyFaceMesh> {
 public:
  OdInt16 numVertices() const override { return poly().numVertices; }
  OdInt16 numFaces() const override { return poly().numFaces; }
};

class PolygonMeshView final : public MeshView<PolygonMeshView, OdDbPolygonMesh> {
 public:
  OdInt16 mSize() const override { return poly().m; }
  OdInt16 nSize() const override { return poly().n; }
  bool isMClosed() const override { return (poly().flags & 1) != 0; }
  bool isNClosed() const override { return (poly().flags & 32) != 0; }
};

class PolyFaceVertexView final : public View<OdDbPolyFaceMeshVertex, PolyFaceVertexView> {
 public:
  OdGePoint3d position() const override {
    const cad::Point3 p = StoredPoly::position(store(), entryValue());
    return {p.x, p.y, p.z};
  }
};

class FaceRecordView final : public View<OdDbFaceRecord, FaceRecordView> {
 public:
  OdInt16 getVertexAt(int faceIndex) const override {
    if (faceIndex < 0 || faceIndex > 3)
      throw OdError(
          eInvalidIndex,
          OdString::fromUtf8("face record index " + std::to_string(faceIndex) + " is not in 0..3"));
    return StoredPoly::faceRef(store(), entryValue(), faceIndex);
  }
};

class PolygonMeshVertexView final : public View<OdDbPolygonMeshVertex, PolygonMeshVertexView> {
 public:
  OdGePoint3d position() const override {
    const cad::Point3 p = StoredPoly::position(store(), entryValue());
    return {p.x, p.y, p.z};
  }
};

class EntityView final : public View<OdDbEntity, EntityView> {};

// A layer table record: an object of the drawing that is not an entity.
class LayerRecordView final : public Counted<OdDbObject, OpenedLiveCount> {
 public:
  void init(Database* db, uint32_t layer) {
    m_db = db;
    m_layer = layer;
    ++db->store().openObjects;
  }
  OdRxClass* isA() const override { return entityClasses().layerTableRecord; }
  OdDbObjectId objectId() const override {
    return OdDbObjectId(m_db, (uint64_t(kLayerRecordMark) << 32) | (uint64_t(m_layer) + 1));
  }
  OdDbObjectId ownerId() const override { return OdDbObjectId(); }
  OdDbDatabase* database() const override { return m_db; }
  bool isErased() const override { return false; }
  OdUInt64 handle() const override { return 0; }

 protected:
  void recycle() override {
    --m_db->store().openObjects;
    FreeList<LayerRecordView>::give(this);
  }

 private:
  Database* m_db = nullptr;
  uint32_t m_layer = 0;
};

template <class V>
OdDbObjectPtr openView(Database* db, uint32_t entity, uint32_t entry, OdRxClass* cls) {
  V* view = FreeList<V>::take();
  view->init(db, entity, entry, cls);
  return OdDbObjectPtr(view);
}

// The built-in class of an entity or entry; the view kind follows from it.
OdRxClass* builtinClass(const DrawingStore& s, uint32_t entity, uint32_t entry) {
  const EntityRecord& r = s.records[entity];
  if (entry == 0) return classOfKind(r.kind);
  if (r.kind == Kind::PolygonMesh) return OdDbPolygonMeshVertex::desc();
  const PolyRecord& p = StoredPoly::of(s, r);
  return StoredPoly::isFaceRecord(StoredPoly::entry(s, p, entry - 1))
             ? OdDbFaceRecord::desc()
             : OdDbPolyFaceMeshVertex::desc();
}

// Decodes a key of this database; false when it names nothing.
bool decode(const DrawingStore& s, uint64_t key, uint32_t& entity, uint32_t& entry) {
  const uint32_t low = uint32_t(key & 0xFFFFFFFFu);
  if (low == 0 || low > s.records.size()) return false;
  entity = low - 1;
  entry = keyEntryPlusOne(key);
  if (entry == 0) return true;
  if (entry == kLayerRecordMark) return false;
  const EntityRecord& r = s.records[entity];
  if (r.kind != Kind::PolyFaceMesh && r.kind != Kind::PolygonMesh) return false;
  return entry <= StoredPoly::of(s, r).entryCount;
}

// The rare paths of an open, kept out of the common one: opening for write, a test's planted fault
// and layer table records.
[[noreturn, gnu::cold, gnu::noinline]] void throwReadOnly(const DrawingStore& s) {
  throw OdError(eNotOpenForWrite, OdString(u"drawing ") + OdString::fromUtf8(s.name) +
                                      OdString(u" can be opened for read only"));
}

[[noreturn, gnu::cold, gnu::noinline]] void throwNoObject(const DrawingStore& s) {
  throw OdError(eKeyNotFound,
                OdString(u"no object of that id in drawing ") + OdString::fromUtf8(s.name));
}

// True when a planted fault decides the open: it throws, or the open gives the null object.
[[gnu::cold, gnu::noinline]] bool applyFault(const DrawingStore& s, uint64_t key) {
  auto it = s.faults.find(key);
  if (it == s.faults.end()) return false;
  if (it->second.error) std::rethrow_exception(it->second.error);
  return it->second.opensAsNull;
}

[[gnu::cold, gnu::noinline]] OdRxClass* overriddenClass(const DrawingStore& s, uint64_t key,
                                                        OdRxClass* builtin) {
  auto it = s.classOverrides.find(key);
  return it != s.classOverrides.end() ? it->second : builtin;
}

// A layer table record, or a vertex or face record of a mesh: apart from the entities' path, which
// every walk over a drawing takes once per entity.
[[gnu::noinline]] OdDbObjectPtr openOtherObject(Database* db, uint64_t key) {
  const DrawingStore& s = db->store();
  if (keyEntryPlusOne(key) == kLayerRecordMark) {
    const uint32_t layer = uint32_t(key & 0xFFFFFFFFu) - 1;
    if (layer >= s.layerNames.size()) throwNoObject(s);
    LayerRecordView* view = FreeList<LayerRecordView>::take();
    view->init(db, layer);
    return OdDbObjectPtr(view);
  }
  uint32_t entity = 0, entry = 0;
  if (!decode(s, key, entity, entry)) throwNoObject(s);
  OdRxClass* const builtin = builtinClass(s, entity, entry);
  OdRxClass* const cls = s.classOverrides.empty() ? builtin : overriddenClass(s, key, builtin);
  if (builtin == OdDbPolygonMeshVertex::desc())
    return openView<PolygonMeshVertexView>(db, entity, entry, cls);
  if (builtin == OdDbFaceRecord::desc()) return openView<FaceRecordView>(db, entity, entry, cls);
  return openView<PolyFaceVertexView>(db, entity, entry, cls);
}

}  // namespace

OdDbObjectPtr Database::openObject(uint64_t key, OdDb::OpenMode mode, bool /*openErasedOne*/) {
  const DrawingStore& s = *m_store;
  if (mode != OdDb::kForRead) throwReadOnly(s);
  if (!s.faults.empty() && applyFault(s, key)) return OdDbObjectPtr();
  if (keyEntryPlusOne(key) != 0) return openOtherObject(this, key);
  const uint32_t low = uint32_t(key & 0xFFFFFFFFu);
  if (low == 0 || low > s.records.size()) throwNoObject(s);
  const uint32_t entity = low - 1;
  const Kind kind = s.records[entity].kind;
  OdRxClass* cls = classOfKind(kind);
  if (!s.classOverrides.empty()) cls = overriddenClass(s, key, cls);
  switch (kind) {
    case Kind::Face:
      return openView<FaceView>(this, entity, 0, cls);
    case Kind::Solid:
      return openView<SolidView>(this, entity, 0, cls);
    case Kind::PolyFaceMesh:
      return openView<PolyFaceView>(this, entity, 0, cls);
    case Kind::PolygonMesh:
      return openView<PolygonMeshView>(this, entity, 0, cls);
    default:
      return openView<EntityView>(this, entity, 0, cls);
  }
}

void Database::setEntityClass(OdDbObjectId id, OdRxClass* entityClass) {
  uint32_t entity = 0, entry = 0;
  if (id.database() != this || !decode(*m_store, id.key(), entity, entry))
    throw OdError(eInvalidInput,
                  OdString(u"object id does not belong to drawing ") + OdString::fromUtf8(name()));
  OdRxClass* builtin = builtinClass(*m_store, entity, entry);
  if (!entityClass || !entityClass->isDerivedFrom(builtin))
    throw OdError(eInvalidInput, OdString(u"class ") +
                                     (entityClass ? entityClass->name() : OdString(u"(null)")) +
                                     OdString(u" does not derive from ") + builtin->name());
  m_store->classOverrides[id.key()] = entityClass;
}

}  // namespace cadrt

OdDbObjectPtr OdDbObjectId::safeOpenObject(OdDb::OpenMode mode, bool openErasedOne) const {
  // Every walk over a drawing opens its objects one by one: the place to honour Ctrl-C. The cancel
  // is no OdError, so a module that catches host errors per entity lets it through.
  if (UserBreakRaised()) throw OdEdCancel();
  if (isNull()) return OdDbObjectPtr();
  return static_cast<cadrt::Database*>(m_database)->openObject(m_key, mode, openErasedOne);
}

const OdDbObjectId OdDbObjectId::kNull;
