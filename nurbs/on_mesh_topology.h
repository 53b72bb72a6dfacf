// ON_MeshTopology: which mesh vertices share a position, and the edges and faces between them.
#pragma once

#include "nurbs/on_array.h"

class ON_Mesh;

// An edge between two topological vertices, with the faces that use it.
struct ON_MeshTopologyEdge {
  int m_topvi[2];     // topological vertices, m_topvi[0] <= m_topvi[1]
  int m_topf_count;   // faces that use the edge
  int m_topfi_first;  // their indices start here in ON_MeshTopology::m_tope_fi
};

// The edges of one face, side by side: side k runs from corner k to the next corner. A triangle
// has three sides; its m_topei[3] repeats m_topei[2].
struct ON_MeshTopologyFace {
  int m_topei[4];
};

// The topology of a one-face mesh needs room for one face.
template <>
struct ON_SimpleArrayInlineCapacity<ON_MeshTopologyFace> {
  static constexpr int value = 1;
};

// Built by ON_Mesh::Topology() from the mesh's current vertices and faces. Mesh vertices whose
// single-precision coordinates are equal form one topological vertex. Holds no heap memory for
// meshes of up to four vertices and one face.
class ON_MeshTopology {
 public:
  ON_MeshTopology() = default;
  // A copy refers to the same mesh; ON_Mesh never copies its topology.
  ON_MeshTopology(const ON_MeshTopology&) = default;
  ON_MeshTopology& operator=(const ON_MeshTopology&) = default;

  // True when the topology was built from a mesh with at least one face, every face index lies in
  // range, and the vertex, edge and face tables agree with each other and with the mesh. An
  // empty mesh has no valid topology.
  bool IsValid() const;

  // The mesh it describes, or nullptr before it was built.
  const ON_Mesh* Mesh() const { return m_mesh; }
  int TopVertexCount() const { return m_topv_count; }
  int TopEdgeCount() const { return m_tope.Count(); }
  int TopFaceCount() const { return m_topf.Count(); }

  // Forgets everything; the memory is freed.
  void Destroy();

  // Builds the tables for `mesh`. Returns false, leaving an invalid topology, when a face has an
  // index out of range or the mesh has no face. A mesh of one face and at most four vertices (the
  // one-face way of adding a face makes one per face) takes a short way with the same result as
  // CreateGeneral.
  bool Create(const ON_Mesh& mesh);
  // Create's way for any mesh; public so that the short way can be held against it.
  bool CreateGeneral(const ON_Mesh& mesh);

  ON_SimpleArray<int> m_topv_map;  // mesh vertex -> topological vertex
  ON_SimpleArray<ON_MeshTopologyEdge> m_tope;
  ON_SimpleArray<int> m_tope_fi;               // faces of each edge, see m_topfi_first
  ON_SimpleArray<ON_MeshTopologyFace> m_topf;  // one per mesh face

 private:
  // Create for a mesh of one face whose indices lie in range and at most four vertices.
  void CreateOneFace(const ON_Mesh& mesh);
  // Create's first step for every mesh: forget the old tables, check the faces' indices. False
  // when the mesh has no face or an index out of range.
  bool StartCreate(const ON_Mesh& mesh);

  const ON_Mesh* m_mesh = nullptr;
  int m_topv_count = 0;
  bool m_bValid = false;
};
