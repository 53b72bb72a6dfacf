// ON_Mesh::IsValid: each condition that makes a mesh invalid, with the text it logs.
#include "nurbs/on_mesh.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

struct ValidCase {
  const char* name;
  int vertex_count;
  // Only the first face_count rows are used; the others are zero-filled.
  int faces[2][4];
  int face_count;
  float bad_coordinate;  // written to vertex 1's y when not 0
  const char* log;       // nullptr: valid
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const ValidCase kCases[] = {
    {"triangle", 3, {{0, 1, 2, 2}}, 1, 0, nullptr},
    {"quad and triangle", 4, {{0, 1, 2, 3}, {3, 2, 1, 1}}, 2, 0, nullptr},
    {"no face", 3, {}, 0, 0, "mesh has no faces\n"},
    {"fewer than three vertices", 2, {{0, 1, 1, 1}}, 1, 0, "mesh has 2 vertices, fewer than 3\n"},
    {"index out of range",
     3,
     {{0, 1, 2, 2}, {0, 1, 3, 3}},
     2,
     0,
     "face 1 (0, 1, 3, 3): vertex index out of range\n"},
    {"negative index",
     3,
     {{0, -1, 2, 2}},
     1,
     0,
     "face 0 (0, -1, 2, 2): vertex index out of range\n"},
    {"repeated index in a triangle",
     3,
     {{0, 0, 2, 2}},
     1,
     0,
     "face 0 (0, 0, 2, 2): repeated vertex index\n"},
    {"repeated index in a quad",
     4,
     {{0, 1, 2, 0}},
     1,
     0,
     "face 0 (0, 1, 2, 0): repeated vertex index\n"},
    {"NaN coordinate",
     3,
     {{0, 1, 2, 2}},
     1,
     kNaN,
     "vertex 1 (1, nan, 0): coordinate is not finite\n"},
    {"infinite coordinate",
     3,
     {{0, 1, 2, 2}},
     1,
     -kInf,
     "vertex 1 (1, -inf, 0): coordinate is not finite\n"},
};

TEST(IsValid, Conditions) {
  for (const ValidCase& c : kCases) {
    ON_Mesh mesh;
    // Bit 0 of i gives x and the remaining bits give y, so up to four vertices land on the corners
    // of a unit square: vertex 3 is at (1, 1, 0).
    for (int i = 0; i < c.vertex_count; ++i) mesh.SetVertex(i, {double(i & 1), double(i >> 1), 0});
    for (int f = 0; f < c.face_count; ++f)
      mesh.SetQuad(f, c.faces[f][0], c.faces[f][1], c.faces[f][2], c.faces[f][3]);
    // NaN compares unequal to 0, so the NaN case passes this test too.
    if (c.bad_coordinate != 0) mesh.m_V[1].y = c.bad_coordinate;
    ON_TextLog log;
    EXPECT_EQ(mesh.IsValid(&log), c.log == nullptr) << c.name;
    // The answer must not depend on whether a log is passed.
    EXPECT_EQ(mesh.IsValid(), c.log == nullptr) << c.name;
    // The whole text is compared, so one message is expected even where several conditions fail.
    // The two-vertex case also has a face with a repeated index, but only the vertex count is
    // reported.
    EXPECT_EQ(log.Text(), c.log ? c.log : "") << c.name;
  }
}

TEST(IsValid, QuadWithCoincidentLastCornersIsValid) {
  ON_Mesh mesh;
  mesh.SetVertex(0, {0, 0, 0});
  mesh.SetVertex(1, {1, 0, 0});
  mesh.SetVertex(2, {1, 1, 0});
  mesh.SetVertex(3, {1, 1, 0});
  mesh.SetQuad(0, 0, 1, 2, 3);
  // Corners 2 and 3 have different indices at one position, and only a repeated index makes a face
  // invalid.
  EXPECT_TRUE(mesh.IsValid());
  EXPECT_TRUE(mesh.Topology().IsValid());
}

TEST(MeshFace, IsValid) {
  // The argument is the vertex count, so every index must be below it: {0, 1, 2, 3} passes with 4
  // and fails with 3. The only repeat allowed is the fourth corner equal to the third; equal
  // opposite corners fail.
  EXPECT_TRUE((ON_MeshFace{{0, 1, 2, 2}}).IsValid(3));
  EXPECT_TRUE((ON_MeshFace{{0, 1, 2, 3}}).IsValid(4));
  EXPECT_FALSE((ON_MeshFace{{0, 1, 2, 3}}).IsValid(3));
  EXPECT_FALSE((ON_MeshFace{{0, 1, 2, 1}}).IsValid(4));
  EXPECT_FALSE((ON_MeshFace{{2, 1, 2, 3}}).IsValid(4));
  EXPECT_TRUE((ON_MeshFace{{0, 1, 2, 2}}).IsTriangle());
  EXPECT_TRUE((ON_MeshFace{{0, 1, 2, 3}}).IsQuad());
}

}  // namespace
