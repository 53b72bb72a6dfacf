// The database: drawing order, mesh entries in stored order, OCS to world for solids, faults
// injected at an open, and what the shell reads (descriptions, counts, extents, tables).
#include "cadhost/runtime/testing.h"
#include "host/host.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using cadrt::testing::DrawingBuilder;
using cadrt::testing::faceRecord;
using cadrt::testing::vertex;

namespace {

// Opens the solid for this one read and gives it back on return; the point is a copy. The checked
// cast throws if the id names another kind of entity.
OdGePoint3d solidCorner(const OdDbObjectId& id, int i) {
  OdDbSolidPtr solid(id.safeOpenObject());
  OdGePoint3d p;
  solid->getPointAt(i, p);
  return p;
}

// For corners that pass through a normalised axis, where the square root rounds; the tolerance is
// absolute, for coordinates of a few units.
void expectNear(const OdGePoint3d& got, const OdGePoint3d& want) {
  EXPECT_NEAR(got.x, want.x, 1e-12);
  EXPECT_NEAR(got.y, want.y, 1e-12);
  EXPECT_NEAR(got.z, want.z, 1e-12);
}

TEST(Database, ModelSpaceInDrawingOrderPaperSpaceApart) {
  DrawingBuilder b;
  const OdDbObjectId a = b.withHandle(0x2F).addLine({0, 0, 0}, {1, 0, 0});
  const OdDbObjectId p = b.inPaperSpace().addCircle({0, 0, 0}, 5);
  // Paper space held for the circle only: this face is in model space again without being told so.
  const OdDbObjectId c = b.onLayer(u"Mesh").addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  auto db = b.finish();
  // The circle was added between the two, yet leaves no gap and does not disturb their order.
  EXPECT_EQ(db->modelSpaceIds(), (std::vector<OdDbObjectId>{a, c}));
  EXPECT_EQ(db->paperSpaceIds(), (std::vector<OdDbObjectId>{p}));
  EXPECT_EQ(db->findByHandle(0x2F), a);
  EXPECT_TRUE(db->findByHandle(0x9999).isNull());
  const cadrt::EntityInfo info = db->describe(c);
  EXPECT_EQ(info.dxfType, "3DFACE");
  EXPECT_EQ(info.layer, u"Mesh");
  EXPECT_FALSE(info.paperSpace);
  EXPECT_TRUE(db->describe(p).paperSpace);
  // Both tallies cover model space only, so the circle is in neither.
  EXPECT_EQ(db->countByType(), (std::map<std::string, size_t>{{"3DFACE", 1}, {"LINE", 1}}));
  EXPECT_EQ(db->countByLayer(), (std::map<std::u16string, size_t>{{u"0", 1}, {u"Mesh", 1}}));
  OdDbEntityPtr face(c.safeOpenObject());
  EXPECT_EQ(face->layer().str(), u"Mesh");
  EXPECT_EQ(OdDbEntityPtr(a.safeOpenObject())->handle(), 0x2Fu);
  EXPECT_EQ(face->objectId(), c);
  EXPECT_EQ(face->database(), db.get());
}

TEST(Database, ExtentsCoverTheModelSpaceGeometry) {
  DrawingBuilder b;
  b.addLine({-1, 2, 3}, {4, -5, 6});
  b.addCircle({10, 0, 0}, 2);
  b.inPaperSpace().addPoint({1000, 1000, 1000});
  auto db = b.finish();
  ASSERT_TRUE(db->extents());
  // The line spans x -1..4, y -5..2, z 3..6 and the circle x 8..12, y -2..2 at z 0, which together
  // give x -1..12, y -5..2, z 0..6. The point at 1000 is in paper space and does not count.
  const cadrt::Extents e = *db->extents();
  EXPECT_EQ(e.min.x, -1);
  EXPECT_EQ(e.min.y, -5);
  EXPECT_EQ(e.min.z, 0);
  EXPECT_EQ(e.max.x, 12);
  EXPECT_EQ(e.max.y, 2);
  EXPECT_EQ(e.max.z, 6);
  // A drawing without geometry has no extents at all, rather than a box at the origin.
  EXPECT_FALSE(DrawingBuilder().finish()->extents());
}

TEST(Database, FaceCornersAndTriangleFourthCorner) {
  DrawingBuilder b;
  // Only three corners are given; the fourth reads as a repeat of the third, (1, 1, 1).
  const OdDbObjectId tri = b.addTriangle({0, 0, 0}, {1, 0, 0}, {1, 1, 1});
  // Each set bit of the mask hides the edge of that index: 0b0101 hides edges 0 and 2, so edge 0
  // reads as hidden and edge 1 as visible.
  const OdDbObjectId quad = b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 0b0101);
  auto db = b.finish();
  OdDbFacePtr t(tri.safeOpenObject());
  OdGePoint3d p;
  t->getVertexAt(3, p);
  EXPECT_EQ(p, OdGePoint3d(1, 1, 1));
  OdDbFacePtr q(quad.safeOpenObject());
  q->getVertexAt(3, p);
  EXPECT_EQ(p, OdGePoint3d(0, 1, 0));
  EXPECT_FALSE(q->isEdgeVisibleAt(0));
  EXPECT_TRUE(q->isEdgeVisibleAt(1));
  try {
    q->getVertexAt(4, p);
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eInvalidIndex);
    EXPECT_EQ(e.description().toUtf8(), "corner index 4 is not in 0..3");
  }
}

TEST(Database, SolidCornersAreWorldCoordinates) {
  DrawingBuilder b;
  // In the solid's own coordinates, where z runs along the extrusion. A world corner is x * Ax + y
  // * Ay + z * N, so the height of 3 shows where N points.
  const cad::Point3 c0{0, 0, 3}, c1{1, 0, 3}, c2{0, 1, 3}, c3{1, 1, 3};
  const OdDbObjectId up = b.addSolid(c0, c1, c2, c3, {0, 0, 1});
  const OdDbObjectId down = b.addSolid(c0, c1, c2, c3, {0, 0, -1});
  const OdDbObjectId sideways = b.addSolid(c0, c1, c2, c3, {1, 0, 0});
  const OdDbObjectId tilted = b.addSolid(c0, c1, c2, c3, {0, 1, 1}, 2.5);
  auto db = b.finish();
  expectNear(solidCorner(up, 3), {1, 1, 3});
  expectNear(solidCorner(down, 1), {-1, 0, -3});  // Ax = (-1, 0, 0), Ay = (0, 1, 0)
  expectNear(solidCorner(down, 2), {0, 1, -3});
  expectNear(solidCorner(sideways, 0), {3, 0, 0});  // Ax = (0, 1, 0), Ay = (0, 0, 1)
  // Corner 3 is (1, 1, 3): Ax + Ay + 3N = (0, 1, 0) + (0, 0, 1) + (3, 0, 0).
  expectNear(solidCorner(sideways, 3), {3, 1, 1});
  // N = (0, 1, 1)/sqrt 2: Ax = (0,0,1) x N normalised = (-1, 0, 0); Ay = N x Ax = (0, -s, s).
  const double s = std::sqrt(0.5);
  expectNear(solidCorner(tilted, 0), {0, 3 * s, 3 * s});
  // Ax + Ay + 3N again: x is -1 from Ax alone, y is -s from Ay plus 3s from N, and z is s plus 3s.
  expectNear(solidCorner(tilted, 3), {-1, -s + 3 * s, s + 3 * s});
  OdDbSolidPtr t(tilted.safeOpenObject());
  EXPECT_EQ(t->thickness(), 2.5);
  // The normal is given back as stored, (0, 1, 1), not normalised; otherwise y would be about
  // 0.707.
  EXPECT_EQ(t->normal().y, 1);
}

// The arbitrary-axis rule: N normalised, then Ax = (0, 1, 0) x N when both |Nx| and |Ny| are below
// 1/64, else (0, 0, 1) x N. Every solid of the table is open at once (each view keeps its own
// frame), then each is opened again alone (a view given back and taken for another solid).
TEST(Database, SolidCornersByTheArbitraryAxisRule) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For the extrusion (0.01, 0, 1), of length sqrt(1.0001), N is (a, 0, c). The Y rule gives Ax =
  // (0, 1, 0) x N = (c, 0, -a), which is where the corner (1, 0, 0) must land.
  const double c = 1 / std::sqrt(1.0001), a = 0.01 / std::sqrt(1.0001);
  // For the extrusion (0.01, 0.02, 1) the Z rule gives Ax along (-0.02, 0.01, 0), which normalised
  // is (-2, 1, 0) / sqrt 5.
  const double r5 = 1 / std::sqrt(5.0);
  struct Case {
    const char* name;
    cad::Point3 extrusion, corner;
    OdGePoint3d want;
    // Set where the frame's axes are whole numbers and no rounding is allowed; the other rows are
    // compared within 1e-15.
    bool exact;
  };
  // The rows near the limit pin down that it is tested after normalising: 1/64 = 0.015625 shrinks
  // to about 0.015623 and falls below it, while 0.016 becomes about 0.015998 and stays above. In
  // the last row the squares of 1e200 overflow to infinity, so no finite length comes of them.
  const Case cases[] = {
      {"default: as stored, -0 too", {0, 0, 1}, {-0.0, 2, 3}, {-0.0, 2, 3}, true},
      {"downwards mirrors X", {0, 0, -1}, {1, 2, 3}, {-1, 2, -3}, true},
      {"along X", {1, 0, 0}, {1, 2, 3}, {3, 1, 2}, true},
      {"a long Z is normalised", {0, 0, 2.5}, {1, 2, 3}, {1, 2, 3}, true},
      {"Ny = 1/64 before normalising is below it after: Y rule",
       {0, 1.0 / 64, 1},
       {1, 0, 0},
       {1, 0, 0},
       true},
      {"Ny past 1/64: Z rule", {0, 0.016, 1}, {1, 0, 0}, {-1, 0, 0}, true},
      {"Nx below 1/64: Y rule", {0.01, 0, 1}, {1, 0, 0}, {c, 0, -a}, false},
      {"Nx below, Ny past 1/64: Z rule", {0.01, 0.02, 1}, {1, 0, 0}, {-2 * r5, r5, 0}, false},
      {"zero reads as (0, 0, 1)", {0, 0, 0}, {1, 2, 3}, {1, 2, 3}, true},
      {"not a number reads as (0, 0, 1)", {nan, 0, 1}, {1, 2, 3}, {1, 2, 3}, true},
      {"infinite reads as (0, 0, 1)", {inf, 0, 0}, {1, 2, 3}, {1, 2, 3}, true},
      {"too long for a double reads as (0, 0, 1)", {1e200, 0, 1e200}, {1, 2, 3}, {1, 2, 3}, true},
  };
  DrawingBuilder b;
  // Runs parallel to cases: ids[i] is the solid of cases[i].
  std::vector<OdDbObjectId> ids;
  for (const Case& k : cases) {
    const cad::Point3 p = k.corner;
    // Corners 1 and 2 elsewhere, so that an index mix-up shows.
    ids.push_back(b.addSolid(p, {5, 6, 7}, {-5, -6, -7}, p, k.extrusion));
  }
  auto db = b.finish();
  const auto check = [&](const OdDbSolidPtr& solid, const Case& k) {
    SCOPED_TRACE(k.name);
    // The two corners that were given k.corner; both must land on the same world point.
    for (int i : {0, 3}) {
      OdGePoint3d got;
      solid->getPointAt(i, got);
      if (k.exact) {
        EXPECT_EQ(got.x, k.want.x);
        EXPECT_EQ(got.y, k.want.y);
        EXPECT_EQ(got.z, k.want.z);
        // -0.0 == 0.0 holds, so the comparisons above cannot see a lost sign. Sending the first
        // row through an identity frame would lose it, as -0 + 0 is +0.
        EXPECT_EQ(std::signbit(got.x), std::signbit(k.want.x));
      } else {
        EXPECT_NEAR(got.x, k.want.x, 1e-15);
        EXPECT_NEAR(got.y, k.want.y, 1e-15);
        EXPECT_NEAR(got.z, k.want.z, 1e-15);
      }
    }
  };
  {
    // Holds every view until the end of the block, so that all their frames exist side by side.
    std::vector<OdDbSolidPtr> open;
    for (const OdDbObjectId& id : ids) open.emplace_back(id.safeOpenObject());
    // Reads in the reverse of the opening order, so a frame shared between views would show. The
    // index is tested before it is decremented, so it runs from 11 down to 0 and the body never
    // sees it wrap.
    for (size_t i = std::size(cases); i-- > 0;) check(open[i], cases[i]);
  }
  // Each pointer is a temporary that ends with its statement, so no two solids are open at once
  // here.
  for (size_t i = 0; i < std::size(cases); ++i)
    check(OdDbSolidPtr(ids[i].safeOpenObject()), cases[i]);
}

// The extents of a solid in its own coordinate system are those of the corners it shows.
TEST(Database, ExtentsOfASolidAreThoseOfItsWorldCorners) {
  for (const cad::Point3 extrusion :
       {cad::Point3{0, 1, 1}, cad::Point3{1, 2, 3}, cad::Point3{0, 0, -1}, cad::Point3{0.001, 0, 1},
        cad::Point3{0, 0, 0}, cad::Point3{0, 1.0 / 64, 1}, cad::Point3{1e200, 0, 1e200}}) {
    // Folds the extrusion into one number to tell the passes apart: (0, 1, 1) gives 110 and (1, 2,
    // 3) gives 321.
    SCOPED_TRACE(extrusion.x + 10 * extrusion.y + 100 * extrusion.z);
    DrawingBuilder b;
    const OdDbObjectId id = b.addSolid({0.5, -2, 3}, {4, 0, 3}, {-1, 7, 3}, {2, 2, 3}, extrusion);
    auto db = b.finish();
    ASSERT_TRUE(db->extents());
    const cadrt::Extents e = *db->extents();
    // Start values far outside any corner, so the first corner replaces them all. The extrusion of
    // 1e200 does not endanger this, as it reads as (0, 0, 1).
    cad::Point3 min{1e300, 1e300, 1e300}, max{-1e300, -1e300, -1e300};
    for (int i = 0; i < 4; ++i) {
      const OdGePoint3d p = solidCorner(id, i);
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    // Exact on purpose: the extents must round just as getPointAt does, or a corner could lie
    // slightly outside its own box.
    EXPECT_EQ(e.min.x, min.x);
    EXPECT_EQ(e.min.y, min.y);
    EXPECT_EQ(e.min.z, min.z);
    EXPECT_EQ(e.max.x, max.x);
    EXPECT_EQ(e.max.y, max.y);
    EXPECT_EQ(e.max.z, max.z);
  }
}

TEST(Database, PolyFaceEntriesInStoredOrderAndCountsByKind) {
  DrawingBuilder b;
  // A face record where a vertex would be expected: the order is kept as stored.
  const OdDbObjectId pf =
      b.addPolyFaceMesh({vertex(0, 0, 0), faceRecord(1, -2, 3, 0), vertex(1, 0, 0), vertex(1, 1, 0),
                         faceRecord(1, 2, 3, 4)});
  auto db = b.finish();
  OdDbPolyFaceMeshPtr mesh(pf.safeOpenObject());
  // Each count covers its own kind wherever the entries stand: three vertices and two face records
  // among the five.
  EXPECT_EQ(mesh->numVertices(), 3);
  EXPECT_EQ(mesh->numFaces(), 2);
  std::vector<std::u16string> classes;
  std::vector<OdDbObjectId> ids;
  for (OdDbObjectIteratorPtr it = mesh->vertexIterator(); !it->done(); it->step(true, true)) {
    // Opened as a plain object because the entries are of two classes; a pointer to either class
    // would throw on the other.
    OdDbObjectPtr entry = it->objectId().safeOpenObject(OdDb::kForRead, false);
    classes.push_back(entry->isA()->name().str());
    ids.push_back(it->objectId());
    EXPECT_EQ(entry->ownerId(), pf);
  }
  EXPECT_EQ(classes, (std::vector<std::u16string>{u"AcDbPolyFaceMeshVertex", u"AcDbFaceRecord",
                                                  u"AcDbPolyFaceMeshVertex",
                                                  u"AcDbPolyFaceMeshVertex", u"AcDbFaceRecord"}));
  EXPECT_EQ(ids, db->subEntityIds(pf));
  // ids[1] is the record (1, -2, 3, 0). Its numbers come back as stored: the minus sign is kept,
  // and the unused fourth corner reads as 0.
  OdDbFaceRecordPtr record(ids[1].safeOpenObject());
  EXPECT_EQ(record->getVertexAt(0), 1);
  EXPECT_EQ(record->getVertexAt(1), -2);
  EXPECT_EQ(record->getVertexAt(3), 0);
  EXPECT_THROW(record->getVertexAt(4), OdError);
  // The fourth entry but the third vertex: ids count the face record at index 1 too.
  OdDbPolyFaceMeshVertexPtr v(ids[3].safeOpenObject());
  EXPECT_EQ(v->position(), OdGePoint3d(1, 1, 0));
  // A face record opened as a vertex is the host's not-that-kind error.
  try {
    OdDbPolyFaceMeshVertexPtr wrong(ids[1].safeOpenObject());
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(e.description().toUtf8(),
              "object of class AcDbFaceRecord is not an instance of AcDbPolyFaceMeshVertex");
  }
}

TEST(Database, PolygonMeshKeepsSizesFlagsAndEveryVertex) {
  DrawingBuilder b;
  // 5 vertices for a 2 x 2 mesh: kept as stored.
  const OdDbObjectId pm =
      b.addPolygonMesh(2, 2, true, false, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {9, 9, 9}});
  // A mesh of 3 x 4 without a single vertex: its iterator must be done from the start.
  const OdDbObjectId other = b.addPolygonMesh(3, 4, false, true, {});
  auto db = b.finish();
  OdDbPolygonMeshPtr mesh(pm.safeOpenObject());
  EXPECT_EQ(mesh->mSize(), 2);
  EXPECT_EQ(mesh->nSize(), 2);
  EXPECT_TRUE(mesh->isMClosed());
  EXPECT_FALSE(mesh->isNClosed());
  std::vector<OdGePoint3d> positions;
  for (OdDbObjectIteratorPtr it = mesh->vertexIterator(); !it->done(); it->step()) {
    OdDbPolygonMeshVertexPtr v(it->objectId().safeOpenObject());
    positions.push_back(v->position());
  }
  // An assertion that stops the test, since positions[4] is read below. All five vertices come
  // through although 2 x 2 needs four.
  ASSERT_EQ(positions.size(), 5u);
  EXPECT_EQ(positions[1], OdGePoint3d(1, 0, 0));
  EXPECT_EQ(positions[4], OdGePoint3d(9, 9, 9));
  OdDbPolygonMeshPtr empty(other.safeOpenObject());
  EXPECT_FALSE(empty->isMClosed());
  EXPECT_TRUE(empty->isNClosed());
  EXPECT_TRUE(empty->vertexIterator()->done());
}

TEST(Database, IteratorStartStepBackAndDone) {
  DrawingBuilder b;
  const OdDbObjectId pm = b.addPolygonMesh(1, 2, false, false, {{0, 0, 0}, {1, 0, 0}});
  auto db = b.finish();
  const std::vector<OdDbObjectId> ids = db->subEntityIds(pm);
  // The mesh pointer is a temporary that ends with this statement, so the iterator has to work
  // without the caller holding the mesh.
  OdDbObjectIteratorPtr it = OdDbPolygonMeshPtr(pm.safeOpenObject())->vertexIterator();
  // Starting backwards places the iterator past the last entry, not on it: it is done and its id
  // is null until a step back reaches ids[1].
  it->start(false);
  EXPECT_TRUE(it->done());
  EXPECT_TRUE(it->objectId().isNull());
  it->step(false);
  EXPECT_EQ(it->objectId(), ids[1]);
  it->step(false);
  EXPECT_EQ(it->objectId(), ids[0]);
  // Back to the first of two entries, so two steps reach the end and the third has nowhere to go.
  it->start();
  it->step();
  it->step();
  it->step();  // past the end stays done
  EXPECT_TRUE(it->done());
}

TEST(Database, InjectedFaultsAndNullOpens) {
  DrawingBuilder b;
  const OdDbObjectId a = b.addLine({0, 0, 0}, {1, 0, 0});
  const OdDbObjectId c = b.addLine({0, 0, 0}, {1, 0, 0});
  const OdDbObjectId pf = b.addPolyFaceMesh({vertex(0, 0, 0), vertex(1, 0, 0)});
  auto db = b.finish();
  // The mesh's second vertex: faults can be set on an entry as well as on a whole entity.
  const OdDbObjectId sub = db->subEntityIds(pf)[1];
  db->setOpenFault(a, OdError(eWasErased));
  db->setOpenFault(sub, OdError(OdString(u"vertex 2 is damaged")));
  db->setOpensAsNull(c);
  const long before = cadrt::liveObjectCount();
  try {
    a.safeOpenObject();
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eWasErased);
    EXPECT_EQ(e.description().toUtf8(), "object was erased");
  }
  try {
    sub.safeOpenObject();
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(e.description().toUtf8(), "vertex 2 is damaged");
  }
  // Opening as null is not a fault: the caller gets a null pointer and no exception.
  EXPECT_TRUE(c.safeOpenObject().isNull());
  // Replaces the fault set on this line before. The error must be thrown with its own type, since
  // code that catches the derived class would miss a plain OdError.
  db->setOpenFault(a, OdError_NotThatKindOfClass(OdDbFace::desc(), OdDbSolid::desc()));
  EXPECT_THROW(a.safeOpenObject(), OdError_NotThatKindOfClass);
  // A null id belongs to no database and opens as null, whereas a key that names nothing throws.
  EXPECT_TRUE(OdDbObjectId().safeOpenObject().isNull());
  // The fault on the second vertex touches neither its neighbour nor the mesh.
  EXPECT_FALSE(db->subEntityIds(pf)[0].safeOpenObject().isNull());
  try {
    pf.safeOpenObject(OdDb::kForWrite);
    FAIL();
  } catch (const OdError& e) {
    EXPECT_EQ(e.code(), eNotOpenForWrite);
    EXPECT_EQ(e.description().toUtf8(), "drawing test.dxf can be opened for read only");
  }
  // None of the failed opens left an object behind.
  EXPECT_EQ(cadrt::liveObjectCount(), before);
}

TEST(Database, KeysThatNameNothingFailToOpen) {
  DrawingBuilder b;
  b.addLine({0, 0, 0}, {1, 0, 0});
  const OdDbObjectId pf = b.addPolyFaceMesh({vertex(0, 0, 0), vertex(1, 0, 0)});
  b.onLayer(u"Mesh").addPoint({0, 0, 0});
  auto db = b.finish();
  // Keys as the runtime makes them: entry + 1 in the high half (all ones for a layer record),
  // entity or layer + 1 in the low half.
  const OdUInt64 entryOne = OdUInt64(1) << 32, layerMark = OdUInt64(0xFFFFFFFFu) << 32;
  // The mesh is the second entity, so this is 2: its index 1 plus 1.
  const OdUInt64 pfLow = pf.key() & 0xFFFFFFFFu;
  // The drawing has three entities, so key 4 is one too many. The line, key 1, has no entries; the
  // mesh has two, so 3 in the high half is the first beyond them.
  struct Case {
    const char* what;
    OdUInt64 key;
  } const cases[] = {
      {"entity beyond the drawing", 4},
      {"entry of an entity without entries", entryOne | 1},
      {"entry beyond the mesh's entries", (3 * entryOne) | pfLow},
      {"layer beyond the table", layerMark | 9},
  };
  const long before = cadrt::liveObjectCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      OdDbObjectId(db.get(), c.key).safeOpenObject();
      FAIL();
    } catch (const OdError& e) {
      EXPECT_EQ(e.code(), eKeyNotFound);
      EXPECT_EQ(e.description().toUtf8(), "no object of that id in drawing test.dxf");
    }
  }
  // The counterpart of the failing key 3: 2 in the high half is the mesh's last entry and opens.
  EXPECT_FALSE(OdDbObjectId(db.get(), (2 * entryOne) | pfLow).safeOpenObject().isNull());
  EXPECT_EQ(cadrt::liveObjectCount(), before);
}

TEST(Database, LayerRecordsAreObjectsButNoEntities) {
  DrawingBuilder b;
  b.onLayer(u"Mesh").addPoint({0, 0, 0});
  auto db = b.finish();
  // An unknown layer name gives a null id, not an exception.
  EXPECT_TRUE(db->layerId(u"NoSuch").isNull());
  const OdDbObjectId layer = db->layerId(u"Mesh");
  ASSERT_FALSE(layer.isNull());
  const long before = cadrt::liveObjectCount();
  {
    OdDbObjectPtr object = layer.safeOpenObject();
    ASSERT_FALSE(object.isNull());
    EXPECT_EQ(object->isA()->name().str(), u"AcDbLayerTableRecord");
    EXPECT_EQ(object->objectId(), layer);
    // A layer record opens like an entity but does not derive from the entity class, so pointers
    // to entities cannot take it.
    EXPECT_TRUE(OdDbEntity::cast(object.get()).isNull());
  }
  EXPECT_EQ(cadrt::liveObjectCount(), before);
  EXPECT_EQ(db->describe(layer).className, u"AcDbLayerTableRecord");
  EXPECT_THROW(db->setEntityClass(layer, OdDbFace::desc()), OdError);
}

TEST(Database, TablesBlocksAndHeader) {
  cadrt::Database db("t.dxf");
  db.setTextVariable("$ACADVER", u"AC1032");
  db.setIntVariable("$INSUNITS", 4);
  // The sign of the colour carries the off state: -3 is stored as colour 3 with the layer off. The
  // last argument is the frozen flag.
  db.addLayer(u"Walls", -3, true);
  db.beginBlock(u"Door", {1, 2, 3}, 0x40);
  cad::EntityCommon common;
  common.dxfType = "LINE";
  // Between beginBlock and endBlock an entity goes to the block; the same call after endBlock goes
  // to model space. Hence one entity in each below, not two in either.
  db.addEntity(common, cad::Line{{0, 0, 0}, {1, 0, 0}});
  db.endBlock();
  db.addEntity(common, cad::Line{{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(std::get<std::u16string>(db.headerVariables().at("$ACADVER")), u"AC1032");
  EXPECT_EQ(std::get<int64_t>(db.headerVariables().at("$INSUNITS")), 4);
  ASSERT_EQ(db.layers().size(), 1u);
  EXPECT_EQ(db.layers()[0].colour, 3);
  EXPECT_TRUE(db.layers()[0].off);
  EXPECT_TRUE(db.layers()[0].frozen);
  ASSERT_EQ(db.blocks().size(), 1u);
  EXPECT_EQ(db.blocks()[0].entityCount, 1u);
  EXPECT_EQ(db.modelSpaceCount(), 1u);
}

TEST(Database, TrianglesCostLessThanAHundredBytes) {
  DrawingBuilder b;
  for (int i = 0; i < 1000; ++i) b.addTriangle({double(i), 0, 0}, {1, 0, 0}, {1, 1, 0});
  auto db = b.finish();
  // The bound is on the whole storage, 100,000 bytes for 1000 triangles, so whatever else
  // storageBytes() counts has to fit in it as well.
  EXPECT_LT(db->storageBytes(), 1000u * 100);
}

}  // namespace
