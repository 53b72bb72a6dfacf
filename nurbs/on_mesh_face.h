// ON_MeshFace: one mesh face as four vertex indices; a triangle repeats its third index.
#pragma once

#include "nurbs/on_array.h"

struct ON_MeshFace {
  int vi[4];

  // A triangle stores its third index again in the fourth place.
  bool IsTriangle() const { return vi[2] == vi[3]; }
  bool IsQuad() const { return vi[2] != vi[3]; }
  // Every index lies in 0..vertex_count-1 and the corners are distinct indices (three for a
  // triangle, four for a quad).
  bool IsValid(int vertex_count) const;
};

// A small mesh holds one face (one per 3D face of a drawing); larger ones live on the heap.
template <>
struct ON_SimpleArrayInlineCapacity<ON_MeshFace> {
  static constexpr int value = 1;
};
