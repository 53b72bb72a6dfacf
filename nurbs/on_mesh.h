// ON_Mesh: the openNURBS polygon mesh of single-precision vertices and triangle or quad faces.
#pragma once

#include "nurbs/on_array.h"
#include "nurbs/on_geometry.h"
#include "nurbs/on_mesh_face.h"
#include "nurbs/on_mesh_topology.h"
#include "nurbs/on_point.h"
#include "nurbs/on_textlog.h"
#include "nurbs/on_xform.h"

#include <memory>
#include <utility>

// Vertices m_V, faces m_F (each four indices into m_V), and optional per-vertex normals m_N and
// texture coordinates m_T (either empty or one per vertex).
//
// The member functions that change vertices or faces drop the cached topology themselves; code
// that writes m_V or m_F directly calls DestroyTopology() afterwards, as with openNURBS.
class ON_Mesh : public ON_Geometry {
 public:
  // User-provided, so that a value-initialised mesh (an ON_ClassArray's new element) is not first
  // zero-filled: every member initialises itself, and what an array keeps in its unused inline
  // room does not matter.
  ON_Mesh() noexcept {}
  // Reserves room for the given numbers of faces and vertices, and for one normal and one texture
  // coordinate per vertex when asked. The arrays stay empty.
  ON_Mesh(int initial_face_array_capacity, int initial_vertex_array_capacity,
          bool has_vertex_normals, bool has_texture_coordinates) {
    m_F.Reserve(initial_face_array_capacity);
    m_V.Reserve(initial_vertex_array_capacity);
    if (has_vertex_normals) m_N.Reserve(initial_vertex_array_capacity);
    if (has_texture_coordinates) m_T.Reserve(initial_vertex_array_capacity);
  }
  ON_Mesh(const ON_Mesh& other);
  ON_Mesh(ON_Mesh&& other) noexcept;
  ON_Mesh& operator=(const ON_Mesh& other);
  ON_Mesh& operator=(ON_Mesh&& other) noexcept;
  ~ON_Mesh() override { DestroyTopology(); }

  int VertexCount() const { return m_V.Count(); }
  int FaceCount() const { return m_F.Count(); }
  bool HasVertexNormals() const { return m_N.Count() > 0 && m_N.Count() == m_V.Count(); }
  bool HasTextureCoordinates() const { return m_T.Count() > 0 && m_T.Count() == m_V.Count(); }

  // Stores vertex `vertex_index`, each coordinate rounded to the nearest float. An index equal to
  // the vertex count appends, a smaller one overwrites; any other index fails and changes nothing.
  bool SetVertex(int vertex_index, const ON_3dPoint& point);
  // Stores face `face_index` as the triangle a, b, c (kept as a, b, c, c), with the same index
  // rule as SetVertex. The vertex indices are stored as given, unchecked.
  bool SetTriangle(int face_index, int a, int b, int c);
  // Stores face `face_index` as the quadrilateral a, b, c, d; same rules as SetTriangle.
  bool SetQuad(int face_index, int a, int b, int c, int d);

  // Adds `other`'s vertices behind this mesh's vertices and its faces with their indices shifted
  // by this mesh's former vertex count; nothing is merged. An index of `other` outside its own
  // vertex range becomes -1 (it stays invalid). Normals and texture coordinates are kept only
  // when both meshes have them (or this mesh had no vertices). `other` may be this mesh.
  bool Append(const ON_Mesh& other);

  // CullDegenerateFaces(), CullUnusedVertices(), then trims the arrays to their counts.
  bool Compact();

  // Repairs or removes faces whose corners are not distinct or not valid. Corners count as the
  // same when they have the same index or equal single-precision coordinates; a corner is invalid
  // when its index is negative or not below the vertex count.
  // - A triangle (third index == fourth) with an invalid corner or two same corners is removed.
  // - A quad with one invalid corner becomes the triangle of its other three corners, in order.
  // - A quad whose one repeat is a pair of neighbours drops the first corner of that pair (the
  //   fourth corner counts as next to the first, and then the first corner is dropped), except that
  //   a third corner at the place of the fourth keeps the quad as it is.
  // - A quad whose repeated corners are opposite, or with fewer than three distinct valid corners,
  //   is removed.
  // Returns the number of faces repaired or removed.
  int CullDegenerateFaces();

  // Removes the vertices that no face uses, keeping the order of the rest, and renumbers the faces'
  // valid indices. A face index outside the vertex range is left as it is (it stays invalid, for
  // CullDegenerateFaces to deal with). Returns the number of vertices removed.
  int CullUnusedVertices();

  // False for a mesh without faces, with fewer than three vertices, with a face index out of range,
  // with a face that repeats an index, with a non-finite coordinate, or with normals or texture
  // coordinates whose count differs from the vertex count. The first reason found is printed to
  // `text_log` when one is given.
  bool IsValid(ON_TextLog* text_log = nullptr) const;

  // The topology of the current vertices and faces, built on first use and kept until the mesh
  // changes. The reference stays valid as long as the mesh. Like every const member that fills a
  // cache, not to be called on one mesh from two threads at once.
  const ON_MeshTopology& Topology() const;

  void DestroyTopology() {
    if (m_top) ReleaseTopology();
  }
  // This subset keeps no face partition and no bounding box cache; the calls exist for callers
  // that drop cached data the openNURBS way.
  void DestroyPartition() {}
  // Drops every cached derived datum (the topology).
  void DestroyRuntimeCache(bool bDelete = true) { DestroyTopology(); }
  void InvalidateBoundingBoxes() {}

  // Transforms the vertices (computed in double precision, rounded to the nearest float) and the
  // normals (linear part, re-unitised).
  bool Transform(const ON_Xform& xform) override;

  ON_SimpleArray<ON_3fPoint> m_V;
  ON_SimpleArray<ON_MeshFace> m_F;
  ON_SimpleArray<ON_3fVector> m_N;
  ON_SimpleArray<ON_2fPoint> m_T;

 private:
  // Hands the topology block back for reuse (see on_mesh.cpp).
  void ReleaseTopology();

  // Built on demand and held apart: a mesh list holds one mesh per entity of a drawing, and room
  // for the tables inside every mesh would more than double its size. The block is recycled per
  // thread (see on_mesh.cpp), so the one-face path still allocates nothing.
  mutable std::unique_ptr<ON_MeshTopology> m_top;
};

// Copies, moves and the storing calls are inline: the converters and the one-face way of adding a
// face make them for every vertex or face of a drawing.
// The topology is never copied or moved: it refers to its own mesh and is rebuilt on demand.
inline ON_Mesh::ON_Mesh(const ON_Mesh& other)
    : ON_Geometry(other), m_V(other.m_V), m_F(other.m_F), m_N(other.m_N), m_T(other.m_T) {}

inline ON_Mesh::ON_Mesh(ON_Mesh&& other) noexcept
    : ON_Geometry(other),
      m_V(std::move(other.m_V)),
      m_F(std::move(other.m_F)),
      m_N(std::move(other.m_N)),
      m_T(std::move(other.m_T)) {
  other.DestroyTopology();
}

inline ON_Mesh& ON_Mesh::operator=(const ON_Mesh& other) {
  if (this != &other) {
    ON_Geometry::operator=(other);
    m_V = other.m_V;
    m_F = other.m_F;
    m_N = other.m_N;
    m_T = other.m_T;
    DestroyTopology();
  }
  return *this;
}

inline ON_Mesh& ON_Mesh::operator=(ON_Mesh&& other) noexcept {
  if (this != &other) {
    ON_Geometry::operator=(other);
    m_V = std::move(other.m_V);
    m_F = std::move(other.m_F);
    m_N = std::move(other.m_N);
    m_T = std::move(other.m_T);
    DestroyTopology();
    other.DestroyTopology();
  }
  return *this;
}

namespace on_detail {

// The openNURBS index rule: an index equal to the count appends, a smaller one overwrites.
template <class T>
bool StoreAt(ON_SimpleArray<T>& array, int index, const T& value) {
  if (index < 0 || index > array.Count()) return false;
  if (index == array.Count())
    array.Append(value);
  else
    array[index] = value;
  return true;
}

}  // namespace on_detail

inline bool ON_Mesh::SetVertex(int vertex_index, const ON_3dPoint& point) {
  if (!on_detail::StoreAt(m_V, vertex_index, ON_3fPoint(point))) return false;
  DestroyTopology();
  return true;
}

inline bool ON_Mesh::SetTriangle(int face_index, int a, int b, int c) {
  return SetQuad(face_index, a, b, c, c);
}

inline bool ON_Mesh::SetQuad(int face_index, int a, int b, int c, int d) {
  if (!on_detail::StoreAt(m_F, face_index, ON_MeshFace{{a, b, c, d}})) return false;
  DestroyTopology();
  return true;
}
