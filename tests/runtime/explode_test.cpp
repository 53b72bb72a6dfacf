// Exploding: block references placed exactly (base point, scales, mirroring, rotation, tilted
// OCS, MINSERT arrays, nesting), meshes into 3D faces, and what is refused before anything is
// made. Expected corners are worked out by hand, not with the runtime's transform code.
#include "cadhost/runtime/explode.h"

#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/hidden_mesh_content.h"
#include "cadhost/runtime/testing.h"
#include "host/host.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

using cadrt::explodeEntities;
using cadrt::ExplodeResult;
using cadrt::testing::DrawingBuilder;
using cadrt::testing::faceRecord;
using cadrt::testing::vertex;

namespace {

using Corners = std::array<cad::Point3, 4>;

// Reads the corners in index order. Triangles work too: the tests expect their fourth corner to
// repeat the third, so callers still compare four points.
Corners faceCorners(OdDbObjectId id) {
  OdDbFacePtr face(id.safeOpenObject());
  Corners c;
  for (int i = 0; i < 4; ++i) {
    OdGePoint3d p;
    face->getVertexAt(i, p);
    c[i] = {p.x, p.y, p.z};
  }
  return c;
}

// Compares corner by corner, so the order counts as well as the positions. The 1e-9 tolerance
// absorbs rounding from sines and square roots. A mismatch does not stop the test, so `what` has
// to name the case in each message.
void expectCorners(const Corners& got, const Corners& want, const std::string& what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << ", corner " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << ", corner " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-9) << what << ", corner " << i;
  }
}

// The model-space entities added after the first `before` ones.
std::vector<OdDbObjectId> createdAfter(const cadrt::Database& db, size_t before) {
  // Relies on new entities being appended to model space. `before` must not exceed the current
  // count, or the iterator would run past the end.
  const std::vector<OdDbObjectId> ids = db.modelSpaceIds();
  return {ids.begin() + long(before), ids.end()};
}

// Sets only the block and the insertion point. Everything else keeps the defaults of cad::Insert,
// which the "moved" case expects to mean no scaling, no turning and a single copy.
cad::Insert reference(cad::Point3 at) {
  cad::Insert d;
  d.blockName = u"B";
  d.insertion = at;
  return d;
}

// Block B (base point (1, 2, 0)) holds one 3D face whose corners, relative to the base point, are
// (0,0,0) (2,0,0) (2,3,0) (0,3,1).
void addBlockB(DrawingBuilder& b) {
  b.beginBlock(u"B", {1, 2, 0});
  // The extents differ on purpose: 2 along X, 3 along Y, and 1 in Z at the last corner alone.
  // Swapped axes, a lost mirror or a changed corner order would therefore show up in the expected
  // points.
  b.addFace({1, 2, 0}, {3, 2, 0}, {3, 5, 0}, {1, 5, 1});
  b.endBlock();
}

struct TransformCase {
  const char* name;
  cad::Insert data;
  // The index is row * columns + column. With 2 rows of 3 columns, 5 is row 1, column 2, and 1 is
  // row 0, column 1.
  size_t faceIndex;  // which of the created faces (MINSERT: row-major instance order)
  Corners want;
};

// Takes the reference by value, changes that copy and returns it, so a table entry can adjust a
// few fields inside an initializer. `change` is a plain function pointer, so only lambdas without
// captures fit.
cad::Insert with(cad::Insert d, void (*change)(cad::Insert&)) {
  change(d);
  return d;
}

// Must stay above kTransformCases: both are initialized at run time in order of definition, and
// the 30 degree case reads this value.
const double kS3 = std::sqrt(3.0);

// Each expected corner starts relative to the base point, is scaled, then rotated, then moved by
// the insertion point. Where an extrusion is set, that result is in OCS and is finally converted
// to world. Changing this order changes the numbers.
const TransformCase kTransformCases[] = {
    {"moved",
     reference({10, 20, 30}),
     0,
     {{{10, 20, 30}, {12, 20, 30}, {12, 23, 30}, {10, 23, 31}}}},
    {"rotated 90 degrees",
     with(reference({10, 20, 30}), [](cad::Insert& d) { d.rotationDeg = 90; }),
     0,
     {{{10, 20, 30}, {10, 22, 30}, {7, 22, 30}, {7, 20, 31}}}},
    {"scaled 2, 3, 4",
     with(reference({10, 20, 30}),
          [](cad::Insert& d) {
            // Three different factors show that each axis gets its own. Corner (2,3,0) becomes
            // (4,9,0) and lands on (14,29,30); corner (0,3,1) becomes (0,9,4) and lands on
            // (10,29,34).
            d.scale = {2, 3, 4};
          }),
     0,
     {{{10, 20, 30}, {14, 20, 30}, {14, 29, 30}, {10, 29, 34}}}},
    {"mirrored in X",
     with(reference({10, 20, 30}),
          [](cad::Insert& d) {
            // The flip is about the insertion point, so x = 2 becomes -2 and lands on 8. The
            // corners keep their original order although the outline now runs the other way round.
            d.scale = {-1, 1, 1};
          }),
     0,
     {{{10, 20, 30}, {8, 20, 30}, {8, 23, 30}, {10, 23, 31}}}},
    {"scaled 2 and rotated 30 degrees",
     with(reference({0, 0, 0}),
          [](cad::Insert& d) {
            // Corner (2,0,0) is scaled to (4,0,0) and turned to (4 cos 30, 4 sin 30) = (2 * kS3,
            // 2). Corner (0,3,1) is scaled to (0,6,2) and turned to (-3, 3 * kS3, 2).
            d.scale = {2, 2, 2};
            d.rotationDeg = 30;
          }),
     0,
     {{{0, 0, 0}, {2 * kS3, 2, 0}, {2 * kS3 - 3, 2 + 3 * kS3, 0}, {-3, 3 * kS3, 2}}}},
    // Extrusion (1, 0, 0): OCS X is world Y, OCS Y is world Z, OCS Z is world X.
    {"extrusion along X",
     with(reference({10, 20, 30}),
          [](cad::Insert& d) {
            // The insertion point is in OCS as well, so (10,20,30) is world (30,10,20). Corner
            // (2,3,0) is (12,23,30) in OCS, which is world (30,12,23).
            d.extrusion = {1, 0, 0};
          }),
     0,
     {{{30, 10, 20}, {30, 12, 20}, {30, 12, 23}, {31, 10, 23}}}},
    // Extrusion (0, 0, -1): OCS X is world -X, OCS Z is world -Z.
    {"extrusion downwards",
     with(reference({10, 20, 30}),
          [](cad::Insert& d) {
            // OCS Y stays world Y here, so only x and z change sign: corner (2,3,0) is (12,23,30)
            // in OCS and (-12,23,-30) in world.
            d.extrusion = {0, 0, -1};
          }),
     0,
     {{{-10, 20, -30}, {-12, 20, -30}, {-12, 23, -30}, {-10, 23, -31}}}},
    {"MINSERT 2 rows x 3 columns, last copy",
     with(reference({0, 50, 0}),
          [](cad::Insert& d) { d.columns = 3, d.rows = 2, d.columnSpacing = 5, d.rowSpacing = 7; }),
     5,
     {{{10, 57, 0}, {12, 57, 0}, {12, 60, 0}, {10, 60, 1}}}},
    {"MINSERT 2 x 3, row 0 column 1",
     with(reference({0, 50, 0}),
          [](cad::Insert& d) { d.columns = 3, d.rows = 2, d.columnSpacing = 5, d.rowSpacing = 7; }),
     1,
     {{{5, 50, 0}, {7, 50, 0}, {7, 53, 0}, {5, 53, 1}}}},
    // The spacing turns with the reference but is not scaled.
    {"MINSERT rotated 90 and scaled 2, last copy",
     with(reference({0, 50, 0}),
          [](cad::Insert& d) {
            // The last copy is row 1, column 2, so its offset is (10,7), which turns to (-7,10)
            // and puts its base at (-7,60). Scaling the spacing too would give an offset of
            // (20,14) and a base at (-14,70).
            d.columns = 3, d.rows = 2, d.columnSpacing = 5, d.rowSpacing = 7;
            d.rotationDeg = 90;
            d.scale = {2, 2, 2};
          }),
     5,
     {{{-7, 60, 0}, {-7, 64, 0}, {-13, 64, 0}, {-13, 60, 2}}}},
};

TEST(Explode, ReferencePlacesTheBlockExactly) {
  for (const TransformCase& c : kTransformCases) {
    DrawingBuilder b;
    addBlockB(b);
    const OdDbObjectId ref = b.addInsert(c.data);
    auto db = b.finish();
    // The reference leaves model space when it is exploded, so one less than the current count is
    // what stands before the new entities.
    const size_t before = db->modelSpaceCount() - 1;
    const ExplodeResult result = explodeEntities(*db, std::vector<OdDbObjectId>{ref});
    EXPECT_EQ(result.exploded, 1u) << c.name;
    const auto created = createdAfter(*db, before);
    // A row or column count below 1 still means one copy.
    const size_t copies = size_t(std::max(c.data.rows, 1) * std::max(c.data.columns, 1));
    // Has to stop the test on a mismatch, because faceIndex is used on this list below.
    ASSERT_EQ(created.size(), copies) << c.name;
    EXPECT_EQ(result.created, copies) << c.name;
    expectCorners(faceCorners(created[c.faceIndex]), c.want, c.name);
  }
}

TEST(Explode, NestedReferencesGoOneLevelAtATime) {
  DrawingBuilder b;
  addBlockB(b);
  b.beginBlock(u"Outer");
  // B's corner (2,0,0) turns to (0,2,0) and moves to (1,2,0) inside Outer; the outer reference
  // then doubles it to (2,4,0) and moves it to (102,4,0). Corner (0,3,1) goes by (-2,0,1) to
  // (96,0,2).
  cad::Insert inner = reference({1, 0, 0});
  inner.rotationDeg = 90;
  b.onLayer(u"Inner").addInsert(inner);
  b.endBlock();
  cad::Insert outer = reference({100, 0, 0});
  outer.blockName = u"outer";  // block names ignore case
  outer.scale = {2, 2, 2};
  const OdDbObjectId ref = b.addInsert(outer);
  auto db = b.finish();

  ExplodeResult first = explodeEntities(*db, std::vector<OdDbObjectId>{ref});
  // The first explode swaps the outer reference for a copy of the inner one, carrying both
  // placements combined. The face appears only when that copy is exploded in turn.
  ASSERT_EQ(db->modelSpaceCount(), 1u);
  const OdDbObjectId copied = db->modelSpaceIds()[0];
  EXPECT_EQ(db->describe(copied).dxfType, "INSERT");
  EXPECT_EQ(db->describe(copied).layer, u"Inner");
  EXPECT_EQ(first.created, 1u);

  explodeEntities(*db, std::vector<OdDbObjectId>{copied});
  ASSERT_EQ(db->modelSpaceCount(), 1u);
  expectCorners(faceCorners(db->modelSpaceIds()[0]),
                {{{102, 0, 0}, {102, 4, 0}, {96, 4, 0}, {96, 0, 2}}}, "nested");
  // The face was drawn in block B without a layer of its own, so it takes the layer of the
  // reference it came out of, which is the copied inner one.
  EXPECT_EQ(db->describe(db->modelSpaceIds()[0]).layer, u"Inner");
}

TEST(Explode, SolidKeepsItsWorldCornersInItsNewOcs) {
  // A solid on a tilted plane (extrusion X), in a mirrored and rotated reference: what the module
  // reads back must be the transformed world corners.
  DrawingBuilder b;
  b.beginBlock(u"S");
  // OCS (1, 0, 0): (x, y, z) is world (z, x, y); these corners are world (5,1,2) (5,3,2) (5,1,4)
  // (5,3,4).
  b.addSolid({1, 2, 5}, {3, 2, 5}, {1, 4, 5}, {3, 4, 5}, {1, 0, 0}, 0.5);
  b.endBlock();
  cad::Insert d;
  d.blockName = u"S";
  d.insertion = {10, 0, 0};
  // A mirror together with a rotation on a tilted plane makes the solid need a new OCS, so its
  // corners cannot simply keep their old OCS values.
  d.scale = {-1, 1, 1};
  d.rotationDeg = 90;
  const OdDbObjectId ref = b.addInsert(d);
  auto db = b.finish();
  explodeEntities(*db, std::vector<OdDbObjectId>{ref});
  ASSERT_EQ(db->modelSpaceCount(), 1u);
  OdDbSolidPtr solid(db->modelSpaceIds()[0].safeOpenObject());
  // Mirror x -> -x, then rotate (x, y) -> (-y, x), then move by (10, 0, 0):
  // (5,1,2) -> (-5,1,2) -> (-1,-5,2) -> (9,-5,2), and so on.
  const Corners want{{{9, -5, 2}, {7, -5, 2}, {9, -5, 4}, {7, -5, 4}}};
  Corners got;
  for (int i = 0; i < 4; ++i) {
    OdGePoint3d p;
    solid->getPointAt(i, p);
    got[i] = {p.x, p.y, p.z};
  }
  expectCorners(got, want, "solid");
  // The prism still rises along the transformed extrusion: world X turned to -Y... mirrored to
  // -X first, so (1,0,0) -> (-1,0,0) -> (0,-1,0); thickness 0.5 along it.
  const OdGeVector3d n = solid->normal();
  // Normal and thickness are checked as a product, because a normal of (0,-1,0) with 0.5 and one
  // of (0,1,0) with -0.5 describe the same prism.
  const double t = solid->thickness();
  EXPECT_NEAR(n.x * t, 0, 1e-12);
  EXPECT_NEAR(n.y * t, -0.5, 1e-12);
  EXPECT_NEAR(n.z * t, 0, 1e-12);
}

TEST(Explode, LayerZeroTakesTheReferencesLayerAndAttributesAreCounted) {
  DrawingBuilder b;
  b.beginBlock(u"L");
  b.addLine({0, 0, 0}, {1, 0, 0});
  b.onLayer(u"Own").addPoint({1, 1, 1});
  b.endBlock();
  cad::Insert d;
  d.blockName = u"L";
  // The 3 gives the reference three attributes. They are counted as skipped and make no entities,
  // so only the block's line and point remain afterwards.
  const OdDbObjectId ref = b.onLayer(u"Placed").addInsert(d, 3);
  auto db = b.finish();
  const ExplodeResult result = explodeEntities(*db, std::vector<OdDbObjectId>{ref});
  EXPECT_EQ(result.attributesSkipped, 3u);
  const auto ids = db->modelSpaceIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(db->describe(ids[0]).dxfType, "LINE");
  EXPECT_EQ(db->describe(ids[0]).layer, u"Placed");
  EXPECT_EQ(db->describe(ids[1]).dxfType, "POINT");
  EXPECT_EQ(db->describe(ids[1]).layer, u"Own");
}

// The parts look as the reference showed them: their own colours kept, by block the reference's
// colour (by layer: its layer's; a true colour kept), and a mesh's faces the mesh's.
TEST(Explode, PartsKeepTheColoursTheReferenceShowedThemIn) {
  // A true colour of -1 stands for none, both in what is set on the reference and in what is
  // expected back.
  struct Case {
    const char* name;
    int referenceColour;
    int32_t referenceTrueColour;
    int byBlockBecomes;
    int32_t byBlockTrueColour;
  };
  // The by-layer case expects 3 because the layer Placed is created with that colour below. The
  // by-block reference in model space has no outer reference to take a colour from, so its parts
  // get 7.
  const Case cases[] = {{"a colour index", 5, -1, 5, -1},
                        {"by layer: the layer's colour", 256, -1, 3, -1},
                        {"by block in model space: white", 0, -1, 7, -1},
                        {"a true colour", 5, 0xFF8000, 5, 0xFF8000}};
  for (const Case& c : cases) {
    DrawingBuilder b;
    b.database().addLayer(u"Placed", 3, false);
    b.beginBlock(u"B");
    b.withColour(0).addLine({0, 0, 0}, {1, 0, 0});
    b.withColour(1).addLine({0, 0, 0}, {0, 1, 0});
    // withColour holds for one entity only, so this line is back at the default, by layer (256),
    // and must keep that instead of taking the reference's colour.
    b.addLine({0, 0, 0}, {0, 0, 1});
    b.withColour(0).withTrueColour(0x102030).addPoint({1, 1, 1});
    b.endBlock();
    b.onLayer(u"Placed").withColour(c.referenceColour);
    if (c.referenceTrueColour >= 0) b.withTrueColour(c.referenceTrueColour);
    const OdDbObjectId ref = b.addInsert(u"B", {0, 0, 0});
    const OdDbObjectId mesh = b.withColour(30).addPolygonMesh(
        2, 2, false, false, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    auto db = b.finish();
    // Results follow the selection: the reference's four parts take indices 0 to 3 in block order,
    // and the one cell of the 2 x 2 mesh gives the face at index 4.
    explodeEntities(*db, std::vector<OdDbObjectId>{ref, mesh});
    const auto ids = db->modelSpaceIds();
    ASSERT_EQ(ids.size(), 5u) << c.name;
    const cadrt::DrawingStore& s = db->store();
    const auto colour = [&](size_t i) { return s.colourOf(cadrt::keyEntity(ids[i].key())); };
    const auto trueColour = [&](size_t i) {
      return s.trueColourOf(cadrt::keyEntity(ids[i].key()));
    };
    EXPECT_EQ(colour(0), c.byBlockBecomes) << c.name;
    EXPECT_EQ(trueColour(0), c.byBlockTrueColour) << c.name;
    EXPECT_EQ(colour(1), 1) << c.name;
    EXPECT_EQ(colour(2), 256) << c.name;
    EXPECT_EQ(trueColour(3), 0x102030) << c.name;  // by block, but its true colour shows
    EXPECT_EQ(colour(4), 30) << c.name;
  }
}

TEST(Explode, NewEntitiesGetNewHandlesAtTheEndAndTheReferenceGoes) {
  DrawingBuilder b;
  addBlockB(b);
  b.beginBlock(u"Two");
  // The highest handle is placed inside a block, not in model space, to show that new handles are
  // counted from the whole drawing: the first is 0x5001, not 0x23.
  b.withHandle(0x5000).addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  b.addLine({0, 0, 0}, {0, 0, 1});
  b.endBlock();
  const OdDbObjectId first = b.withHandle(0x20).addLine({0, 0, 0}, {1, 1, 1});
  cad::Insert d;
  d.blockName = u"Two";
  // Two copies of two entities make four. Each copy is finished before the next begins, so the
  // types alternate instead of both faces coming first.
  d.columns = 2;
  const OdDbObjectId ref = b.withHandle(0x21).addInsert(d);
  const OdDbObjectId last = b.withHandle(0x22).addPoint({0, 0, 0});
  auto db = b.finish();
  const ExplodeResult result = explodeEntities(*db, std::vector<OdDbObjectId>{ref});
  EXPECT_EQ(result.exploded, 1u);
  EXPECT_EQ(result.created, 4u);
  const auto ids = db->modelSpaceIds();
  ASSERT_EQ(ids.size(), 6u);
  EXPECT_EQ(ids[0], first);
  EXPECT_EQ(ids[1], last);
  const char* types[] = {"3DFACE", "LINE", "3DFACE", "LINE"};
  for (int i = 0; i < 4; ++i) {
    const cadrt::EntityInfo info = db->describe(ids[size_t(2 + i)]);
    EXPECT_EQ(info.dxfType, types[i]);
    EXPECT_EQ(info.handle, 0x5001u + uint64_t(i));  // after the highest handle in the drawing
    EXPECT_EQ(db->findByHandle(info.handle), ids[size_t(2 + i)]);
  }
  EXPECT_TRUE(db->findByHandle(0x21).isNull());
  // The old id can still be opened after the explode, but its object reports itself erased, and a
  // search by handle no longer finds it.
  EXPECT_TRUE(OdDbEntityPtr(ref.safeOpenObject())->isErased());
  // Only model space is counted: the original line and the two new ones make 3, while the line
  // inside block Two is left out.
  EXPECT_EQ(db->countByType(),
            (std::map<std::string, size_t>{{"3DFACE", 2}, {"LINE", 3}, {"POINT", 1}}));
  // Exploding it again does nothing: it is no longer in model space.
  EXPECT_EQ(explodeEntities(*db, std::vector<OdDbObjectId>{ref}).exploded, 0u);
}

TEST(Explode, RefusesWhatCannotBeExploded) {
  DrawingBuilder b;
  b.beginBlock(u"Loop");
  b.addLine({0, 0, 0}, {1, 0, 0});
  // Loop reaches itself only through Ring, so the check has to follow nested references and not
  // just look for a block's own name among its direct contents.
  b.addInsert(u"Ring", {0, 0, 0});
  b.endBlock();
  b.beginBlock(u"Ring");
  b.addInsert(u"Loop", {0, 0, 0});
  b.endBlock();
  b.beginBlock(u"Big");
  for (int i = 0; i < 10; ++i) b.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  b.endBlock();
  const OdDbObjectId loop = b.withHandle(0x30).addInsert(u"Loop", {0, 0, 0});
  const OdDbObjectId missing = b.withHandle(0x31).addInsert(u"Nowhere", {0, 0, 0});
  // 32767 * 32767 * 10 is 10736762890, which does not fit in 32 bits, so the limit check depends
  // on a wider product. The 18 entities in its message are 2 in Loop, 1 in Ring, 10 in Big and 5
  // in model space.
  const OdDbObjectId big = b.withHandle(0x32).addInsert(u"Big", {0, 0, 0}, 32767, 32767);
  const OdDbObjectId face = b.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const OdDbObjectId line = b.addLine({0, 0, 0}, {1, 0, 0});
  auto db = b.finish();
  // Taken before the call, to show that even the huge array is turned down from its computed
  // count, before any storage grows.
  const size_t bytes = db->storageBytes();
  const ExplodeResult result =
      explodeEntities(*db, std::vector<OdDbObjectId>{loop, missing, big, face, line});
  EXPECT_EQ(result.exploded, 0u);
  EXPECT_EQ(result.created, 0u);
  // Types that have nothing to explode are only counted by type. A message in `refused` is for an
  // entity that could have been exploded but for its contents, and these messages follow the
  // selection order.
  EXPECT_EQ(result.notExplodable, (std::map<std::string, size_t>{{"3DFACE", 1}, {"LINE", 1}}));
  ASSERT_EQ(result.refused.size(), 3u);
  EXPECT_EQ(result.refused[0], "INSERT #30: block 'Loop' references itself");
  EXPECT_EQ(result.refused[1], "INSERT #31: block 'Nowhere' is not defined in the drawing");
  EXPECT_EQ(result.refused[2],
            "INSERT #32: 32767 x 32767 copies of block 'Big' (10 entities each) would make "
            "10736762890 entities; a drawing holds at most 4294967294 and already has 18");
  EXPECT_EQ(db->storageBytes(), bytes);  // nothing allocated
  EXPECT_EQ(db->modelSpaceCount(), 5u);
}

TEST(Explode, PolyFaceMeshGivesOneFacePerRecordWithHiddenEdges) {
  DrawingBuilder b;
  // Face records number the vertices from 1, and a negative number hides the edge that starts at
  // that corner. In the record 1, 0, 3, 4 the corners after the zero do not make up for it,
  // although three valid numbers are left.
  const OdDbObjectId mesh = b.onLayer(u"Mesh").addPolyFaceMesh({
      vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0), vertex(0, 0, 1),
      faceRecord(1, -2, 3, 4),  // edge from corner 1 hidden
      faceRecord(1, 2, -5),     // triangle: its closing edge hidden
      faceRecord(1, 0, 3, 4),   // no usable second corner: skipped
      faceRecord(1, 2, 9),      // beyond the vertices: skipped
  });
  auto db = b.finish();
  const ExplodeResult result = explodeEntities(*db, std::vector<OdDbObjectId>{mesh});
  // Bad records do not refuse the mesh. It still counts as exploded, and both skipped records
  // share one warning.
  EXPECT_EQ(result.exploded, 1u);
  EXPECT_EQ(result.created, 2u);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0],
            "POLYLINE #100: 2 face records with fewer than three usable corners skipped");
  const auto ids = db->modelSpaceIds();
  ASSERT_EQ(ids.size(), 2u);
  expectCorners(faceCorners(ids[0]), {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, "quad");
  expectCorners(faceCorners(ids[1]), {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}}}, "triangle");
  OdDbFacePtr quad(ids[0].safeOpenObject()), triangle(ids[1].safeOpenObject());
  const bool quadVisible[] = {true, false, true, true};
  // Edge i runs from corner i to the next. The triangle repeats corner 2 as corner 3, so its
  // closing edge is split into edge 2, which has no length, and edge 3, which returns to the
  // start; both must be hidden.
  const bool triangleVisible[] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(quad->isEdgeVisibleAt(i), quadVisible[i]) << i;
    EXPECT_EQ(triangle->isEdgeVisibleAt(i), triangleVisible[i]) << i;
  }
  EXPECT_EQ(db->describe(ids[0]).layer, u"Mesh");
}

TEST(Explode, PolygonMeshGivesOneFacePerCellClosedSidesWrapping) {
  // 2 x 3 grid (M = 2 rows of N = 3), closed in N: 3 faces, the last wrapping from column 2 to 0.
  DrawingBuilder b;
  // Vertices are listed row by row, so row m, column n is at m * 3 + n. One step in M times three
  // wrapped steps in N gives the three cells.
  const OdDbObjectId mesh = b.addPolygonMesh(
      2, 3, false, true, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
  // A 2 x 3 grid needs six vertices and this one has three, so it is refused while the valid mesh
  // in the same call is still exploded.
  const OdDbObjectId bad =
      b.withHandle(0x40).addPolygonMesh(2, 3, false, false, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  auto db = b.finish();
  const ExplodeResult result = explodeEntities(*db, std::vector<OdDbObjectId>{mesh, bad});
  EXPECT_EQ(result.exploded, 1u);
  ASSERT_EQ(result.refused.size(), 1u);
  EXPECT_EQ(result.refused[0],
            "POLYLINE #40: a 2 x 3 polygon mesh with 3 vertices has no grid to explode");
  const auto ids = db->modelSpaceIds();
  ASSERT_EQ(ids.size(), 4u);  // the refused mesh stays, then the three faces
  EXPECT_EQ(ids[0], bad);
  // A cell is walked along M first and then along N: (row 0, col 0), (1, 0), (1, 1), (0, 1). The
  // seam cell keeps this order with column 0 as the column after 2.
  expectCorners(faceCorners(ids[1]), {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, "cell 0");
  expectCorners(faceCorners(ids[3]), {{{2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}}}, "seam");
}

TEST(Explode, SubDMeshGivesTrianglesQuadsAndFansForMoreCorners) {
  DrawingBuilder b;
  const std::vector<cad::Point3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {2, 0, 0}, {3, 1, 0}, {2, 2, 0}};
  // The face list holds a corner count followed by that many vertex indices, starting from 0: a
  // triangle, a quad, the pentagon 1 4 5 6 2, and a two-corner entry that cannot make a face. The
  // final 2 is the smoothing level.
  const OdDbObjectId mesh =
      b.withHandle(0x2A).addSubDMesh(v, {3, 0, 1, 2, 4, 0, 1, 2, 3, 5, 1, 4, 5, 6, 2, 2, 0, 1}, 2);
  auto db = b.finish();
  const ExplodeResult result = explodeEntities(*db, std::vector<OdDbObjectId>{mesh});
  EXPECT_EQ(result.exploded, 1u);
  EXPECT_EQ(result.created, 5u);  // triangle, quad, pentagon as three triangles
  ASSERT_EQ(result.warnings.size(), 2u);
  EXPECT_EQ(result.warnings[0],
            "MESH #2A: shown smoothed in the drawing (level 2); its base cage was exploded");
  EXPECT_EQ(result.warnings[1], "MESH #2A: 1 face with fewer than three usable corners skipped");
  const auto ids = db->modelSpaceIds();
  ASSERT_EQ(ids.size(), 5u);
  const cad::Point3 p0 = v[0], p1 = v[1], p2 = v[2], p3 = v[3], p4 = v[4], p5 = v[5], p6 = v[6];
  expectCorners(faceCorners(ids[0]), {{p0, p1, p2, p2}}, "triangle");
  expectCorners(faceCorners(ids[1]), {{p0, p1, p2, p3}}, "quad");
  // The fan keeps the face's first corner in each triangle, so n corners give n - 2 triangles: for
  // 1 4 5 6 2 these are (1,4,5), (1,5,6) and (1,6,2).
  expectCorners(faceCorners(ids[2]), {{p1, p4, p5, p5}}, "fan 1");
  expectCorners(faceCorners(ids[3]), {{p1, p5, p6, p6}}, "fan 2");
  expectCorners(faceCorners(ids[4]), {{p1, p6, p2, p2}}, "fan 3");
}

TEST(Explode, CirclesStayCirclesUnderSimilarityAndBecomeEllipsesOtherwise) {
  DrawingBuilder b;
  b.beginBlock(u"C");
  b.addCircle({1, 0, 0}, 2);
  b.addArc({0, 0, 0}, 1, 0, 90);
  b.endBlock();
  cad::Insert turned;
  turned.blockName = u"C";
  turned.rotationDeg = 90;
  turned.scale = {3, 3, 3};
  const OdDbObjectId similar = b.addInsert(turned);
  cad::Insert stretched = turned;
  // Unequal factors turn a circle into an ellipse. Its centre still goes to (0,3,0), and its long
  // half-axis of 2 * 3 = 6 points along Y after the rotation, so it reaches y = 9 just as the
  // similar circle does.
  stretched.scale = {3, 1, 1};
  const OdDbObjectId other = b.addInsert(stretched);
  auto db = b.finish();
  explodeEntities(*db, std::vector<OdDbObjectId>{similar, other});
  const auto ids = db->modelSpaceIds();
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(db->describe(ids[0]).dxfType, "CIRCLE");
  EXPECT_EQ(db->describe(ids[1]).dxfType, "ARC");
  EXPECT_EQ(db->describe(ids[2]).dxfType, "ELLIPSE");
  EXPECT_EQ(db->describe(ids[3]).dxfType, "ELLIPSE");
  // The circle: centre (1,0,0) scaled to (3,0,0), turned to (0,3,0), radius 6.
  const cadrt::Extents e = *db->extents();
  EXPECT_NEAR(e.max.y, 9, 1e-9);
}

TEST(Explode, HiddenMeshContentCountsEveryLevelAndCopy) {
  DrawingBuilder b;
  addBlockB(b);  // one face
  b.beginBlock(u"Pair");
  b.addInsert(u"B", {0, 0, 0}, 2, 1);  // two faces
  b.addSolid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
  b.addLine({0, 0, 0}, {1, 1, 1});
  b.endBlock();
  b.beginBlock(u"Lines");
  b.addLine({0, 0, 0}, {1, 1, 1});
  b.endBlock();
  // Each Pair holds two faces through B and one solid, its line not counting, so three copies give
  // 9. The direct reference to B adds the tenth.
  b.addInsert(u"Pair", {0, 0, 0}, 3, 1);  // 3 x 3 mesh entities
  b.addInsert(u"B", {0, 0, 0});
  b.addInsert(u"Lines", {0, 0, 0});
  b.addSubDMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {3, 0, 1, 2, 3, 1, 3, 2});
  auto db = b.finish();
  const cadrt::HiddenMeshContent content = cadrt::findHiddenMeshContent(*db);
  // Only the model-space references to Pair and B count: the one nested in Pair is not counted
  // again, and Lines contains no mesh entities. The subdivision mesh is reported in its own
  // fields, apart from the 10.
  EXPECT_EQ(content.references, 2u);
  EXPECT_EQ(content.meshEntities, 10u);
  EXPECT_EQ(content.subDMeshes, 1u);
  EXPECT_EQ(content.subDMeshFaces, 2u);
}

}  // namespace

namespace {

// What a person sees of a drawing: model space in order (type, handle, layer), the counts and
// the extents, and the handle that the next new entity gets.
std::string listDrawing(const cadrt::Database& db) {
  std::string text;
  for (const OdDbObjectId& id : db.modelSpaceIds()) {
    const cadrt::EntityInfo info = db.describe(id);
    // Layer names are narrowed one character at a time, which keeps them readable only while the
    // tests use ASCII names.
    text += info.dxfType + " " + std::to_string(info.handle) + " " +
            std::string(info.layer.begin(), info.layer.end()) + "\n";
  }
  for (const auto& [type, n] : db.countByType()) text += type + "=" + std::to_string(n) + " ";
  // Extents are optional, so this part is left out when the drawing has none.
  if (const auto e = db.extents())
    text += "\nextents " + std::to_string(e->min.x) + "," + std::to_string(e->min.y) + "," +
            std::to_string(e->min.z) + " " + std::to_string(e->max.x) + "," +
            std::to_string(e->max.y) + "," + std::to_string(e->max.z);
  text += "\nlast " + std::to_string(db.describe(db.lastEntityId()).handle);
  return text;
}

// Block B's face and circle in a 30 x 30 MINSERT far from the rest, a polyface mesh, and an
// entity with a handle beyond 32 bits, so that every kind of storage an explode adds to is used.
std::unique_ptr<cadrt::Database> drawingToExplode(std::vector<OdDbObjectId>& selected) {
  // Appends to `selected`, which callers pass in empty. The same builder calls run each time, so
  // separate drawings get equal handles and their listings can be compared as text.
  DrawingBuilder b;
  b.beginBlock(u"B", {0, 0, 0});
  b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  b.onLayer(u"Inner").addCircle({0, 0, 0}, 0.5);
  b.endBlock();
  // As the highest handle in the drawing, this makes 0x1'0000'0002 the first new one, which the
  // stop test looks up after a cancelled explode.
  b.withHandle(0x1'0000'0001).addLine({0, 0, 0}, {1, 1, 1});
  selected.push_back(b.onLayer(u"Array").addInsert(u"B", {1000, 2000, 3000}, 30, 30));
  selected.push_back(b.addPolyFaceMesh({vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0),
                                        faceRecord(1, 2, 3), faceRecord(1, 3, 2)}));
  return b.finish();
}

}  // namespace

// A stop (the user's Ctrl-C) wherever it comes takes back what was made: the drawing lists as
// before, and exploding it afterwards gives what it gives a fresh copy.
TEST(Explode, AStopTakesBackWhatWasMade) {
  std::vector<OdDbObjectId> freshIds;
  auto fresh = drawingToExplode(freshIds);
  const std::string before = listDrawing(*fresh);
  int polls = 0;
  // This callback counts the polls and does not ask for a stop, since the count is already 1 when
  // first compared with 0.
  const ExplodeResult whole = explodeEntities(*fresh, freshIds, [&] { return ++polls < 0; });
  ASSERT_FALSE(whole.cancelled);
  // 30 x 30 copies of a face and a circle make 1800 entities, and the mesh's two face records add
  // 2.
  ASSERT_EQ(whole.created, 30u * 30u * 2u + 2u);
  const std::string exploded = listDrawing(*fresh);
  // Keeps the stop points below meaningful: with at least four polls, polls / 2 is 2 or more and
  // the last poll comes later still.
  ASSERT_GE(polls, 4);
  // Stops at the first poll, early, halfway and at the very last one, where the most work has to
  // be taken back.
  for (int stopAt : {1, 2, polls / 2, polls}) {
    SCOPED_TRACE(stopAt);
    std::vector<OdDbObjectId> ids;
    auto db = drawingToExplode(ids);
    int asked = 0;
    // Uses >= so that the answer remains "stop" if the callback is asked again after the first
    // time.
    const ExplodeResult result = explodeEntities(*db, ids, [&] { return ++asked >= stopAt; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.created, 0u);
    EXPECT_EQ(result.exploded, 0u);
    EXPECT_EQ(listDrawing(*db), before);
    EXPECT_TRUE(db->findByHandle(0x1'0000'0002).isNull()) << "a new handle is still found";
    // Exploding the same drawing with the same ids shows that the selection is still usable, and
    // the equal listing shows that the new handles start again from the same value.
    const ExplodeResult again = explodeEntities(*db, ids, [] { return false; });
    EXPECT_EQ(again.created, whole.created);
    EXPECT_EQ(listDrawing(*db), exploded);
  }
}

// LIST's extents hold what block references draw: the block's geometry placed by each reference
// (every MINSERT copy, every level), besides model space's own.
TEST(Explode, DrawnExtentsHoldWhatReferencesPlace) {
  struct Case {
    const char* name;
    void (*model)(DrawingBuilder& b);
    cad::Point3 min, max;
  };
  const Case cases[] = {
      {"model space alone",
       [](DrawingBuilder& b) {
         b.addLine({-1, 0, 0}, {1, 2, 3});
       },
       {-1, 0, 0},
       {1, 2, 3}},
      {"a reference moved",
       [](DrawingBuilder& b) {
         b.addInsert(u"B", {10, 20, 30});
       },
       // Block B's face spans (1, 2, 0) to (3, 5, 1) with base (1, 2, 0).
       {10, 20, 30},
       {12, 23, 31}},
      {"a 2 x 3 MINSERT",
       [](DrawingBuilder& b) {
         // The last column starts at 2 * 10 and the last row at 1 * 100; with the face's own size
         // of 2 x 3 the box ends at (22,103,1).
         b.addInsert(with(reference({0, 0, 0}), [](cad::Insert& d) {
           d.columns = 3, d.rows = 2, d.columnSpacing = 10, d.rowSpacing = 100;
         }));
       },
       {0, 0, 0},
       {22, 103, 1}},
      {"a reference scaled by -2 in X",
       [](DrawingBuilder& b) {
         b.addInsert(with(reference({0, 0, 0}), [](cad::Insert& d) { d.scale = {-2, 1, 1}; }));
       },
       {-4, 0, 0},
       {0, 3, 1}},
      {"a reference to a block of references, and one to a block that is not there",
       [](DrawingBuilder& b) {
         b.addInsert(u"Outer", {0, 0, 100});
         // Outer's face alone spans (50,0,100) to (52,3,101). The expected minimum z of 0 can come
         // only from this reference, so its insertion point counts although it has no block to
         // draw.
         b.addInsert(u"Nowhere", {0, 0, 0});
       },
       {0, 0, 0},
       {52, 3, 101}},
      {"a block that references itself",
       [](DrawingBuilder& b) {
         // The search has to end despite the self-reference. The inner reference sits at the
         // block's origin, so the expected box is just the face moved by 7.
         b.addInsert(u"Loop", {7, 0, 0});
       },
       {7, 0, 0},
       {9, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingBuilder b;
    // The same blocks are defined in every case, so the case without references also shows that a
    // block nobody places does not widen the box.
    addBlockB(b);
    b.beginBlock(u"Outer");
    b.addInsert(u"B", {50, 0, 0});
    b.endBlock();
    b.beginBlock(u"Loop");
    b.addFace({0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 1});
    b.addInsert(u"Loop", {0, 0, 0});
    b.endBlock();
    c.model(b);
    auto db = b.finish();
    const std::optional<cadrt::Extents> drawn = cadrt::findDrawnExtents(*db);
    ASSERT_TRUE(drawn.has_value());
    // Two points are repeated to fill the four slots, so the corner comparison can serve for a
    // box.
    expectCorners({drawn->min, drawn->max, drawn->min, drawn->max}, {c.min, c.max, c.min, c.max},
                  "extents");
  }
}
