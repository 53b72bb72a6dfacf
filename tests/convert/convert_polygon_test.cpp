// ConvertPolygonMesh: open and closed grids with their face orders, seams and corner faces, poles,
// single rows and columns, sequences of the wrong length, host errors.
#include "convert/convert_polygon.h"

#include "convert/last_error_text.h"
#include "tests/convert/test_support.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using vt::C;
using vt::Corner;
using vt::FaceCorners;
using vt::Point3;

// Grid point i of a mesh with rows of n: distinct and in general position.
Point3 GridPoint(int i, int n) { return {double(i % n), double(i / n), 0.01 * i * i}; }

// Points row by row: the one in row r and column c has index r * n + c. With n = 4, index 5 is row
// 1, column 1, at (1, 1, 0.25). Grid(1, k) also serves as a plain list of k points where a test
// needs the wrong number.
std::vector<Point3> Grid(int m, int n) {
  std::vector<Point3> points;
  for (int i = 0; i < m * n; ++i) points.push_back(GridPoint(i, n));
  return points;
}

// The mesh is returned by value and is checked after the drawing it came from has been destroyed.
struct Converted {
  int result = 0;
  ON_Mesh mesh;
};

// Builds a drawing with one polygon mesh, converts it and checks that no opened object is left
// over. The result is handed back unchecked, so callers must test it before they look at the
// faces.
Converted Convert(int m, int n, bool closedM, bool closedN, const std::vector<Point3>& vertices) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId id = builder.addPolygonMesh(m, n, closedM, closedN, vertices);
  const auto db = builder.finish();
  const long live = cadrt::liveObjectCount();
  Converted out;
  out.result = ConvertPolygonMesh(vt::OpenAs<OdDbPolygonMesh>(id), out.mesh);
  // The pointer from OpenAs has gone by now, so the count must be the one from before the call.
  EXPECT_EQ(cadrt::liveObjectCount(), live);
  return out;
}

// The quad of grid indices a, b, c, d.
FaceCorners Q(const std::vector<Point3>& g, int a, int b, int c, int d) {
  return {C(g[a]), C(g[b]), C(g[c]), C(g[d])};
}

// The smallest grid with a cell. The corners run around it as 0, 1, 3, 2; grid order 0, 1, 2, 3
// would give a quad that crosses itself.
TEST(ConvertPolygonMesh, Open2x2IsOneQuad) {
  const auto g = Grid(2, 2);
  const Converted out = Convert(2, 2, false, false, g);
  ASSERT_EQ(out.result, 1);
  EXPECT_EQ(vt::FacesOf(out.mesh), (std::vector<FaceCorners>{Q(g, 0, 1, 3, 2)}));
  EXPECT_EQ(out.mesh.VertexCount(), 4);
}

struct GridCase {
  const char* name;
  // m is the number of rows and n the number of points in a row. Closing in m joins the last row
  // to the first; closing in n joins the ends of each row.
  int m, n;
  bool closedM, closedN;
  int faces;
  // Expected faces at given positions of the face list.
  std::vector<std::pair<int, std::array<int, 4>>> at;
};
void PrintTo(const GridCase& tc, std::ostream* os) { *os << tc.name; }

// An open direction has one cell fewer than points, a closed one as many: 3 x 4 gives 2 * 3 = 6
// open, 2 * 4 = 8 closed in n, 3 * 3 = 9 closed in m and 3 * 4 = 12 closed in both. The cell that
// closes a row follows that row's other cells, and the cells back to row 0 come last. The final
// corner face has the usual direction but another start: 3, 11, 8, 0 instead of 11, 8, 0, 3. The
// start matters when corners coincide.
const GridCase kGridCases[] = {
    {"open_3x4",
     3,
     4,
     false,
     false,
     6,
     {{0, {0, 1, 5, 4}}, {2, {2, 3, 7, 6}}, {3, {4, 5, 9, 8}}, {5, {6, 7, 11, 10}}}},
    {"closed_in_n_3x4",
     3,
     4,
     false,
     true,
     8,
     {{2, {2, 3, 7, 6}}, {3, {3, 0, 4, 7}}, {7, {7, 4, 8, 11}}}},
    {"closed_in_m_3x4",
     3,
     4,
     true,
     false,
     9,
     {{5, {6, 7, 11, 10}}, {6, {8, 9, 1, 0}}, {8, {10, 11, 3, 2}}}},
    {"closed_both_3x4",
     3,
     4,
     true,
     true,
     12,
     {{3, {3, 0, 4, 7}},
      {7, {7, 4, 8, 11}},
      {8, {8, 9, 1, 0}},
      {10, {10, 11, 3, 2}},
      {11, {3, 11, 8, 0}}}},
    {"closed_both_2x3",
     2,
     3,
     true,
     true,
     6,
     {{0, {0, 1, 4, 3}}, {2, {2, 0, 3, 5}}, {3, {3, 4, 1, 0}}, {5, {2, 5, 3, 0}}}},
};

class PolygonGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(PolygonGrid, GivesTheCellsInOrder) {
  const GridCase& gc = GetParam();
  const auto g = Grid(gc.m, gc.n);
  const Converted out = Convert(gc.m, gc.n, gc.closedM, gc.closedN, g);
  ASSERT_EQ(out.result, 1) << LastErrorText.ToUtf8();
  const auto faces = vt::FacesOf(out.mesh);
  // Has to stop the test on a mismatch, because the loop below indexes the list without a check.
  ASSERT_EQ(static_cast<int>(faces.size()), gc.faces);
  EXPECT_EQ(out.mesh.VertexCount(), 4 * gc.faces);  // no vertex is shared
  // Positions are part of the expectation: the right faces in another order would fail.
  for (const auto& [position, q] : gc.at)
    EXPECT_EQ(faces[position], Q(g, q[0], q[1], q[2], q[3])) << "face " << position;
}

INSTANTIATE_TEST_SUITE_P(Table, PolygonGrid, ::testing::ValuesIn(kGridCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Poles at the two ends are treated differently, because the result depends on which pair of a
// cell's corners coincides.
TEST(ConvertPolygonMesh, PoleRowsGiveTrianglesAndPinchedQuads) {
  // 3 x 3, open: row 0 is a pole (one point), row 2 another.
  std::vector<Point3> g = Grid(3, 3);
  for (int k = 0; k < 3; ++k) g[k] = {0, 0, -1};
  for (int k = 6; k < 9; ++k) g[k] = {0, 0, 5};
  const Converted out = Convert(3, 3, false, false, g);
  ASSERT_EQ(out.result, 1);
  const auto faces = vt::FacesOf(out.mesh);
  // Four cells in, four faces out: a pole drops no cell, it just changes the shape of the face.
  ASSERT_EQ(faces.size(), 4u);
  // Between rows 0 and 1: first and second corners coincide, the triangle of the other three.
  EXPECT_EQ(faces[0], (FaceCorners{C(g[1]), C(g[4]), C(g[3])}));
  EXPECT_EQ(faces[1], (FaceCorners{C(g[2]), C(g[5]), C(g[4])}));
  // Between rows 1 and 2: third and fourth corners coincide, a quad with two vertices at the pole.
  EXPECT_EQ(faces[2], Q(g, 3, 4, 7, 6));
  EXPECT_EQ(faces[3], Q(g, 4, 5, 8, 7));
  // The triangles bring three vertices each. The pinched quads bring four, two of them at the same
  // place, which makes 14.
  EXPECT_EQ(out.mesh.VertexCount(), 3 + 3 + 4 + 4);
}

// Opposite corners that meet leave no usable face, and the cell is skipped without failing the
// mesh. Its neighbour also uses the moved point g[4] and is still complete, with corners 1, 2, 5,
// 4.
TEST(ConvertPolygonMesh, CellWithOppositeCornersEqualIsMissing) {
  std::vector<Point3> g = Grid(2, 3);
  g[4] = g[0];  // cell 0 runs 0, 1, 4, 3: its first and third corners meet
  const Converted out = Convert(2, 3, false, false, g);
  ASSERT_EQ(out.result, 1);
  EXPECT_EQ(vt::FacesOf(out.mesh), (std::vector<FaceCorners>{Q(g, 1, 2, 5, 4)}));
}

// Floats near 5 are about 5e-7 apart, so a difference of 1e-9 is lost in narrowing. The first two
// corners of the cell 0, 1, 3, 2 then coincide, and the triangle 1, 3, 2 remains.
TEST(ConvertPolygonMesh, CoordinatesEqualInSinglePrecisionCoincide) {
  std::vector<Point3> g = Grid(2, 2);
  g[0] = {5, 0, 0};
  g[1] = {5 + 1e-9, 0, 0};  // another double, the same float
  const Converted out = Convert(2, 2, false, false, g);
  ASSERT_EQ(out.result, 1);
  EXPECT_EQ(vt::FacesOf(out.mesh), (std::vector<FaceCorners>{{C(g[1]), C(g[3]), C(g[2])}}));
}

struct FailCase {
  const char* name;
  int m, n;
  bool closedM, closedN;
  std::vector<Point3> vertices;
  const char16_t* error;
};
void PrintTo(const FailCase& tc, std::ostream* os) { *os << tc.name; }

// A single open row has no cells. Closed in both directions it is its own neighbour, so its first
// cell is 0, 1, 1, 0, with just two distinct corners, and is dropped; a single column collapses
// likewise. The largest grid has 1073676289 points, which still fits a signed 32-bit integer,
// though four vertices for each of its cells would not.
const FailCase kFailCases[] = {
    {"single_row_open", 1, 4, false, false, Grid(1, 4), u"Invalid mesh"},
    {"single_row_closed_both", 1, 4, true, true, Grid(1, 4), u"Invalid mesh"},
    {"single_column_closed_both", 4, 1, true, true, Grid(4, 1), u"Invalid mesh"},
    {"every_cell_dropped", 2, 2, true, true, std::vector<Point3>(4, Point3{1, 2, 3}),
     u"Invalid mesh"},
    {"coordinate_beyond_single_precision",
     2,
     2,
     false,
     false,
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, -1e300}},
     u"Invalid mesh"},
    {"fewer_vertices_than_the_grid", 3, 4, false, false, Grid(1, 5),
     u"Polygon mesh has 5 vertices, expected 3 x 4 = 12"},
    {"no_vertices", 2, 2, false, false, {}, u"Polygon mesh has 0 vertices, expected 2 x 2 = 4"},
    // The sizes of a damaged file: the grid must not be reserved before the vertices are counted.
    {"largest_sizes_with_few_vertices", 32767, 32767, true, true, Grid(2, 2),
     u"Polygon mesh has 4 vertices, expected 32767 x 32767 = 1073676289"},
    {"more_vertices_than_the_grid", 2, 2, false, false, Grid(1, 5),
     u"Polygon mesh has more than 4 vertices, expected 2 x 2 = 4"},
};

class PolygonFailure : public ::testing::TestWithParam<FailCase> {};

// Covers failures found while counting vertices as well as those found once the faces are built;
// both must leave the caller's mesh as it was.
TEST_P(PolygonFailure, FailsWithTheReasonAndLeavesTheOutput) {
  const FailCase& fc = GetParam();
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId id = builder.addPolygonMesh(fc.m, fc.n, fc.closedM, fc.closedN, fc.vertices);
  const auto db = builder.finish();
  const long live = cadrt::liveObjectCount();
  ON_Mesh mesh;
  mesh.SetVertex(0, ON_3dPoint(9, 9, 9));
  EXPECT_EQ(ConvertPolygonMesh(vt::OpenAs<OdDbPolygonMesh>(id), mesh), 0);
  EXPECT_EQ(LastErrorText, fc.error);
  EXPECT_EQ(vt::VerticesOf(mesh), (std::vector<Corner>{C(9, 9, 9)}));
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

INSTANTIATE_TEST_SUITE_P(Table, PolygonFailure, ::testing::ValuesIn(kFailCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A polygon mesh whose sizes are given, over the vertices of a real one (or any other ids).
struct Fabricated {
  std::unique_ptr<cadrt::Database> db;
  vt::FakeIterator iterator;
  vt::FakePolygonMesh polygon;

  Fabricated(int m, int n, std::vector<Point3> vertices) {
    cadrt::testing::DrawingBuilder builder;
    // The real mesh is there just to supply vertex ids and is 2 x 2 whatever was asked for. The
    // sizes under test go to the fake alone.
    const OdDbObjectId id = builder.addPolygonMesh(2, 2, false, false, vertices);
    db = builder.finish();
    iterator.ids = db->subEntityIds(id);
    polygon.m = m;
    polygon.n = n;
    polygon.iterator = &iterator;
  }
  // The smart pointer lives only for this call, so a caller can expect a reference count of zero
  // right afterwards.
  int Convert(ON_Mesh& mesh) { return ConvertPolygonMesh(OdDbPolygonMeshPtr(&polygon), mesh); }
};

// Both sizes have to be tested on their own: -1 x -1 has the product 1, which a check of the
// product alone would accept.
TEST(ConvertPolygonMesh, SizesThatAreNotPositiveFailBeforeReading) {
  for (const auto& [m, n] :
       {std::pair{0, 2}, std::pair{2, 0}, std::pair{-2, 2}, std::pair{-1, -1}}) {
    Fabricated f(m, n, Grid(2, 2));
    ON_Mesh mesh;
    EXPECT_EQ(f.Convert(mesh), 0);
    CString expected;
    // Built from the same m and n, so the message is checked with its signs and the order of the
    // two sizes.
    expected.Format(u"Polygon mesh has a grid of %d x %d vertices, expected positive sizes", m, n);
    EXPECT_EQ(LastErrorText, expected);
    EXPECT_EQ(f.polygon.refs, 0);
  }
}

TEST(ConvertPolygonMesh, SurplusVertexIsNeitherOpenedNorStored) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId id = builder.addPolygonMesh(2, 2, false, false, Grid(1, 5));
  const auto db = builder.finish();
  // A trap on the fifth vertex: opening it would put this text into LastErrorText in place of the
  // message about the count.
  db->setOpenFault(db->subEntityIds(id)[4], OdError(OdString(u"vertex 5 was opened")));
  ON_Mesh mesh;
  EXPECT_EQ(ConvertPolygonMesh(vt::OpenAs<OdDbPolygonMesh>(id), mesh), 0);
  EXPECT_EQ(LastErrorText, u"Polygon mesh has more than 4 vertices, expected 2 x 2 = 4");
}

// Ids are not checked by the drawing alone: an entry can open well and still be of the wrong
// class, and then the host's cast error is what gets reported.
TEST(ConvertPolygonMesh, EntryThatIsNoPolygonMeshVertexFails) {
  Fabricated f(2, 2, Grid(2, 2));
  cadrt::testing::DrawingBuilder other;
  const OdDbObjectId face = other.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  // Kept in a variable because the foreign face must still exist when the converter opens it.
  const auto otherDb = other.finish();
  // The third entry, so two proper vertices have been read before the conversion fails.
  f.iterator.ids[2] = face;
  // Both drawings exist by now, so their objects are part of the baseline.
  const long live = cadrt::liveObjectCount();
  ON_Mesh mesh;
  EXPECT_EQ(f.Convert(mesh), 0);
  EXPECT_EQ(LastErrorText, u"object of class AcDbFace is not an instance of AcDbPolygonMeshVertex");
  EXPECT_EQ(f.polygon.refs, 0);
  EXPECT_EQ(f.iterator.refs, 0);
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

// A vertex that cannot be opened fails the conversion with the reason.
TEST(ConvertPolygonMesh, VerticesThatCannotBeOpenedFail) {
  struct Case {
    const char* name;
    size_t vertex;              // 0-based among the sub-entities
    const char16_t* hostError;  // thrown when the vertex is opened; null: it opens as no object
    const char16_t* error;
  };
  // As the message counts from 1, index 1 is reported as vertex 2. Index 3 is the last vertex of
  // the grid, so a fault there must still undo the whole conversion.
  const Case cases[] = {
      {"a vertex that opens as no object", 1, nullptr,
       u"Polygon mesh vertex 2 could not be opened"},
      {"a host error opening a vertex", 3, u"vertex storage is damaged",
       u"vertex storage is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cadrt::testing::DrawingBuilder builder;
    const OdDbObjectId id = builder.addPolygonMesh(2, 2, false, false, Grid(2, 2));
    const auto db = builder.finish();
    const OdDbObjectId vertex = db->subEntityIds(id)[c.vertex];
    if (c.hostError != nullptr) {
      db->setOpenFault(vertex, OdError(OdString(c.hostError)));
    } else {
      db->setOpensAsNull(vertex);
    }
    const long live = cadrt::liveObjectCount();
    ON_Mesh mesh;
    EXPECT_EQ(ConvertPolygonMesh(vt::OpenAs<OdDbPolygonMesh>(id), mesh), 0);
    EXPECT_EQ(LastErrorText, c.error);
    EXPECT_EQ(cadrt::liveObjectCount(), live);
  }
}

// The grid and its vertices are in order, so the exception can come only from the iterator,
// partway through the vertices.
TEST(ConvertPolygonMesh, OtherExceptionsPassWithEverythingReleased) {
  Fabricated f(2, 2, Grid(2, 2));
  f.iterator.faultAt = 2;
  f.iterator.fault = [] { throw std::runtime_error("power cut"); };
  const long live = cadrt::liveObjectCount();
  ON_Mesh mesh;
  // It must arrive with its type unchanged and not as result 0.
  EXPECT_THROW(f.Convert(mesh), std::runtime_error);
  EXPECT_EQ(f.polygon.refs, 0);
  EXPECT_EQ(f.iterator.refs, 0);
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

}  // namespace
