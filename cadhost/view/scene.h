// What the renderer draws of a drawing: the walk's primitives in flat arrays of floats relative to
// a local origin (so that survey coordinates keep their precision), four bytes of style each, and
// for every entity where its primitives lie (for highlighting a selection). A coarse copy of the
// triangles stands in while the view moves.
#pragma once

#include "cadhost/view/drawing_walk.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace cadview {

constexpr size_t kStyleBytes = 4;

struct Geometry {
  std::vector<float> triangles;         // 9 floats a triangle
  std::vector<uint8_t> triangleStyles;  // red, green, blue, flags: kStyleBytes a triangle
  std::vector<float> segments;          // 6 floats a segment
  std::vector<uint8_t> segmentStyles;
  std::vector<float> points;  // 3 floats a point
  std::vector<uint8_t> pointStyles;

  size_t triangleCount() const { return triangles.size() / 9; }
  size_t segmentCount() const { return segments.size() / 6; }
  size_t pointCount() const { return points.size() / 3; }
  size_t bytes() const;
  void clear();
};

struct Range {
  uint32_t first = 0, count = 0;
};

struct Scene {
  glm::dvec3 origin{0, 0, 0};
  // The box around everything drawn (block contents included); nullopt when nothing is.
  std::optional<cadrt::Extents> bounds;
  Geometry full;
  Geometry coarse;  // empty when the full geometry is small enough to draw while moving
  uint32_t entityCount = 0;
  // firstTriangle[e] .. firstTriangle[e + 1]: entity e's triangles (entityCount + 1 entries).
  std::vector<uint32_t> firstTriangle;
  // (entity, first) for the entities that have segments or points, in entity order.
  std::vector<std::pair<uint32_t, uint32_t>> segmentStarts, pointStarts;
  size_t triangleTotal = 0, segmentTotal = 0, pointTotal = 0;

  Range trianglesOf(uint32_t entity) const;
  Range segmentsOf(uint32_t entity) const;
  Range pointsOf(uint32_t entity) const;
  // Bytes the scene holds (its geometry arrays and ranges).
  size_t bytes() const;
};

// The tolerance of curves that looks smooth on a screen showing the whole drawing.
double defaultChordTolerance(const cadrt::Database& db);

// Walks model space. The coarse copy is made when there are more than coarseAbove triangles.
Scene buildScene(const DrawingWalker& walker, size_t coarseAbove = 200000);

}  // namespace cadview
