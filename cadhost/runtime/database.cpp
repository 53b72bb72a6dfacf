// The database as a DrawingSink (what the reader hands over goes into compact storage) and its read
// access for the shell: ids, descriptions, counts, extents, tables.
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/runtime/stored_entities.h"
#include "host/host.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/ready_now.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace cadrt {
namespace {

// Inline: it runs for every point of the drawing. An entity of a block grows the block's extents.
inline void grow(DrawingStore& s, const cad::Point3& p) {
  // One NaN or infinite coordinate drops the whole point, so a bad vertex cannot spoil bounds that
  // later min and max calls build on.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  std::optional<Extents>& target =
      s.inBlock && !s.blocks.empty() ? s.blocks.back().extents : s.extents;
  // An empty optional means no point has counted yet. The first point becomes both corners, so (2,
  // 3, 0) alone gives a box of zero size there rather than one stretched to the origin.
  if (!target) {
    target = Extents{p, p};
    return;
  }
  Extents& e = *target;
  e.min = {std::min(e.min.x, p.x), std::min(e.min.y, p.y), std::min(e.min.z, p.z)};
  e.max = {std::max(e.max.x, p.x), std::max(e.max.y, p.y), std::max(e.max.z, p.z)};
}

// Returns the layer's index in layerNames and appends the name when it is new. Records hold this
// index in 16 bits, which sets the limit below.
uint16_t lookUpLayer(DrawingStore& s, std::u16string_view name) {
  std::u16string key(name);
  if (auto it = s.layerIndex.find(key); it != s.layerIndex.end()) return it->second;
  // Indices run from 0 to 65535. With 65535 names held, the next one still gets index 65535; with
  // 65536 held, a new name has no index left and falls back to 0.
  if (s.layerNames.size() > std::numeric_limits<uint16_t>::max()) {
    // The flag limits the warning to one per store, however many entities follow on further
    // layers.
    if (!s.layerOverflowReported)
      s.warnings.push_back(s.name +
                           ": warning: more than 65536 layer names; entities on further layers are "
                           "listed on layer " +
                           ConvertUtf16ToUtf8(s.layerNames[0]));
    s.layerOverflowReported = true;
    return 0;
  }
  const auto index = static_cast<uint16_t>(s.layerNames.size());
  // The key is copied here before the next line moves it into the index; the other way round, the
  // list would get a moved-from string.
  s.layerNames.push_back(key);
  s.layerIndex.emplace(std::move(key), index);
  return index;
}

// Same result as lookUpLayer, with the last index kept as a shortcut. The range check before the
// comparison covers a store that has no layers yet, where lastLayer points at nothing.
uint16_t internLayer(DrawingStore& s, std::u16string_view name) {
  // Files run many entities on one layer in a row: skip the hash lookup and its key copy then.
  // The bytes are compared at once (std::u16string's == compares character by character).
  if (s.lastLayer < s.layerNames.size()) {
    const std::u16string& last = s.layerNames[s.lastLayer];
    if (last.size() == name.size() &&
        std::memcmp(last.data(), name.data(), name.size() * sizeof(char16_t)) == 0)
      return s.lastLayer;
  }
  const uint16_t index = lookUpLayer(s, name);
  // The fallback index 0 is remembered too. The shortcut compares names, so it then matches
  // entities on the name at index 0, not the one that overflowed.
  s.lastLayer = index;
  return index;
}

// Appends the record of a new entity; its data field is set by the caller.
EntityRecord& addRecord(DrawingStore& s, const cad::EntityCommon& common, Kind kind,
                        uint32_t data) {
  EntityRecord r{};
  r.data = data;
  r.kind = kind;
  r.layer = internLayer(s, common.layer);
  // The record keeps the low 32 bits. A larger handle is flagged and stored whole in wideHandles
  // under the record's index: 0x100000005 leaves 5 here.
  r.handle = static_cast<uint32_t>(common.handle);
  const auto index = static_cast<uint32_t>(s.records.size());
  if (common.handle > 0xFFFFFFFFull) {
    r.flags |= flag::kWideHandle;
    s.wideHandles.emplace(index, common.handle);
  }
  // Being in a block takes precedence over paper space: an entity added between beginBlock and
  // endBlock gets kInBlock and not kPaper, whatever its common data says.
  if (s.inBlock) {
    r.flags |= flag::kInBlock;
    if (!s.blocks.empty()) ++s.blocks.back().entityCount;
  } else if (common.paperSpace) {
    r.flags |= flag::kPaper;
  }
  s.records.push_back(r);
  // The colour array stays empty while entities have colour 256, which costs nothing for plain
  // drawings. If record 5 is the first with another colour, five entries of 256 are filled in
  // before its own.
  if (common.colour != 256 || !s.colours.empty()) {
    // This resize also closes the gap that a batch without colours leaves, since appendPart adds
    // its records but no colour entries.
    s.colours.resize(index, 256);
    s.colours.push_back(static_cast<int16_t>(common.colour));
  }
  // Filled on demand like the colours. A negative input means no true colour and is stored as 0;
  // kTrueColourBit keeps black, whose RGB value is also 0, distinct from that.
  if (common.trueColour >= 0 || !s.trueColours.empty()) {
    s.trueColours.resize(index, 0);
    s.trueColours.push_back(common.trueColour >= 0
                                ? kTrueColourBit |
                                      (static_cast<uint32_t>(common.trueColour) & 0xFFFFFFu)
                                : 0);
  }
  // The store functions read lastEntity straight after this call to decide whether the entity
  // counts for the bounds, so it has to be set here.
  s.lastEntity = index;
  // The handle index is not updated per entity; findByHandle rebuilds it on the next search.
  s.handleIndexValid = false;
  // The reference points into the records vector, so it holds only until the next record is added.
  // Callers set their flags at once.
  return s.records.back();
}

// Whether an entity's points grow extents: the drawing's for model space, its block's for a block.
bool counts(const DrawingStore& s, uint32_t entity) {
  return s.inModelSpace(entity) || (s.records[entity].flags & flag::kInBlock) != 0;
}

// Grows by the exact box of a circle tilted in space. Along an axis the circle reaches r * sqrt(1
// - n²), n being the normal's component there: radius 5 with normal (0, 0, 1) gives 5, 5 and 0.
void growCircle(DrawingStore& s, const cad::Point3& centreOcs, double radius,
                const cad::Point3& extrusion) {
  const OcsToWorld toWorld(extrusion);
  const cad::Point3 c = toWorld(centreOcs);
  const cad::Point3 n = toWorld({0, 0, 1});  // the circle's plane's unit normal
  const double r = std::abs(radius);
  // Rounding can make n.x * n.x slightly more than 1. Without the clamp the root would be NaN and
  // grow would discard both corners.
  const double ex = r * std::sqrt(std::max(0.0, 1 - n.x * n.x));
  const double ey = r * std::sqrt(std::max(0.0, 1 - n.y * n.y));
  const double ez = r * std::sqrt(std::max(0.0, 1 - n.z * n.z));
  grow(s, {c.x - ex, c.y - ey, c.z - ez});
  grow(s, {c.x + ex, c.y + ey, c.z + ez});
}

}  // namespace

// Several kinds share one DXF name: the four older polyline kinds are all POLYLINE, and an insert
// with rows or columns is still INSERT. The name therefore cannot be turned back into a kind.
std::string dxfTypeOf(const DrawingStore& s, uint32_t entity) {
  const EntityRecord& r = s.records[entity];
  switch (r.kind) {
    case Kind::Face:
      return "3DFACE";
    case Kind::Solid:
      return "SOLID";
    case Kind::Trace:
      return "TRACE";
    case Kind::PolyFaceMesh:
    case Kind::PolygonMesh:
    case Kind::Polyline2d:
    case Kind::Polyline3d:
      return "POLYLINE";
    case Kind::LwPolyline:
      return "LWPOLYLINE";
    case Kind::Line:
      return "LINE";
    case Kind::Point:
      return "POINT";
    case Kind::Circle:
      return "CIRCLE";
    case Kind::Arc:
      return "ARC";
    case Kind::Ellipse:
      return "ELLIPSE";
    case Kind::Insert:
    case Kind::MInsert:
      return "INSERT";
    case Kind::Text:
      return "TEXT";
    case Kind::MText:
      return "MTEXT";
    case Kind::SubDMesh:
      return "MESH";
    case Kind::Other:
      // For this kind data is an index into otherTypes, not a position in the coordinates.
      return s.otherTypes[r.data];
  }
  return "?";
}

Database::Database(std::string name) : m_store(std::make_unique<DrawingStore>()) {
  m_store->name = std::move(name);
  // Layer "0" is interned first so that it has index 0, the index lookUpLayer falls back to when
  // the names run out.
  internLayer(*m_store, u"0");
}
Database::~Database() {
  // Objects still open would read freed storage when used or released: say so while we know.
  if (m_store->openObjects != 0)
    std::fprintf(stderr, "cadhost runtime: drawing %s closed with %ld objects still open\n",
                 m_store->name.c_str(), m_store->openObjects);
}

const std::string& Database::name() const { return m_store->name; }
OdRxClass* Database::isA() const { return OdDbDatabase::desc(); }

// --- DrawingSink ---------------------------------------------------------------------------------

void Database::setTextVariable(std::string_view name, std::u16string_view value) {
  // The three setters share one map, so a later value under the same name replaces the earlier
  // one, even if that had another type.
  m_store->header[std::string(name)] = std::u16string(value);
}
void Database::setIntVariable(std::string_view name, int64_t value) {
  m_store->header[std::string(name)] = value;
}
void Database::setPointVariable(std::string_view name, const cad::Point3& value) {
  m_store->header[std::string(name)] = value;
}

void Database::addLayer(std::u16string_view name, int colour, bool frozen) {
  // Interning gives the layer an index even when no entity uses it, so layerId can find it.
  internLayer(*m_store, name);
  // In DXF a negative layer colour marks a layer that is switched off: -7 is kept as colour 7 with
  // the flag set.
  LayerInfo info{std::u16string(name), std::abs(colour), colour < 0, frozen};
  for (LayerInfo& l : m_store->layers)
    if (l.name == info.name) {
      // The whole entry is replaced, including a true colour set earlier.
      l = info;  // a later table entry of the same name wins
      return;
    }
  m_store->layers.push_back(std::move(info));
}

// Works on table entries that addLayer has already made; a name without one is ignored. Call it
// after addLayer for the same layer, because addLayer starts from an entry without this value.
void Database::setLayerTrueColour(std::u16string_view name, int32_t rgb) {
  for (LayerInfo& l : m_store->layers)
    if (l.name == name) l.trueColour = rgb;
}

void Database::setActiveViewport(const cad::Viewport& viewport) {
  m_store->activeViewport = viewport;
}

// From here until endBlock new entities are counted in this block and grow its extents, because
// addRecord and grow use the last block in the list while inBlock is set. There is one flag, not a
// stack, so blocks do not nest.
void Database::beginBlock(std::u16string_view name, const cad::Point3& base, uint64_t handle) {
  m_store->blocks.push_back(BlockInfo{std::u16string(name), base, handle, 0});
  m_store->inBlock = true;
}

// The block stays last in the list; clearing the flag is what sends later entities back to the
// drawing itself.
void Database::endBlock() { m_store->inBlock = false; }

namespace {

// One store function a kind of record: its numbers go to the flat arrays in the layout of its
// Stored* struct (stored_entities.h), then the entity record, then the drawing's bounds.

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Face& face) {
  bool triangle = false;
  // The numbers are stored first because the record needs their offset. The call also reports
  // through triangle whether three corners are enough.
  const uint32_t offset = StoredFace::store(s, face, triangle);
  EntityRecord& r = addRecord(s, common, Kind::Face, offset);
  // The flags are added with |= because addRecord may already have set the block, paper space or
  // wide handle bits.
  r.flags |= StoredFace::flags(triangle, face.invisibleEdges);
  // The test needs the record in place, as it looks up the flags of s.lastEntity. A triangle then
  // grows the bounds by three corners, another face by four.
  if (counts(s, s.lastEntity))
    for (int i = 0; i < (triangle ? 3 : 4); ++i) grow(s, face.corners[i]);
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Solid& solid) {
  bool plain = false;
  const uint32_t offset = StoredSolid::store(s, solid, plain);
  EntityRecord& r = addRecord(s, common, solid.isTrace ? Kind::Trace : Kind::Solid, offset);
  r.flags |= StoredSolid::flags(plain);
  if (counts(s, s.lastEntity)) {
    // A solid's corners are given in its own coordinate system, defined by the extrusion, and must
    // be turned into world points before they can count.
    const OcsToWorld toWorld(solid.extrusion);
    for (const cad::Point3& c : solid.corners) grow(s, toWorld(c));
  }
}

Kind kindOf(cad::PolylineKind kind) {
  switch (kind) {
    case cad::PolylineKind::Polyline2d:
      return Kind::Polyline2d;
    case cad::PolylineKind::Polyline3d:
      return Kind::Polyline3d;
    case cad::PolylineKind::PolygonMesh:
      return Kind::PolygonMesh;
    case cad::PolylineKind::PolyFaceMesh:
      return Kind::PolyFaceMesh;
  }
  // Reached only for a value outside the enumeration, which is then treated as a 2D polyline.
  return Kind::Polyline2d;
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Polyline& polyline) {
  PolyRecord p;
  // Taken before the loop appends, so it is the index of this polyline's first entry.
  p.firstEntry = static_cast<uint32_t>(s.entries.size());
  p.flags = polyline.flags;
  const Kind kind = kindOf(polyline.kind);
  // The counts are narrowed to 16 bits below, where 40000 would turn into -25536. An assertion is
  // absent from builds with NDEBUG, so the limit rests on the reader.
  assert(polyline.m >= INT16_MIN && polyline.m <= INT16_MAX && polyline.n >= INT16_MIN &&
         polyline.n <= INT16_MAX && polyline.numVertices <= INT16_MAX &&
         polyline.numFaces <= INT16_MAX && "the reader keeps polylines within 16-bit counts");
  p.m = static_cast<int16_t>(polyline.m);
  p.n = static_cast<int16_t>(polyline.n);
  p.numVertices = static_cast<int16_t>(polyline.numVertices);
  p.numFaces = static_cast<int16_t>(polyline.numFaces);
  // Only a 2D polyline has its own plane; the other kinds have world coordinates and store neither
  // extrusion nor elevation.
  if (kind == Kind::Polyline2d)
    p.extra = StoredPoly::storeExtra(s, polyline.extrusion, polyline.elevation);
  for (const cad::PolylineVertex& vertex : polyline.vertices) {
    // Bit 128 without bit 64 marks a face of a polyface mesh. A vertex with a position has both
    // bits, so 128 is a face record and 192 a point.
    const bool faceRecord =
        kind == Kind::PolyFaceMesh && (vertex.flags & 128) && !(vertex.flags & 64);
    // One entry is pushed per vertex, in order, whichever form it takes. The sub-entity ids count
    // on this, since they number entries by position.
    s.entries.push_back(faceRecord ? StoredPoly::storeFaceRefs(s, vertex.refs)
                                   : storePoint(s, vertex.position));
  }
  p.entryCount = static_cast<uint32_t>(polyline.vertices.size());
  s.polys.push_back(p);
  addRecord(s, common, kind, static_cast<uint32_t>(s.polys.size() - 1));
  if (!counts(s, s.lastEntity)) return;
  // The normal (0, 0, 1) is a placeholder for the other kinds; their points skip the conversion
  // below.
  const OcsToWorld toWorld(kind == Kind::Polyline2d ? polyline.extrusion : cad::Point3{0, 0, 1});
  for (const cad::PolylineVertex& vertex : polyline.vertices) {
    // A face record holds references instead of a place in the drawing, so its position must not
    // reach the bounds.
    if (kind == Kind::PolyFaceMesh && !(vertex.flags & 64)) continue;
    cad::Point3 v = vertex.position;
    // The height comes from the polyline's elevation; a z value in the vertex is ignored for this
    // kind.
    if (kind == Kind::Polyline2d) v = toWorld({v.x, v.y, polyline.elevation});
    grow(s, v);
  }
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Line& line) {
  addRecord(s, common, Kind::Line, StoredLine::store(s, line));
  if (counts(s, s.lastEntity)) grow(s, line.start), grow(s, line.end);
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Point& point) {
  addRecord(s, common, Kind::Point, StoredPointEntity::store(s, point));
  if (counts(s, s.lastEntity)) grow(s, point.at);
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Circle& circle) {
  addRecord(s, common, Kind::Circle, StoredCircle::store(s, circle));
  if (counts(s, s.lastEntity)) growCircle(s, circle.centre, circle.radius, circle.extrusion);
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Arc& arc) {
  addRecord(s, common, Kind::Arc, StoredCircle::store(s, arc));
  if (counts(s, s.lastEntity))
    growCircle(s, arc.centre, arc.radius, arc.extrusion);  // the whole circle: a safe bound
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Ellipse& ellipse) {
  addRecord(s, common, Kind::Ellipse, StoredEllipse::store(s, ellipse));
  if (counts(s, s.lastEntity)) {
    const cad::Point3& c = ellipse.centre;
    const cad::Point3& a = ellipse.majorAxis;
    // No point of an ellipse lies farther from the centre than the major half axis, so a cube of
    // that half size contains it in whatever plane it lies. An axis of (3, 4, 0) gives 5 in each
    // direction.
    const double r = OdGeVector3d(a.x, a.y, a.z).length();
    grow(s, {c.x - r, c.y - r, c.z - r});
    grow(s, {c.x + r, c.y + r, c.z + r});
  }
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common,
                 const cad::LwPolyline& polyline) {
  PolyRecord p;
  p.flags = polyline.flags;
  p.extra = StoredPoly::storeExtra(s, polyline.extrusion, polyline.elevation);
  // Here firstEntry is a position in coords, not in entries as for the other polylines. It is read
  // after storeExtra, which may append to coords itself, so that it points at the first vertex.
  p.firstEntry = static_cast<uint32_t>(s.coords.size());
  p.entryCount = static_cast<uint32_t>(polyline.xyBulge.size());
  for (const cad::Point3& v : polyline.xyBulge) storePoint(s, v);
  s.polys.push_back(p);
  addRecord(s, common, Kind::LwPolyline, static_cast<uint32_t>(s.polys.size() - 1));
  if (counts(s, s.lastEntity)) {
    const OcsToWorld toWorld(polyline.extrusion);
    // The third number of a vertex is its bulge, not a height, so the elevation takes its place.
    for (const cad::Point3& v : polyline.xyBulge) grow(s, toWorld({v.x, v.y, polyline.elevation}));
  }
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Insert& insert) {
  InsertRecord record{std::u16string(insert.blockName), insert, std::nullopt};
  // The name is kept once, in the record's own string. The field in data is emptied, so read the
  // name from the record.
  record.data.blockName = {};
  s.inserts.push_back(std::move(record));
  // One row and one column, or fewer, make a plain insert; 3 columns by 1 row make an MInsert.
  const bool multiple = insert.columns > 1 || insert.rows > 1;
  addRecord(s, common, multiple ? Kind::MInsert : Kind::Insert,
            static_cast<uint32_t>(s.inserts.size() - 1));
  // Only the insertion point counts; the geometry of the block it refers to does not widen the
  // drawing's bounds.
  if (counts(s, s.lastEntity)) grow(s, ocsToWorld(insert.insertion, insert.extrusion));
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::Text& text) {
  TextRecord record{text, std::u16string(text.text)};
  // As with inserts, the record's own string holds the text and the field in data is left empty.
  record.data.text = {};
  s.texts.push_back(std::move(record));
  addRecord(s, common, text.isMText ? Kind::MText : Kind::Text,
            static_cast<uint32_t>(s.texts.size() - 1));
  // A TEXT's point is in its OCS, an MTEXT's in the world.
  if (counts(s, s.lastEntity))
    grow(s, text.isMText ? text.at : ocsToWorld(text.at, text.extrusion));
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::SubDMesh& mesh) {
  SubDMeshRecord record;
  // Taken before the vertices are stored. They follow one another in coords, so the first position
  // and the count are enough to find them.
  record.firstCoord = static_cast<uint32_t>(s.coords.size());
  record.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
  record.faceList.assign(mesh.faceList.begin(), mesh.faceList.end());
  record.subdivisionLevel = mesh.subdivisionLevel;
  for (const cad::Point3& v : mesh.vertices) storePoint(s, v);
  s.subDMeshes.push_back(std::move(record));
  addRecord(s, common, Kind::SubDMesh, static_cast<uint32_t>(s.subDMeshes.size() - 1));
  if (counts(s, s.lastEntity))
    for (const cad::Point3& v : mesh.vertices) grow(s, v);
}

void storeEntity(DrawingStore& s, const cad::EntityCommon& common, const cad::OtherEntity&) {
  std::string type(common.dxfType);
  auto it = std::find(s.otherTypes.begin(), s.otherTypes.end(), type);
  // Each type name is stored once. insert returns an iterator into the vector as it is after
  // growing, so the index computed below stays right even if the storage moved.
  if (it == s.otherTypes.end()) it = s.otherTypes.insert(s.otherTypes.end(), std::move(type));
  addRecord(s, common, Kind::Other, static_cast<uint32_t>(it - s.otherTypes.begin()));
}

}  // namespace

void Database::addEntity(const cad::EntityCommon& common, const cad::EntityData& entity) {
  // The variant's current type selects the storeEntity overload. A new entity type without an
  // overload stops the build here.
  std::visit([&](const auto& record) { storeEntity(*m_store, common, record); }, entity);
}

namespace {

// Entities stored on a reader's thread into a drawing of their own, which the database appends to
// its own storage whole: the flat arrays copied at once, the indices into them moved by what the
// drawing held before, layers and unsupported types looked up once each.
class StoreBatch final : public cad::EntityBatch {
 public:
  // A complete store with its own layer, coordinate and record numbering starting at 0. Nothing in
  // it refers to the database until appendPart shifts the indices.
  DrawingStore part;

  // Required before a batch is reused: appendPart leaves the arrays filled and some elements moved
  // from. A new array that the store functions fill must be cleared here too, or its old contents
  // would be appended again.
  void clear() override {
    part.records.clear();
    part.coords.clear();
    part.polys.clear();
    part.entries.clear();
    part.faceRefs.clear();
    part.inserts.clear();
    part.texts.clear();
    part.subDMeshes.clear();
    part.otherTypes.clear();
    part.wideHandles.clear();
    part.colours.clear();
    part.trueColours.clear();
    part.layerNames.clear();
    part.layerIndex.clear();
    part.extents.reset();
    part.layerOverflowReported = false;
    // With no layer names left, index 0 is out of range and internLayer goes to the full lookup
    // for the first entity.
    part.lastLayer = 0;
    part.lastEntity = UINT32_MAX;
  }
  void addEntity(const cad::EntityCommon& common, const cad::EntityData& entity) override {
    std::visit([&](const auto& record) { storeEntity(part, common, record); }, entity);
  }
};

// Merges into the drawing's own extents without looking at blocks, which is right because
// appendPart refuses to run inside one.
void growExtents(DrawingStore& s, const Extents& e) {
  if (!s.extents) {
    s.extents = e;
    return;
  }
  // The same as growing by every point in order: min and max keep the first of equal values.
  Extents& x = *s.extents;
  x.min = {std::min(x.min.x, e.min.x), std::min(x.min.y, e.min.y), std::min(x.min.z, e.min.z)};
  x.max = {std::max(x.max.x, e.max.x), std::max(x.max.y, e.max.y), std::max(x.max.z, e.max.z)};
}

// Returns false before anything is changed, so the same entities can still be added singly. The
// layer test is cautious, as it adds both counts without looking for shared names: 65000 and 600
// are refused even if the 600 are already known.
bool appendPart(DrawingStore& s, DrawingStore& part) {
  // Layers beyond what a record can name are warned about as entities name them: one by one.
  if (s.inBlock || part.layerOverflowReported ||
      s.layerNames.size() + part.layerNames.size() > std::numeric_limits<uint16_t>::max())
    return false;
  // An empty part is a success with nothing to do. The end of the function relies on this exit,
  // since it needs a last record and at least one layer.
  if (part.records.empty()) return true;
  // In the order the part met them, as storing its entities here would have.
  std::vector<uint16_t> layers(part.layerNames.size());
  // Translates layer numbers from the part's to the store's. If the store holds 0 and B and the
  // part A and B, then A becomes 2 and B becomes 1.
  for (size_t i = 0; i < layers.size(); ++i) layers[i] = lookUpLayer(s, part.layerNames[i]);
  std::vector<uint32_t> types(part.otherTypes.size());
  for (size_t i = 0; i < types.size(); ++i) {
    auto it = std::find(s.otherTypes.begin(), s.otherTypes.end(), part.otherTypes[i]);
    if (it == s.otherTypes.end()) it = s.otherTypes.insert(s.otherTypes.end(), part.otherTypes[i]);
    types[i] = static_cast<uint32_t>(it - s.otherTypes.begin());
  }
  // The bases are the store's sizes before the append and must all be read before the first array
  // grows; otherwise the shifted indices would point past their data.
  const auto coordBase = static_cast<uint32_t>(s.coords.size());
  const auto polyBase = static_cast<uint32_t>(s.polys.size());
  const auto entryBase = static_cast<uint32_t>(s.entries.size());
  // References are stored in groups of four per face and entries count the groups: 12 numbers
  // already held give a base of 3.
  const auto faceRefBase = static_cast<uint32_t>(s.faceRefs.size() / 4);
  const auto insertBase = static_cast<uint32_t>(s.inserts.size());
  const auto textBase = static_cast<uint32_t>(s.texts.size());
  const auto subDBase = static_cast<uint32_t>(s.subDMeshes.size());
  const auto recordBase = static_cast<uint32_t>(s.records.size());

  for (EntityRecord r : part.records) {
    r.layer = layers[r.layer];
    switch (r.kind) {
      case Kind::PolyFaceMesh:
      case Kind::PolygonMesh:
      case Kind::Polyline2d:
      case Kind::Polyline3d:
      case Kind::LwPolyline: {
        // Polylines and their poly records come in the same order.
        PolyRecord p = part.polys[r.data];
        // A lightweight polyline starts at a position in coords, the others at one in entries, so
        // they move by different amounts.
        p.firstEntry += r.kind == Kind::LwPolyline ? coordBase : entryBase;
        // UINT32_MAX means there is no extra data. Shifting it would wrap round to a small number
        // that looks like a real position.
        if (p.extra != UINT32_MAX) p.extra += coordBase;
        s.polys.push_back(p);
        r.data += polyBase;
        break;
      }
      case Kind::Insert:
      case Kind::MInsert:
        r.data += insertBase;
        break;
      case Kind::Text:
      case Kind::MText:
        r.data += textBase;
        break;
      case Kind::SubDMesh:
        r.data += subDBase;
        break;
      case Kind::Other:
        r.data = types[r.data];
        break;
      default:  // the kinds whose data is their first coordinate
        // A line at position 12 of the part is found at 312 when the store held 300 numbers
        // before.
        r.data += coordBase;
        break;
    }
    s.records.push_back(r);
  }
  s.coords.append(part.coords.begin(), part.coords.size());
  // An entry refers either to a coordinate or to a group of face references, so movedEntry is
  // given both bases.
  for (uint32_t e : part.entries)
    s.entries.push_back(StoredPoly::movedEntry(e, coordBase, faceRefBase));
  s.faceRefs.append(part.faceRefs.begin(), part.faceRefs.size());
  for (InsertRecord& i : part.inserts) s.inserts.push_back(std::move(i));
  for (TextRecord& t : part.texts) s.texts.push_back(std::move(t));
  for (SubDMeshRecord& m : part.subDMeshes) {
    m.firstCoord += coordBase;
    s.subDMeshes.push_back(std::move(m));
  }
  for (const auto& [entity, handle] : part.wideHandles)
    s.wideHandles.emplace(entity + recordBase, handle);
  // The store may have no colours for its earlier records, so these are filled with 256 up to
  // recordBase first. Without that the part's colours would land on the wrong entities.
  if (!part.colours.empty()) {
    s.colours.resize(recordBase, 256);
    s.colours.insert(s.colours.end(), part.colours.begin(), part.colours.end());
  }
  if (!part.trueColours.empty()) {
    s.trueColours.resize(recordBase, 0);
    s.trueColours.insert(s.trueColours.end(), part.trueColours.begin(), part.trueColours.end());
  }
  if (part.extents) growExtents(s, *part.extents);
  // Both cached positions are set as if the entities had been added singly, so the layer shortcut
  // and lastEntityId carry on from the part's last entity.
  s.lastLayer = layers[part.lastLayer];
  s.lastEntity = static_cast<uint32_t>(s.records.size() - 1);
  s.handleIndexValid = false;
  return true;
}

}  // namespace

std::unique_ptr<cad::EntityBatch> Database::makeBatch() { return std::make_unique<StoreBatch>(); }

bool Database::takeBatch(cad::EntityBatch& batch) {
  // A batch of another class is refused with false, the same answer as for a part that cannot be
  // appended.
  auto* b = dynamic_cast<StoreBatch*>(&batch);
  return b && appendPart(*m_store, b->part);
}

void Database::addWarning(std::string_view message) { m_store->warnings.emplace_back(message); }

// --- read access ---------------------------------------------------------------------------------

std::vector<OdDbObjectId> Database::modelSpaceIds() const {
  std::vector<OdDbObjectId> ids;
  // Reserving for the full record count gives an upper bound, so the buffer prepared below is not
  // replaced while the ids are added.
  ids.reserve(m_store->records.size());
  // A million ids are 16 MB of fresh memory, written faster than one thread faults its pages in.
  MakeReadyNow(ids.data(), ids.capacity() * sizeof(OdDbObjectId));
  // An id holds a pointer to a non-const database, hence the cast in this and the other const
  // methods that hand out ids.
  auto* self = const_cast<Database*>(this);
  for (uint32_t i = 0; i < m_store->records.size(); ++i)
    if (m_store->inModelSpace(i)) ids.emplace_back(self, makeKey(i, 0));
  return ids;
}

std::vector<OdDbObjectId> Database::paperSpaceIds() const {
  std::vector<OdDbObjectId> ids;
  auto* self = const_cast<Database*>(this);
  for (uint32_t i = 0; i < m_store->records.size(); ++i)
    if ((m_store->records[i].flags & (flag::kPaper | flag::kInBlock)) == flag::kPaper)
      ids.emplace_back(self, makeKey(i, 0));
  return ids;
}

size_t Database::modelSpaceCount() const {
  size_t n = 0;
  for (uint32_t i = 0; i < m_store->records.size(); ++i) n += m_store->inModelSpace(i);
  return n;
}

std::vector<OdDbObjectId> Database::subEntityIds(OdDbObjectId owner) const {
  std::vector<OdDbObjectId> ids;
  // Accepts the id of a whole entity of this drawing. An id from another drawing, or one that
  // already names a vertex, gives an empty list rather than an error.
  if (owner.database() != this || keyEntryPlusOne(owner.key()) != 0) return ids;
  const uint32_t entity = keyEntity(owner.key());
  if (entity >= m_store->records.size()) return ids;
  const EntityRecord& r = m_store->records[entity];
  if (r.kind != Kind::PolyFaceMesh && r.kind != Kind::PolygonMesh) return ids;
  auto* self = const_cast<Database*>(this);
  // Entry 0 of a key stands for the entity itself, so a mesh with 4 entries gets the numbers 1 to
  // 4.
  for (uint32_t i = 0; i < StoredPoly::of(*m_store, r).entryCount; ++i)
    ids.emplace_back(self, makeKey(entity, i + 1));
  return ids;
}

OdDbObjectId Database::layerId(std::u16string_view name) const {
  auto it = m_store->layerIndex.find(std::u16string(name));
  if (it == m_store->layerIndex.end()) return OdDbObjectId();
  // The upper half of the key carries a mark in place of an entry number, and the lower half the
  // layer index plus one: index 2 is stored as 3. describe recognises the mark.
  return OdDbObjectId(const_cast<Database*>(this),
                      (uint64_t(kLayerRecordMark) << 32) | (uint64_t(it->second) + 1));
}

OdDbObjectId Database::findByHandle(uint64_t handle) const {
  DrawingStore& s = *m_store;
  // The index is built on the first search after entities were added, so a const call can write to
  // the store. Alternating additions and searches rebuilds it each time.
  if (!s.handleIndexValid) {
    s.handleIndex.clear();
    for (uint32_t i = 0; i < s.records.size(); ++i)
      if (!s.isErased(i)) s.handleIndex.emplace(s.handleOf(i), i);
    s.handleIndexValid = true;
  }
  auto it = s.handleIndex.find(handle);
  // Handle 0 gives a null id even if records with that handle are in the index.
  if (handle == 0 || it == s.handleIndex.end()) return OdDbObjectId();
  return OdDbObjectId(const_cast<Database*>(this), makeKey(it->second, 0));
}

EntityInfo Database::describe(OdDbObjectId id) const {
  const DrawingStore& s = *m_store;
  // Layer ids are tested before entity ids; their mark would otherwise be read as a very high
  // entry number of some entity.
  if (id.database() == this && keyEntryPlusOne(id.key()) == kLayerRecordMark &&
      keyEntity(id.key()) < s.layerNames.size()) {
    EntityInfo info;
    info.dxfType = "LAYER";
    info.className = u"AcDbLayerTableRecord";
    info.layer = s.layerNames[keyEntity(id.key())];
    return info;
  }
  if (id.database() != this || keyEntity(id.key()) >= s.records.size())
    throw OdError(eInvalidInput,
                  OdString(u"object id does not belong to drawing ") + OdString::fromUtf8(s.name));
  const uint32_t entity = keyEntity(id.key());
  const uint32_t entry = keyEntryPlusOne(id.key());
  const EntityRecord& r = s.records[entity];
  EntityInfo info;
  info.layer = s.layerNames[r.layer];
  info.paperSpace = (r.flags & flag::kPaper) != 0;
  // Entry 0 describes the entity itself. Its vertices and faces get no handle here, so that field
  // keeps its default.
  if (entry == 0) {
    info.dxfType = dxfTypeOf(s, entity);
    info.handle = s.handleOf(entity);
    info.className = classOfKind(r.kind)->name().str();
  } else {
    info.dxfType = "VERTEX";
    const PolyRecord& p = StoredPoly::of(s, r);
    // Entries count from 1 in the key and from 0 in storage. The range test comes first, so an
    // entry number beyond the polyline is not looked up.
    const bool face =
        entry <= p.entryCount && StoredPoly::isFaceRecord(StoredPoly::entry(s, p, entry - 1));
    info.className = r.kind == Kind::PolygonMesh
                         ? u"AcDbPolygonMeshVertex"
                         : (face ? u"AcDbFaceRecord" : u"AcDbPolyFaceMeshVertex");
  }
  // Applied last so that it replaces the class name chosen above. The whole key is used, so a
  // single vertex can have an override of its own.
  if (auto it = s.classOverrides.find(id.key()); it != s.classOverrides.end())
    info.className = it->second->name().str();
  return info;
}

std::map<std::string, size_t> Database::countByType() const {
  std::map<std::string, size_t> counts;
  for (uint32_t i = 0; i < m_store->records.size(); ++i)
    if (m_store->inModelSpace(i)) ++counts[dxfTypeOf(*m_store, i)];
  return counts;
}

std::map<std::u16string, size_t> Database::countByLayer() const {
  // Counting by layer index first avoids a string lookup for each entity; names come in at the
  // end, and layers without model space entities are left out.
  std::vector<size_t> perLayer(m_store->layerNames.size());
  for (uint32_t i = 0; i < m_store->records.size(); ++i)
    if (m_store->inModelSpace(i)) ++perLayer[m_store->records[i].layer];
  std::map<std::u16string, size_t> counts;
  for (size_t l = 0; l < perLayer.size(); ++l)
    if (perLayer[l]) counts[m_store->layerNames[l]] = perLayer[l];
  return counts;
}

std::optional<Extents> Database::extents() const { return m_store->extents; }
const std::vector<std::string>& Database::warnings() const { return m_store->warnings; }
const std::string& Database::fileFormat() const { return m_store->fileFormat; }
void Database::setFileFormat(std::string format) { m_store->fileFormat = std::move(format); }
const std::map<std::string, HeaderValue>& Database::headerVariables() const {
  return m_store->header;
}
const std::vector<LayerInfo>& Database::layers() const { return m_store->layers; }

// The index is a position in the list that layers() returns, not the layer number held in entity
// records; the two lists can differ in order and length.
void Database::setLayerState(size_t index, bool off, bool frozen) {
  if (index >= m_store->layers.size()) throw OdError(eInvalidInput);
  m_store->layers[index].off = off;
  m_store->layers[index].frozen = frozen;
}
const std::vector<BlockInfo>& Database::blocks() const { return m_store->blocks; }
const std::optional<cad::Viewport>& Database::activeViewport() const {
  return m_store->activeViewport;
}

// An estimate by reserved capacity rather than use, so the result can drop after compact.
size_t Database::storageBytes() const {
  const DrawingStore& s = *m_store;
  size_t bytes = sizeof(DrawingStore);
  bytes += s.records.capacity() * sizeof(EntityRecord) + s.coords.capacity() * sizeof(double);
  bytes += s.polys.capacity() * sizeof(PolyRecord) + s.entries.capacity() * sizeof(uint32_t);
  bytes += s.faceRefs.capacity() * sizeof(int16_t);
  bytes += s.inserts.capacity() * sizeof(InsertRecord) + s.texts.capacity() * sizeof(TextRecord);
  for (const TextRecord& t : s.texts) bytes += t.text.capacity() * sizeof(char16_t);
  bytes += s.subDMeshes.capacity() * sizeof(SubDMeshRecord);
  for (const SubDMeshRecord& m : s.subDMeshes) bytes += m.faceList.capacity() * sizeof(int32_t);
  bytes += s.colours.capacity() * sizeof(int16_t);
  bytes += s.trueColours.capacity() * sizeof(uint32_t);
  bytes += s.wideHandles.size() * 32;  // node estimate
  return bytes;
}

// Meant for when loading is done: it gives back spare capacity, and a later addition has to
// reallocate. References into the arrays do not survive it.
void Database::compact() {
  DrawingStore& s = *m_store;
  s.records.shrink_to_fit();
  s.coords.shrink_to_fit();
  s.polys.shrink_to_fit();
  s.entries.shrink_to_fit();
  s.faceRefs.shrink_to_fit();
  s.inserts.shrink_to_fit();
  s.texts.shrink_to_fit();
  s.subDMeshes.shrink_to_fit();
  s.colours.shrink_to_fit();
  s.trueColours.shrink_to_fit();
}

OdDbObjectId Database::lastEntityId() const {
  // UINT32_MAX is the value before anything was added; it gives a null id.
  if (m_store->lastEntity == UINT32_MAX || m_store->lastEntity >= m_store->records.size())
    return OdDbObjectId();
  return OdDbObjectId(const_cast<Database*>(this), makeKey(m_store->lastEntity, 0));
}

void Database::setOpenFaultException(OdDbObjectId id, std::exception_ptr error) {
  // Creates the entry if the id has none. Both kinds of fault share one entry per key, so setting
  // one leaves the other as it was.
  m_store->faults[id.key()].error = std::move(error);
}
void Database::setOpensAsNull(OdDbObjectId id) { m_store->faults[id.key()].opensAsNull = true; }

}  // namespace cadrt
