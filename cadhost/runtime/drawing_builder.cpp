// DrawingBuilder: drawings built in code through the database's DrawingSink side.
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/testing.h"

namespace cadrt::testing {

PolyFaceEntry vertex(double x, double y, double z) {
  PolyFaceEntry e;
  e.position = {x, y, z};
  return e;
}

// In DXF the references count vertices from 1, a negative one hides the edge starting there and 0
// leaves the corner unused: 1, 2, 3, 0 is a triangle.
PolyFaceEntry faceRecord(int r0, int r1, int r2, int r3) {
  PolyFaceEntry e;
  e.isFaceRecord = true;
  e.refs[0] = r0, e.refs[1] = r1, e.refs[2] = r2, e.refs[3] = r3;
  return e;
}

DrawingBuilder::DrawingBuilder(std::string name)
    : m_db(std::make_unique<Database>(std::move(name))) {}

// Holds for the next entity only, as the add methods put layer "0" back afterwards.
DrawingBuilder& DrawingBuilder::onLayer(std::u16string layer) {
  m_layer = std::move(layer);
  return *this;
}
// Also for one entity. The automatic counter does not advance and is not compared with this value,
// so keeping handles distinct is up to the caller.
DrawingBuilder& DrawingBuilder::withHandle(uint64_t handle) {
  m_handle = handle;
  return *this;
}
DrawingBuilder& DrawingBuilder::withColour(int colour) {
  m_colour = colour;
  return *this;
}
DrawingBuilder& DrawingBuilder::withTrueColour(int32_t rgb) {
  m_trueColour = rgb;
  return *this;
}
DrawingBuilder& DrawingBuilder::inPaperSpace() {
  m_paper = true;
  return *this;
}

// Collects the settings made since the last entity and resets them, except the layer. Call it once
// per entity.
cad::EntityCommon DrawingBuilder::nextCommon(std::string_view dxfType) {
  // The name is copied into a member so that it outlives the argument; the next call overwrites
  // it, so a result should be used before then.
  m_typeStorage = dxfType;
  cad::EntityCommon common;
  common.dxfType = m_typeStorage;
  common.handle = m_handle ? *m_handle : m_nextHandle++;
  common.layer = m_layer;
  common.paperSpace = m_paper;
  common.colour = m_colour;
  common.trueColour = m_trueColour;
  m_handle.reset();
  m_paper = false;
  // 256 and -1 are the values addRecord takes as no colour of its own, so plain entities leave the
  // colour arrays empty.
  m_colour = 256;
  m_trueColour = -1;
  return common;  // layer views m_layer, reset after the entity is added
}

namespace {
// Restores the default layer once the entity holding a view of it has been added.
struct LayerReset {
  // A reference to the builder's member, so the object must not outlive the builder. The add
  // methods declare it first, and its destructor runs when they return, after the entity is
  // stored.
  std::u16string& layer;
  ~LayerReset() {
    layer.clear();  // assigning u"0" trips a false -Wrestrict of g++ 12
    layer.push_back(u'0');
  }
};
}  // namespace

OdDbObjectId DrawingBuilder::addFace(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2, cad::Point3 c3,
                                     int invisibleEdges) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("3DFACE"), cad::Face{{c0, c1, c2, c3}, invisibleEdges});
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addTriangle(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2) {
  // A triangle is passed as a face whose fourth corner repeats the third.
  return addFace(c0, c1, c2, c2);
}

OdDbObjectId DrawingBuilder::addSolid(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2,
                                      cad::Point3 c3, cad::Point3 extrusion, double thickness) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("SOLID"), cad::Solid{{c0, c1, c2, c3}, extrusion, thickness});
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addTrace(cad::Point3 c0, cad::Point3 c1, cad::Point3 c2,
                                      cad::Point3 c3) {
  LayerReset reset{m_layer};
  cad::Solid trace{{c0, c1, c2, c3}};
  // This flag makes storeEntity choose the trace kind; the type name passed below plays no part in
  // that.
  trace.isTrace = true;
  m_db->addEntity(nextCommon("TRACE"), trace);
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addPolyFaceMesh(const std::vector<PolyFaceEntry>& entries) {
  LayerReset reset{m_layer};
  cad::Polyline polyface;
  polyface.kind = cad::PolylineKind::PolyFaceMesh;
  polyface.flags = 64;
  // Called before the loop so that the mesh takes its handle ahead of its vertices: with the
  // counter at 10, the mesh gets 10 and the entries 11, 12 and so on.
  const cad::EntityCommon common = nextCommon("POLYLINE");
  std::vector<cad::PolylineVertex> vertices;
  for (const PolyFaceEntry& e : entries) {
    // Faces and vertices are counted separately, while the list keeps them in the order given.
    ++(e.isFaceRecord ? polyface.numFaces : polyface.numVertices);
    cad::PolylineVertex v;
    // The bits storeEntity tells them apart by: 128 alone for a face, 128 + 64 for a vertex with a
    // position.
    v.flags = e.isFaceRecord ? 128 : 192;
    v.position = e.position;
    for (int i = 0; i < 4; ++i) v.refs[i] = e.refs[i];
    v.handle = m_nextHandle++;
    vertices.push_back(v);
  }
  polyface.vertices = vertices;
  m_db->addEntity(common, polyface);
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addPolygonMesh(int m, int n, bool closedM, bool closedN,
                                            const std::vector<cad::Point3>& vertices) {
  LayerReset reset{m_layer};
  cad::Polyline mesh;
  mesh.kind = cad::PolylineKind::PolygonMesh;
  // DXF polyline bits: 16 for a polygon mesh, 1 for closed in M and 32 for closed in N. A mesh
  // closed both ways has 49.
  mesh.flags = 16 | (closedM ? 1 : 0) | (closedN ? 32 : 0);
  mesh.m = m;
  mesh.n = n;
  const cad::EntityCommon common = nextCommon("POLYLINE");
  std::vector<cad::PolylineVertex> records;
  for (const cad::Point3& p : vertices) {
    cad::PolylineVertex v;
    v.flags = 64;
    v.position = p;
    v.handle = m_nextHandle++;
    records.push_back(v);
  }
  mesh.vertices = records;
  m_db->addEntity(common, mesh);
  return m_db->lastEntityId();
}

// Shared by the 2D and 3D polylines. Unlike the mesh methods it gives the vertices no handles, so
// a polyline uses up one number of the counter at most.
static OdDbObjectId addPlainPolyline(Database& db, const cad::EntityCommon& common,
                                     cad::PolylineKind kind, int flags,
                                     const std::vector<cad::Point3>& points) {
  cad::Polyline polyline;
  polyline.kind = kind;
  polyline.flags = flags;
  std::vector<cad::PolylineVertex> vertices;
  for (const cad::Point3& p : points) {
    cad::PolylineVertex v;
    v.position = p;
    v.flags = kind == cad::PolylineKind::Polyline3d ? 32 : 0;
    vertices.push_back(v);
  }
  polyline.vertices = vertices;
  db.addEntity(common, polyline);
  return db.lastEntityId();
}

// The z values of the points do not reach the bounds, since storeEntity uses the polyline's
// elevation, which is left at its default here.
OdDbObjectId DrawingBuilder::addPolyline2d(const std::vector<cad::Point3>& points, bool closed) {
  LayerReset reset{m_layer};
  return addPlainPolyline(*m_db, nextCommon("POLYLINE"), cad::PolylineKind::Polyline2d,
                          closed ? 1 : 0, points);
}

OdDbObjectId DrawingBuilder::addPolyline3d(const std::vector<cad::Point3>& points, bool closed) {
  LayerReset reset{m_layer};
  // Bit 8 marks a 3D polyline in DXF and bit 1 a closed one, so a closed one has 9.
  return addPlainPolyline(*m_db, nextCommon("POLYLINE"), cad::PolylineKind::Polyline3d,
                          8 | (closed ? 1 : 0), points);
}

// Each point carries x, y and, in place of z, the bulge of the segment that starts there.
OdDbObjectId DrawingBuilder::addLwPolyline(const std::vector<cad::Point3>& xyBulge, bool closed) {
  LayerReset reset{m_layer};
  cad::LwPolyline polyline;
  polyline.flags = closed ? 1 : 0;
  polyline.xyBulge = xyBulge;
  m_db->addEntity(nextCommon("LWPOLYLINE"), polyline);
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addLine(cad::Point3 start, cad::Point3 end) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("LINE"), cad::Line{start, end});
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addPoint(cad::Point3 at) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("POINT"), cad::Point{at});
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addCircle(cad::Point3 centre, double radius) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("CIRCLE"), cad::Circle{centre, radius});
  return m_db->lastEntityId();
}

// The extents grow by the whole circle, so a quarter arc widens them as much as a full circle of
// the same radius.
OdDbObjectId DrawingBuilder::addArc(cad::Point3 centre, double radius, double startDeg,
                                    double endDeg) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("ARC"), cad::Arc{centre, radius, startDeg, endDeg});
  return m_db->lastEntityId();
}

// The major axis is a vector from the centre, not an end point: its length is the half size that
// storeEntity uses for the bounds.
OdDbObjectId DrawingBuilder::addEllipse(cad::Point3 centre, cad::Point3 majorAxis, double ratio) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("ELLIPSE"), cad::Ellipse{centre, majorAxis, ratio});
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addSubDMesh(const std::vector<cad::Point3>& vertices,
                                         const std::vector<int32_t>& faceList,
                                         int subdivisionLevel) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon("MESH"), cad::SubDMesh{vertices, faceList, subdivisionLevel});
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addText(cad::Point3 at, std::u16string text, bool isMText) {
  cad::Text t;
  t.at = at;
  t.height = 1;
  t.text = text;
  t.isMText = isMText;
  // The other overload does the storing and resets the layer, so no LayerReset is needed here.
  return addText(t);
}

OdDbObjectId DrawingBuilder::addText(const cad::Text& text) {
  LayerReset reset{m_layer};
  m_db->addEntity(nextCommon(text.isMText ? "MTEXT" : "TEXT"), text);
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addInsert(std::u16string blockName, cad::Point3 at, int columns,
                                       int rows) {
  LayerReset reset{m_layer};
  cad::Insert data;
  data.blockName = blockName;
  data.insertion = at;
  data.columns = columns;
  data.rows = rows;
  // The type name stays INSERT even for a grid; storeEntity tells the kinds apart by columns and
  // rows.
  m_db->addEntity(nextCommon("INSERT"), data);
  return m_db->lastEntityId();
}

OdDbObjectId DrawingBuilder::addInsert(const cad::Insert& data, uint32_t attributes) {
  LayerReset reset{m_layer};
  // The argument is const, so the attribute count is set on a copy; it replaces a count already
  // present in data.
  cad::Insert insert = data;
  insert.attributeCount = attributes;
  m_db->addEntity(nextCommon(data.columns > 1 || data.rows > 1 ? "MINSERT" : "INSERT"), insert);
  return m_db->lastEntityId();
}

DrawingBuilder& DrawingBuilder::beginBlock(std::u16string name, cad::Point3 base) {
  // The block takes a number from the same counter as the entities. A handle set with withHandle
  // is not used here and waits for the next entity.
  m_db->beginBlock(name, base, m_nextHandle++);
  return *this;
}

DrawingBuilder& DrawingBuilder::endBlock() {
  m_db->endBlock();
  return *this;
}

OdDbObjectId DrawingBuilder::addOther(std::string dxfType) {
  LayerReset reset{m_layer};
  // The one kind whose type name is stored, as it is all that describes the entity. It adds
  // nothing to the bounds.
  m_db->addEntity(nextCommon(dxfType), cad::OtherEntity{});
  return m_db->lastEntityId();
}

std::unique_ptr<Database> DrawingBuilder::finish() {
  // Compacting has to come before the move, which leaves the builder without a database; nothing
  // can be added after finish.
  m_db->compact();
  return std::move(m_db);
}

}  // namespace cadrt::testing
