// ConvertPolyFaceMesh: face records with signed, zero, repeated and out-of-range references,
// shared and unused vertices, counts that disagree with the entries, host errors.
#include "convert/convert_polyface.h"

#include "convert/last_error_text.h"
#include "tests/convert/test_support.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using cadrt::testing::faceRecord;
using cadrt::testing::PolyFaceEntry;
using cadrt::testing::vertex;
using vt::C;
using vt::Corner;
using vt::FaceCorners;

// References in a face record count from 1 by position in the entry list, not by these names: with
// v1, v2, v2twin, v3 the reference 3 means v2twin.
const PolyFaceEntry v1 = vertex(0, 0, 0), v2 = vertex(1, 0, 0), v3 = vertex(1, 1, 0),
                    v4 = vertex(0, 1, 0), v5 = vertex(2, 2, 2);
// The same places as the mesh stores them, narrowed to float, for exact comparison with its
// vertices.
const Corner k1 = C(0, 0, 0), k2 = C(1, 0, 0), k3 = C(1, 1, 0), k4 = C(0, 1, 0), k5 = C(2, 2, 2);
// Distinct host vertices at the place of v2 and v3 in single precision.
const PolyFaceEntry v2twin = vertex(1 + 1e-12, 0, 0), v3twin = vertex(1, 1 + 1e-12, 0);

// One list of entries and the exact mesh expected from it. Vertex order matters, because the
// indices refer to positions in the cleaned list.
struct PolyFaceCase {
  const char* name;
  std::vector<PolyFaceEntry> entries;
  std::vector<Corner> vertices;             // after clean-up, in order
  std::vector<std::array<int, 4>> indices;  // after clean-up
};
void PrintTo(const PolyFaceCase& tc, std::ostream* os) { *os << tc.name; }

// References become 0-based indices, then unused vertices go and the indices close up: 1, 3, 5, 4
// is 0, 2, 4, 3 at first, and without v2 it is 0, 1, 3, 2. A zero or unusable reference takes its
// corner away, which leaves a triangle of a quad and nothing of a triangle. The sign is ignored,
// but -32768 has the magnitude 32768, far beyond four vertices, so it counts as unusable. Corners
// are compared by place in single precision, yet vertices at one place are not merged, as the last
// case shows.
const PolyFaceCase kCases[] = {
    {"triangle_record", {v1, v2, v3, faceRecord(1, 2, 3, 0)}, {k1, k2, k3}, {{0, 1, 2, 2}}},
    {"negative_reference_changes_nothing",
     {v1, v2, v3, v4, faceRecord(1, -2, 3, 4)},
     {k1, k2, k3, k4},
     {{0, 1, 2, 3}}},
    {"all_negative_references",
     {v1, v2, v3, v4, faceRecord(-1, -2, -3, -4)},
     {k1, k2, k3, k4},
     {{0, 1, 2, 3}}},
    {"faces_share_vertices",
     {v1, v2, v3, v4, faceRecord(1, 2, 3), faceRecord(1, 3, 4)},
     {k1, k2, k3, k4},
     {{0, 1, 2, 2}, {0, 2, 3, 3}}},
    {"unused_vertex_removed_and_later_ones_move_down",
     {v1, v2, v3, v4, v5, faceRecord(1, 3, 5, 4)},
     {k1, k3, k4, k5},
     {{0, 1, 3, 2}}},
    {"quad_with_zero_in_second_place",
     {v1, v2, v3, v4, faceRecord(1, 0, 3, 4)},
     {k1, k3, k4},
     {{0, 1, 2, 2}}},
    {"triangle_with_zero_removed",
     {v1, v2, v3, v4, faceRecord(1, 2, 3), faceRecord(0, 2, 3)},
     {k1, k2, k3},
     {{0, 1, 2, 2}}},
    {"quad_repeating_neighbours",
     {v1, v2, v3, faceRecord(1, 2, 2, 3)},
     {k1, k2, k3},
     {{0, 1, 2, 2}}},
    {"quad_first_and_fourth_equal",
     {v1, v2, v3, faceRecord(1, 2, 3, 1)},
     {k1, k2, k3},
     {{1, 2, 0, 0}}},
    {"quad_repeats_opposite_removed",
     {v1, v2, v3, v4, faceRecord(1, 2, 3), faceRecord(1, 2, 1, 3)},
     {k1, k2, k3},
     {{0, 1, 2, 2}}},
    {"reference_beyond_count_like_zero",
     {v1, v2, v3, v4, faceRecord(1, 9, 3, 4)},
     {k1, k3, k4},
     {{0, 1, 2, 2}}},
    {"reference_beyond_count_in_fourth_place",
     {v1, v2, v3, v4, faceRecord(1, 2, 3, 7)},
     {k1, k2, k3},
     {{0, 1, 2, 2}}},
    {"largest_negative_reference",
     {v1, v2, v3, v4, faceRecord(1, 2, 3, -32768)},
     {k1, k2, k3},
     {{0, 1, 2, 2}}},
    {"twin_vertices_as_neighbours_are_one_corner",
     {v1, v2, v2twin, v3, faceRecord(1, 2, 3, 4)},
     {k1, k2, k3},
     {{0, 1, 2, 2}}},
    {"twin_vertices_as_third_and_fourth_stay_a_quad",
     {v1, v2, v3, v3twin, faceRecord(1, 2, 3, 4)},
     {k1, k2, k3, k3},
     {{0, 1, 2, 3}}},
};

class PolyFace : public ::testing::TestWithParam<PolyFaceCase> {};

TEST_P(PolyFace, GivesTheCleanedMesh) {
  const PolyFaceCase& pc = GetParam();
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId id = builder.addPolyFaceMesh(pc.entries);
  const auto db = builder.finish();
  // Taken once the drawing is complete, as the baseline for objects that the conversion opens and
  // must release.
  const long live = cadrt::liveObjectCount();
  ON_Mesh mesh;
  // A leftover vertex that must be gone after a success. The failure test below starts from the
  // same one and expects it to survive.
  mesh.SetVertex(0, ON_3dPoint(9, 9, 9));
  // Stops here on failure and prints the converter's reason, since the comparisons below would add
  // only noise.
  ASSERT_EQ(ConvertPolyFaceMesh(vt::OpenAs<OdDbPolyFaceMesh>(id), mesh), 1)
      << LastErrorText.ToUtf8();
  EXPECT_EQ(vt::VerticesOf(mesh), pc.vertices);
  // Compared as indices, not as corner positions, so that the vertices shared between faces are
  // checked as well.
  EXPECT_EQ(vt::IndicesOf(mesh), pc.indices);
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

INSTANTIATE_TEST_SUITE_P(Table, PolyFace, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct FailCase {
  const char* name;
  std::vector<PolyFaceEntry> entries;
  // Compared with LastErrorText in full, so a change of wording in the converter or the host needs
  // a change here.
  const char16_t* error;
};
void PrintTo(const FailCase& tc, std::ostream* os) { *os << tc.name; }

// Records that give no face are not errors in themselves; the conversion fails when nothing is
// left. The record 1, 2, 2 has two distinct corners, and 0, 1, 2 has two usable ones, so neither
// makes a triangle and the mesh ends up empty.
const FailCase kFailCases[] = {
    {"no_face_records", {v1, v2, v3}, u"Invalid mesh"},
    {"every_face_vanishes",
     {v1, v2, v3, faceRecord(1, 2, 2), faceRecord(0, 1, 2)},
     u"Invalid mesh"},
    {"faces_use_fewer_than_three_vertices", {v1, v2, v3, faceRecord(1, 2, 1, 2)}, u"Invalid mesh"},
    // Beyond single precision the coordinate narrows to infinity: no valid mesh.
    {"coordinate_beyond_single_precision",
     {v1, v2, vertex(1e300, 1, 0), faceRecord(1, 2, 3)},
     u"Invalid mesh"},
    // Counted as vertices: the first three entries, so the face record at position 2 is read as a
    // vertex.
    {"face_record_where_a_vertex_is_counted",
     {v1, v2, faceRecord(1, 2, 3), v3},
     u"object of class AcDbFaceRecord is not an instance of AcDbPolyFaceMeshVertex"},
};

class PolyFaceFailure : public ::testing::TestWithParam<FailCase> {};

// A failed conversion must not disturb the caller's mesh: neither a partial result nor a cleared
// one is acceptable.
TEST_P(PolyFaceFailure, FailsWithTheReasonAndLeavesTheOutput) {
  const FailCase& fc = GetParam();
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId id = builder.addPolyFaceMesh(fc.entries);
  const auto db = builder.finish();
  const long live = cadrt::liveObjectCount();
  ON_Mesh mesh;
  mesh.SetVertex(0, ON_3dPoint(9, 9, 9));
  EXPECT_EQ(ConvertPolyFaceMesh(vt::OpenAs<OdDbPolyFaceMesh>(id), mesh), 0);
  EXPECT_EQ(LastErrorText, fc.error);
  // The vertex set before the call is still the only one.
  EXPECT_EQ(vt::VerticesOf(mesh), (std::vector<Corner>{C(9, 9, 9)}));
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

INSTANTIATE_TEST_SUITE_P(Table, PolyFaceFailure, ::testing::ValuesIn(kFailCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A polyface whose counts are not those of its entries, over the entries of a real one.
struct Miscounted {
  // Owns the entries behind the iterator's ids, so it has to live as long as the conversion may
  // open them.
  std::unique_ptr<cadrt::Database> db;
  vt::FakeIterator iterator;
  vt::FakePolyFaceMesh polyface;

  Miscounted(std::vector<PolyFaceEntry> entries, int vertices, int faces) {
    cadrt::testing::DrawingBuilder builder;
    const OdDbObjectId id = builder.addPolyFaceMesh(entries);
    db = builder.finish();
    // Vertices first, then face records, in the order in which they were given to the builder.
    iterator.ids = db->subEntityIds(id);
    // These are the counts the converter is told. They replace the true ones and leave the entries
    // as they are.
    polyface.vertices = vertices;
    polyface.faces = faces;
    polyface.iterator = &iterator;
  }
};

// Counts that disagree with the entries fail at the first entry of the wrong class, and every
// reference taken is released.
TEST(ConvertPolyFaceMesh, MiscountsFailWithEverythingReleased) {
  // Each case runs over the same four entries, three vertices and one face record, and varies just
  // the two counts.
  struct Case {
    const char* name;
    int vertices, faces;
    const char16_t* error;
  };
  // The vertex count decides how each entry is read. With 2, the third vertex is taken for a face
  // record; with 5, the face record in fourth place is taken for a vertex. With -3 no vertices are
  // expected, so the very first entry is already read as a face record.
  const Case cases[] = {
      {"vertex count smaller than the vertex entries", 2, 1,
       u"object of class AcDbPolyFaceMeshVertex is not an instance of AcDbFaceRecord"},
      {"vertex count larger: fails at the first face record", 5, 1,
       u"object of class AcDbFaceRecord is not an instance of AcDbPolyFaceMeshVertex"},
      {"negative counts reserve nothing", -3, -1,
       u"object of class AcDbPolyFaceMeshVertex is not an instance of AcDbFaceRecord"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Miscounted m({v1, v2, v3, faceRecord(1, 2, 3)}, c.vertices, c.faces);
    // Measured after the fixture is built, since its database holds objects of its own.
    const long live = cadrt::liveObjectCount();
    ON_Mesh mesh;
    EXPECT_EQ(ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr(&m.polyface), mesh), 0);
    EXPECT_EQ(LastErrorText, c.error);
    // The polyface, its iterator and the opened entries are counted separately, so a leak shows
    // which of them was kept.
    EXPECT_EQ(m.polyface.refs, 0);
    EXPECT_EQ(m.iterator.refs, 0);
    EXPECT_EQ(cadrt::liveObjectCount(), live);
  }
}

// An entry that cannot be opened fails the conversion with the reason.
TEST(ConvertPolyFaceMesh, EntriesThatCannotBeOpenedFail) {
  // Two ways for an entry to fail: opening it yields a null pointer, for which the converter words
  // its own message, or the host throws and its text is passed on.
  struct Case {
    const char* name;
    size_t entry;               // 0-based among the sub-entities
    const char16_t* hostError;  // thrown when the entry is opened; null: it opens as no object
    const char16_t* error;
  };
  // The converter's message counts entries from 1, so index 1 is reported as entry 2. Index 3 is
  // the face record behind the three vertices.
  const Case cases[] = {
      {"a vertex that opens as no object", 1, nullptr,
       u"Polyface mesh entry 2 could not be opened"},
      {"a host error opening a face record", 3, u"record #3 is damaged", u"record #3 is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cadrt::testing::DrawingBuilder builder;
    const OdDbObjectId id = builder.addPolyFaceMesh({v1, v2, v3, faceRecord(1, 2, 3)});
    const auto db = builder.finish();
    // Looked up by position, so the fault hits one entry and those before it open normally.
    const OdDbObjectId entry = db->subEntityIds(id)[c.entry];
    if (c.hostError != nullptr) {
      db->setOpenFault(entry, OdError(OdString(c.hostError)));
    } else {
      db->setOpensAsNull(entry);
    }
    const long live = cadrt::liveObjectCount();
    ON_Mesh mesh;
    EXPECT_EQ(ConvertPolyFaceMesh(vt::OpenAs<OdDbPolyFaceMesh>(id), mesh), 0);
    EXPECT_EQ(LastErrorText, c.error);
    // The mesh was empty before the call and has gained nothing from the vertices read ahead of
    // the fault.
    EXPECT_EQ(mesh.VertexCount(), 0);
    EXPECT_EQ(cadrt::liveObjectCount(), live);
  }
}

// The counts are right this time, so the fault from the iterator is the one thing that can end the
// conversion.
TEST(ConvertPolyFaceMesh, OtherExceptionsPassWithEverythingReleased) {
  Miscounted m({v1, v2, v3, faceRecord(1, 2, 3)}, 3, 1);
  m.iterator.faultAt = 3;  // after the face record was opened
  // Not an OdError, so the converter must let it through instead of returning 0.
  m.iterator.fault = [] { throw std::runtime_error("out of paper"); };
  const long live = cadrt::liveObjectCount();
  ON_Mesh mesh;
  EXPECT_THROW(ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr(&m.polyface), mesh), std::runtime_error);
  EXPECT_EQ(m.polyface.refs, 0);
  EXPECT_EQ(m.iterator.refs, 0);
  EXPECT_EQ(cadrt::liveObjectCount(), live);
}

// The iterator itself can throw, not just the opening of an entry, and an OdError from there is
// reported in the same way.
TEST(ConvertPolyFaceMesh, HostErrorWhileAdvancingFails) {
  Miscounted m({v1, v2, v3, faceRecord(1, 2, 3)}, 3, 1);
  m.iterator.faultAt = 1;
  m.iterator.fault = [] { throw OdError(eWasErased); };
  ON_Mesh mesh;
  EXPECT_EQ(ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr(&m.polyface), mesh), 0);
  // The expected text comes from the host's own table, so this test does not depend on its
  // wording.
  EXPECT_EQ(LastErrorText, odResultDescription(eWasErased).c_str());
  EXPECT_EQ(m.iterator.refs, 0);
}

}  // namespace
