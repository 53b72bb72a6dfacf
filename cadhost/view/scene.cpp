// Building the scene: one walk over model space into flat arrays, then the coarse stand-in.
#include "cadhost/view/scene.h"

#include <algorithm>
#include <cmath>

namespace cadview {
namespace {

using glm::dvec3;

void pushStyle(std::vector<uint8_t>& to, Style style) {
  to.insert(to.end(), {style.colour.r, style.colour.g, style.colour.b, style.flags});
}

// Fills scene.full and scene.bounds from what a walk emits. The origin is copied on construction,
// so scene.origin must be final before a sink is made. Vertices are stored relative to it, while
// the bounds stay in drawing coordinates.
class SceneSink final : public PrimitiveSink {
 public:
  SceneSink(Scene& scene) : m_scene(scene), m_origin(scene.origin) {}

  void triangle(const dvec3& a, const dvec3& b, const dvec3& c, Style style) override {
    // A primitive with one bad coordinate is dropped whole, before anything is pushed, so vertices
    // and styles stay in step. A NaN as the first point would otherwise stick in the bounds,
    // because std::min and std::max would keep it.
    if (!finite(a) || !finite(b) || !finite(c)) return;
    push(m_scene.full.triangles, a), push(m_scene.full.triangles, b),
        push(m_scene.full.triangles, c);
    pushStyle(m_scene.full.triangleStyles, style);
    grow(a), grow(b), grow(c);
  }
  void segment(const dvec3& a, const dvec3& b, Style style) override {
    if (!finite(a) || !finite(b)) return;
    push(m_scene.full.segments, a), push(m_scene.full.segments, b);
    pushStyle(m_scene.full.segmentStyles, style);
    grow(a), grow(b);
  }
  void point(const dvec3& p, Style style) override {
    if (!finite(p)) return;
    push(m_scene.full.points, p);
    pushStyle(m_scene.full.pointStyles, style);
    grow(p);
  }

 private:
  static bool finite(const dvec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  }
  // The subtraction is done in double and only the difference narrowed: near 5,000,000 a float
  // steps by 0.5, so 5,000,000.123 would lose its fraction, but relative to an origin of 5,000,000
  // it is stored as about 0.123.
  void push(std::vector<float>& to, const dvec3& p) {
    to.insert(to.end(), {static_cast<float>(p.x - m_origin.x), static_cast<float>(p.y - m_origin.y),
                         static_cast<float>(p.z - m_origin.z)});
  }
  void grow(const dvec3& p) {
    if (!m_scene.bounds) {
      m_scene.bounds = cadrt::Extents{{p.x, p.y, p.z}, {p.x, p.y, p.z}};
      return;
    }
    cad::Point3& lo = m_scene.bounds->min;
    cad::Point3& hi = m_scene.bounds->max;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }

  Scene& m_scene;
  dvec3 m_origin;
};

// The coarse stand-in: space cut into cells, and in each cell that holds triangles one square
// through their area-weighted centre, facing their area-weighted normal, in the colour of the
// first of them. A surface of a million small faces becomes tens of thousands of squares that
// still read as that surface while it turns.
void coarsen(Scene& scene) {
  constexpr int kCells = 96;
  const cadrt::Extents& b = *scene.bounds;
  const glm::vec3 lo{float(b.min.x - scene.origin.x), float(b.min.y - scene.origin.y),
                     float(b.min.z - scene.origin.z)};
  const glm::vec3 hi{float(b.max.x - scene.origin.x), float(b.max.y - scene.origin.y),
                     float(b.max.z - scene.origin.z)};
  // Cells are cubes, sized so that the longest side of the box spans kCells; shorter sides use
  // fewer.
  const float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) / kCells;
  // Written as a negation so that a NaN size returns too. The coarse copy then stays empty.
  if (!(size > 0)) return;
  struct Cell {
    glm::vec3 centre{0};
    glm::vec3 normal{0};
    float area = 0;
    Style style;
  };
  // A dense table from grid position to index in cells, -1 while nothing has landed there; only
  // occupied positions get a Cell.
  std::vector<int32_t> cellOf(size_t(kCells) * kCells * kCells, -1);
  std::vector<Cell> cells;
  const std::vector<float>& t = scene.full.triangles;
  const size_t count = scene.full.triangleCount();
  for (size_t i = 0; i < count; ++i) {
    const glm::vec3 a{t[9 * i], t[9 * i + 1], t[9 * i + 2]};
    const glm::vec3 p{t[9 * i + 3], t[9 * i + 4], t[9 * i + 5]};
    const glm::vec3 q{t[9 * i + 6], t[9 * i + 7], t[9 * i + 8]};
    const glm::vec3 centroid = (a + p + q) / 3.0f;
    // The cross product's length is twice the triangle's area. The factor cancels in centre /
    // area, and only the direction of the summed normal is used.
    glm::vec3 n = glm::cross(p - a, q - a);
    const float area = glm::length(n);
    auto index = [&](float v, float from) {
      // A centroid on the upper face of the longest side gives 96, which the clamp brings back to
      // 95.
      return std::clamp(static_cast<int>((v - from) / size), 0, kCells - 1);
    };
    // Cell x=1, y=2, z=3 has key (3 * 96 + 2) * 96 + 1 = 27841.
    const size_t key =
        (size_t(index(centroid.z, lo.z)) * kCells + index(centroid.y, lo.y)) * kCells +
        index(centroid.x, lo.x);
    if (cellOf[key] < 0) {
      cellOf[key] = static_cast<int32_t>(cells.size());
      Cell cell;
      const uint8_t* first = &scene.full.triangleStyles[kStyleBytes * i];
      cell.style.colour = {first[0], first[1], first[2]};
      cell.style.flags = static_cast<uint8_t>(first[3] | style::kHiddenEdges);
      cells.push_back(cell);
    }
    Cell& cell = cells[cellOf[key]];
    // For a cell's first triangle the sum is still zero, so nothing flips and that triangle
    // decides which side the square faces.
    if (glm::dot(n, cell.normal) < 0) n = -n;  // faces wound either way still add up
    cell.normal += n;
    cell.centre += centroid * area;
    cell.area += area;
  }
  Geometry& g = scene.coarse;
  g.triangles.reserve(cells.size() * 18);
  for (const Cell& cell : cells) {
    // A cell holding only degenerate triangles has no area or direction; dividing and normalizing
    // would give NaN corners.
    if (!(cell.area > 0) || !(glm::length(cell.normal) > 0)) continue;
    const glm::vec3 n = glm::normalize(cell.normal);
    const glm::vec3 c = cell.centre / cell.area;
    // The helper must not be parallel to n, or the cross product would vanish: z serves unless n
    // is nearly along z, then x.
    const glm::vec3 helper = std::abs(n.z) < 0.9f ? glm::vec3{0, 0, 1} : glm::vec3{1, 0, 0};
    // Half a side is 0.6 of a cell, so squares are 1.2 cells wide and overlap their neighbours
    // when these lie in line.
    const glm::vec3 u = glm::normalize(glm::cross(helper, n)) * (size * 0.6f);
    const glm::vec3 v = glm::cross(n, u);
    const glm::vec3 corner[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
    for (const int k : {0, 1, 2, 0, 2, 3})
      g.triangles.insert(g.triangles.end(), {corner[k].x, corner[k].y, corner[k].z});
    // One style for each of the square's two triangles.
    for (int k = 0; k < 2; ++k) pushStyle(g.triangleStyles, cell.style);
  }
}

// Needs starts sorted by entity. An entity's range ends where the next listed one begins, or at
// total for the last. With starts {(2, 0), (5, 7)} and total 10, entity 2 gets first 0, count 7;
// entity 5 gets first 7, count 3; entity 3 is not listed and gets an empty range.
Range rangeIn(const std::vector<std::pair<uint32_t, uint32_t>>& starts, size_t total,
              uint32_t entity) {
  auto it = std::lower_bound(starts.begin(), starts.end(), std::make_pair(entity, 0u));
  if (it == starts.end() || it->first != entity) return {};
  const uint32_t end = it + 1 == starts.end() ? static_cast<uint32_t>(total) : (it + 1)->second;
  return {it->second, end - it->second};
}

}  // namespace

// Counts capacity rather than size, since that is the memory actually held.
size_t Geometry::bytes() const {
  return triangles.capacity() * sizeof(float) + triangleStyles.capacity() +
         segments.capacity() * sizeof(float) + segmentStyles.capacity() +
         points.capacity() * sizeof(float) + pointStyles.capacity();
}

// Assigning a fresh object lets go of the arrays' memory, which clearing each vector would keep.
void Geometry::clear() { *this = Geometry{}; }

Range Scene::trianglesOf(uint32_t entity) const {
  if (entity + 1 >= firstTriangle.size()) return {};
  return {firstTriangle[entity], firstTriangle[entity + 1] - firstTriangle[entity]};
}
Range Scene::segmentsOf(uint32_t entity) const {
  return rangeIn(segmentStarts, segmentTotal, entity);
}
Range Scene::pointsOf(uint32_t entity) const { return rangeIn(pointStarts, pointTotal, entity); }

size_t Scene::bytes() const {
  return full.bytes() + coarse.bytes() + firstTriangle.capacity() * sizeof(uint32_t) +
         (segmentStarts.capacity() + pointStarts.capacity()) * sizeof(segmentStarts[0]);
}

// A diagonal of 8000 gives a tolerance of 2. Without extents, or with a zero or non-finite
// diagonal, it falls back to 1e-3.
double defaultChordTolerance(const cadrt::Database& db) {
  const auto e = db.extents();
  if (!e) return 1e-3;
  const double diagonal = std::hypot(e->max.x - e->min.x, e->max.y - e->min.y, e->max.z - e->min.z);
  return diagonal > 0 && std::isfinite(diagonal) ? diagonal / 4000 : 1e-3;
}

Scene buildScene(const DrawingWalker& walker, size_t coarseAbove) {
  Scene scene;
  if (const auto e = walker.database().extents())
    scene.origin = {(e->min.x + e->max.x) / 2, (e->min.y + e->max.y) / 2,
                    (e->min.z + e->max.z) / 2};
  // The sum is non-finite as soon as one coordinate is, so one test covers all three.
  if (!std::isfinite(scene.origin.x + scene.origin.y + scene.origin.z)) scene.origin = {0, 0, 0};
  scene.entityCount = walker.entityCount();
  scene.firstTriangle.resize(size_t(scene.entityCount) + 1);
  SceneSink sink(scene);
  for (uint32_t e = 0; e < scene.entityCount; ++e) {
    scene.firstTriangle[e] = static_cast<uint32_t>(scene.full.triangleCount());
    const size_t segments = scene.full.segmentCount(), points = scene.full.pointCount();
    walker.walk(e, sink);
    // Only entities that added something are listed, and the rising loop keeps the list sorted for
    // rangeIn.
    if (scene.full.segmentCount() > segments)
      scene.segmentStarts.emplace_back(e, static_cast<uint32_t>(segments));
    if (scene.full.pointCount() > points)
      scene.pointStarts.emplace_back(e, static_cast<uint32_t>(points));
  }
  // The closing entry gives the last entity an end, so trianglesOf can subtract neighbours.
  scene.firstTriangle[scene.entityCount] = static_cast<uint32_t>(scene.full.triangleCount());
  // Kept apart from the arrays so that segmentsOf and pointsOf still work once the geometry is
  // cleared.
  scene.triangleTotal = scene.full.triangleCount();
  scene.segmentTotal = scene.full.segmentCount();
  scene.pointTotal = scene.full.pointCount();
  if (scene.bounds && scene.triangleTotal > coarseAbove) coarsen(scene);
  return scene;
}

}  // namespace cadview
