// The benchmark drawings load in the reader in every encoding with the counts the generator
// reports; the lower bounds read and write what they claim.
#include "bench/gen/drawing_generator.h"

#include "bench/floor/lower_bounds.h"
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/dxf/ignoring_sink.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <cstdio>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace cad::bench {
namespace {

// Counts what the reader hands over, the way the host's database would keep it.
class CountingSink : public IgnoringSink {
 public:
  // `others` takes every entity that is not one of the four mesh kinds, including a polyline that
  // is neither a polyface nor a polygon mesh, so each entity raises exactly one of these five.
  int64_t faces = 0, solids = 0, polyfaces = 0, polygons = 0, others = 0;
  int64_t vertices = 0, faceRecords = 0, hiddenEdges = 0;
  std::string version;
  std::string warnings;
  void setTextVariable(std::string_view name, std::u16string_view value) override {
    // Each UTF-16 unit is narrowed to one char, which keeps plain ASCII values such as AC1032
    // intact.
    if (name == "$ACADVER") version.assign(value.begin(), value.end());
  }
  void addEntity(const EntityCommon&, const EntityData& entity) override {
    if (std::holds_alternative<Face>(entity)) {
      ++faces;
    } else if (std::holds_alternative<Solid>(entity)) {
      ++solids;
    } else if (const auto* p = std::get_if<Polyline>(&entity)) {
      if (p->kind == PolylineKind::PolyFaceMesh)
        ++polyfaces;
      else if (p->kind == PolylineKind::PolygonMesh)
        ++polygons;
      else
        ++others;
      for (const PolylineVertex& v : p->vertices) {
        // An exact comparison, not a bit test: a vertex with 128 and a further bit set, such as
        // 192, counts as a position and not as a face record.
        if (v.flags == 128) {
          ++faceRecords;
          // A negative reference marks the edge as hidden, so references 1, -2, 3 add one; a
          // reference of 0 adds nothing.
          for (int r : v.refs) hiddenEdges += r < 0;
        } else {
          ++vertices;
        }
      }
    } else {
      ++others;
    }
  }
  void addWarning(std::string_view message) override { warnings += std::string(message) + "\n"; }
};

// `name` in this run's own temporary folder.
std::string tempPath(const std::string& name) {
  // Made on the first call and shared by all later ones, so tests in one run must use different
  // file names.
  static const testsupport::TempDir scratch("bench_tools");
  return scratch / name;
}

// `name` becomes both the test's suffix and its file name, so it must be unique and hold only
// letters, digits and underscores, as GoogleTest requires.
struct EncodingCase {
  const char* name;
  DxfVersion version;
  bool binary;
  const char* acadver;
};
const EncodingCase kEncodings[] = {
    {"ascii_current", DxfVersion::Current, false, "AC1032"},
    {"binary_current", DxfVersion::Current, true, "AC1032"},
    {"ascii_r12", DxfVersion::R12, false, "AC1009"},
    {"binary_r12", DxfVersion::R12, true, "AC1009"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

// Writes a drawing, reads it back and compares three ways: the sink against the generator's
// report, the report's sums against each other, and both against fixed numbers, which catch a
// mistake that writer and reader share.
TEST_P(Encodings, MixedDrawingLoadsWithTheReportedCounts) {
  DrawingSpec spec;
  spec.faces = 1234;  // not a multiple of a grid: every kind ends in a partial mesh
  spec.faceShare = spec.solidShare = spec.polyfaceShare = spec.polygonShare = 1;
  spec.others = 61;
  // At most 7 x 7 = 49 faces fit a grid, so a share of 308 gives six full grids and a rest of 14.
  spec.meshCells = 7;
  spec.version = GetParam().version;
  spec.binary = GetParam().binary;
  const std::string path = tempPath(std::string(GetParam().name) + ".dxf");
  const DrawingCounts counts = writeDrawing(path, spec);

  CountingSink sink;
  const std::optional<ReadError> error = readDxfFile(path, sink);
  // Stops the test here, since the counts of a half-read drawing would only add misleading
  // failures.
  ASSERT_FALSE(error) << error->message();
  EXPECT_EQ(sink.warnings, "");
  EXPECT_EQ(sink.version, GetParam().acadver);
  EXPECT_EQ(sink.faces, counts.faces3d);
  EXPECT_EQ(sink.solids, counts.solids);
  EXPECT_EQ(sink.polyfaces, counts.polyfaces);
  EXPECT_EQ(sink.polygons, counts.polygons);
  EXPECT_EQ(sink.others, 61);
  EXPECT_GT(sink.hiddenEdges, 0);  // polyface inner edges are written hidden, as PFACE does
  // The 61 other entities count neither as meshes here nor as faces in the next sum.
  EXPECT_EQ(counts.meshes, counts.faces3d + counts.solids + counts.polyfaces + counts.polygons);
  EXPECT_EQ(counts.triangles + counts.quads, 1234);
  // 1234 faces in four equal shares, the rounding's rest to the first: 310, 308, 308, 308.
  EXPECT_EQ(counts.faces3d, 310);
  EXPECT_EQ(counts.solids, 308);
  EXPECT_EQ(sink.faceRecords, 308);  // a polyface face is one face record
  EXPECT_EQ(counts.bytes, testsupport::readFile(path).size());
  EXPECT_NE(scanPairs(path), 0.0);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(All, Encodings, ::testing::ValuesIn(kEncodings),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DrawingGenerator, SameSpecGivesTheSameBytesAndTheSeedOnlyTheCoordinates) {
  DrawingSpec spec;
  spec.faces = 50;
  spec.faceShare = spec.polygonShare = 1;
  const std::string a = tempPath("a.dxf"), b = tempPath("b.dxf"), c = tempPath("c.dxf");
  const DrawingCounts ca = writeDrawing(a, spec);
  writeDrawing(b, spec);
  spec.seed = 2;
  const DrawingCounts cc = writeDrawing(c, spec);
  EXPECT_EQ(testsupport::readFile(a), testsupport::readFile(b));
  EXPECT_NE(testsupport::readFile(a), testsupport::readFile(c));
  // The text before the first space is left out of the comparison; the rest must agree although
  // the coordinates differ. Without a space, substr would throw.
  EXPECT_EQ(formatCounts(ca).substr(formatCounts(ca).find(' ')),
            formatCounts(cc).substr(formatCounts(cc).find(' ')));
  for (const std::string& p : {a, b, c}) std::remove(p.c_str());
}

// Flat faces share no vertices: 1000 triangles x 3 + 2000 quads x 4 = 11000, and each face is a
// mesh of its own. Only the counts matter, so the drawing goes to /dev/null.
TEST(DrawingGenerator, FlatFacesAreAThirdTriangles) {
  DrawingSpec spec;
  spec.faces = 3000;
  const DrawingCounts counts = writeDrawing("/dev/null", spec);
  EXPECT_EQ(formatCounts(counts).substr(formatCounts(counts).find(' ') + 1),
            "faces3d=3000 solids=0 polyfaces=0 polygons=0 others=0 meshes=3000 vertices=11000 "
            "triangles=1000 quads=2000");
}

TEST(DrawingGenerator, PolygonMeshVerticesAreCountedAsTheExportWritesThem) {
  // 2 full 3 x 3 grids and a strip of 2: quads are built one by one, four vertices each.
  DrawingSpec spec;
  spec.faces = 20;
  spec.faceShare = 0;
  spec.polygonShare = 1;
  spec.meshCells = 3;
  const DrawingCounts counts = writeDrawing("/dev/null", spec);
  EXPECT_EQ(counts.polygons, 3);
  EXPECT_EQ(counts.quads, 20);
  // 20 quads x 4 corners; with shared grid vertices it would be 38, as for the polyfaces below.
  EXPECT_EQ(counts.vertices, 80);
  // Polyfaces share their grid's vertices: (3 + 1)^2 twice and (1 + 1) x (2 + 1) once.
  spec.polygonShare = 0;
  // The polygon share goes back to 0 first, or the 20 faces would be split between the two kinds.
  spec.polyfaceShare = 1;
  const DrawingCounts shared = writeDrawing("/dev/null", spec);
  EXPECT_EQ(shared.polyfaces, 3);
  EXPECT_EQ(shared.vertices, 16 + 16 + 6);
}

// Each bad spec differs from the defaults in one field, so the message can only come from that
// field.
TEST(DrawingGenerator, UnusableSpecsAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    DrawingSpec spec;
    const char* problem;
  };
  DrawingSpec negative;
  negative.faces = -1;
  DrawingSpec noShare;
  noShare.faceShare = 0;
  DrawingSpec bigCells;
  // One past the limit: a full grid of 180 cells has 181 x 181 = 32761 vertices, which fits a
  // signed 16-bit count, while 181 cells would need 182 x 182 = 33124.
  bigCells.meshCells = 181;
  DrawingSpec fine;
  const Case cases[] = {
      {"negative faces", negative, "the face count -1 is negative"},
      {"no kind", noShare, "the mix gives every kind a share of 0"},
      {"cells beyond 16 bits", bigCells, "mesh cells 181 outside 1..180"},
      {"defaults", fine, ""},
  };
  // An empty problem means that the spec is accepted.
  for (const Case& c : cases) EXPECT_EQ(checkDrawingSpec(c.spec), c.problem) << c.name;
  const std::string path = tempPath("refused.dxf");
  EXPECT_THROW(writeDrawing(path, negative), std::runtime_error);
  EXPECT_TRUE(testsupport::readFile(path).empty()) << "nothing is written for a refused spec";
}

TEST(FormatObj, WritesExactlyTheGivenShape) {
  const std::string path = tempPath("floor.obj");
  ObjShape shape;
  shape.meshes = 3;
  shape.vertices = 11;
  shape.triangles = 2;
  shape.quads = 5;
  const uint64_t bytes = formatObj(path, shape);
  const std::string text = testsupport::readFile(path);
  EXPECT_EQ(bytes, text.size());
  std::istringstream lines(text);
  int objects = 0, vertices = 0, triangles = 0, quads = 0;
  for (std::string line; std::getline(lines, line);) {
    // Splits on white space, so `n` is the number of words after the keyword.
    std::istringstream words(line);
    std::string kind, word;
    words >> kind;
    int n = 0;
    while (words >> word) ++n;
    if (kind == "o") ++objects;
    // A vertex line counts only with exactly three coordinates, so a malformed one shows up as a
    // total below 11.
    if (kind == "v") vertices += n == 3;
    // The conditional picks the counter and the right side adds 0 or 1: three corners raise
    // `triangles`, four raise `quads`, and any other number raises neither.
    if (kind == "f") (n == 3 ? triangles : quads) += n == 3 || n == 4;
  }
  EXPECT_EQ(objects, 3);
  EXPECT_EQ(vertices, 11);
  EXPECT_EQ(triangles, 2);
  EXPECT_EQ(quads, 5);
  std::remove(path.c_str());
}

TEST(ScanPairs, MissingFileIsAnError) {
  // tempPath only forms the name and creates no file, and no other test writes this one.
  EXPECT_THROW(scanPairs(tempPath("missing.dxf")), std::runtime_error);
}

}  // namespace
}  // namespace cad::bench
