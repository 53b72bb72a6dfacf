// Picking and window selection: each entity's primitives projected to pixels and tested against
// the box, model space cut into runs of entities that threads take in turn.
#include "cadhost/view/picking.h"

#include "platform/threads/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace cadview {
namespace {

using glm::dvec2;
using glm::dvec3;

// Answers pick and window queries by projecting model-space primitives to viewport pixels and
// testing them in two dimensions against a box. pickEntity and selectInBox build one Projector,
// split the entity numbers into runs with forRuns, and let the walker feed each entity into a
// BoxSink local to that run. The sink must be reset before each walk and asked for its answer
// after it. Threads share the projector and the walker for reading and write to separate places: a
// Best per thread slot when picking, a byte per entity when selecting. Results are gathered after
// the threads are joined.
struct Screen {
  dvec2 p;
  double depth = 0;    // window depth, 0 near to 1 far
  bool valid = false;  // in front of the eye
};

// The matrix is built once from the camera and then only read, so one Projector can serve several
// threads at once.
class Projector {
 public:
  explicit Projector(const PickCamera& camera)
      : m_clip(
            projectionOf(camera.view, camera.viewport.aspect(), camera.depthBox, {0, 0, 0}).clip()),
        m_width(camera.viewport.width),
        m_height(camera.viewport.height) {}

  Screen operator()(const dvec3& p) const {
    const glm::dvec4 c = m_clip * glm::dvec4(p, 1);
    Screen s;
    // Written as a negated comparison so that a NaN w is refused too. Points at or behind the eye
    // would divide by zero or come out mirrored.
    if (!(c.w > 1e-12)) return s;
    const double x = c.x / c.w, y = c.y / c.w;
    // Y is flipped because clip space points up and pixels count down. In a 1024 x 768 viewport, x
    // = 0.5 and y = 0.5 give pixel (768, 192).
    s.p = {(x + 1) / 2 * m_width, (1 - y) / 2 * m_height};
    s.depth = (c.z / c.w + 1) / 2;
    s.valid = std::isfinite(s.p.x) && std::isfinite(s.p.y);
    return s;
  }

 private:
  glm::dmat4 m_clip;
  double m_width, m_height;
};

struct Box {
  double x0, y0, x1, y1;
  bool contains(const dvec2& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

Box normalise(const ScreenBox& b) {
  // The tests need x0 <= x1 and y0 <= y1. A drag from (300, 200) to (100, 50) becomes 100, 50,
  // 300, 200.
  return {std::min(b.x0, b.x1), std::min(b.y0, b.y1), std::max(b.x0, b.x1), std::max(b.y0, b.y1)};
}

// Liang-Barsky: whether segment a-b meets the box.
bool segmentTouches(const Box& box, const dvec2& a, const dvec2& b) {
  // [t0, t1] is the part of the segment still inside the sides tested so far. For a box from 0 to
  // 10 and a segment from (-5, 5) to (5, 5), the left side raises t0 to 0.5, the right side gives
  // 1.5 and leaves t1 at 1, so they meet.
  double t0 = 0, t1 = 1;
  const dvec2 d = b - a;
  const double p[4] = {-d.x, d.x, -d.y, d.y};
  const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is either wholly outside it or not limited by it,
    // and dividing would fail. With a equal to b all four sides come here, which makes this a
    // point-in-box test.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

double cross2(const dvec2& a, const dvec2& b) { return a.x * b.y - a.y * b.x; }

bool triangleContains(const dvec2& a, const dvec2& b, const dvec2& c, const dvec2& p) {
  const double d1 = cross2(b - a, p - a), d2 = cross2(c - b, p - b), d3 = cross2(a - c, p - c);
  // Mixed signs mean the point is outside. Either winding is accepted, and a zero, a point on an
  // edge, counts as inside.
  const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

bool triangleTouches(const Box& box, const dvec2& a, const dvec2& b, const dvec2& c) {
  if (segmentTouches(box, a, b) || segmentTouches(box, b, c) || segmentTouches(box, c, a))
    return true;
  // No edge meets the box here, so all its corners lie on the same side of the triangle and
  // testing one is enough.
  return triangleContains(a, b, c, {box.x0, box.y0});  // the box wholly inside the triangle
}

double distanceToSegment(const dvec2& p, const dvec2& a, const dvec2& b) {
  const dvec2 d = b - a;
  const double len2 = glm::dot(d, d);
  // Clamping keeps the nearest point on the segment. A segment of zero length is measured from its
  // end a.
  const double t = len2 > 0 ? std::clamp(glm::dot(p - a, d) / len2, 0.0, 1.0) : 0;
  return glm::length(p - (a + d * t));
}

// Lines and points are drawn over the faces they lie on (the faces are pushed back): picked so too.
constexpr double kOverFaces = 1e-6;

// Tests one entity's primitives against the box, as one of three tests asks.
class BoxSink final : public PrimitiveSink {
 public:
  enum class Mode { Window, Crossing, Pick };
  BoxSink(const Projector& project, const Box& box, Mode mode, dvec2 centre)
      : m_project(project), m_box(box), m_mode(mode), m_centre(centre) {}

  void reset() {
    m_any = false;
    // Starts true and can only be lowered by a primitive, which is why selected() also asks for
    // m_any: an entity without primitives must not count as inside a window.
    m_allInside = true;
    m_touches = false;
    m_distance = HUGE_VAL;
    m_depth = HUGE_VAL;
  }
  bool selected() const { return m_mode == Mode::Window ? m_any && m_allInside : m_touches; }
  double distance() const { return m_distance; }
  double depth() const { return m_depth; }

  void triangle(const dvec3& a, const dvec3& b, const dvec3& c, Style) override {
    if (done()) return;
    const Screen sa = m_project(a), sb = m_project(b), sc = m_project(c);
    m_any = true;
    // A primitive with a corner that cannot be projected rules the entity out of a window, and
    // adds nothing to a crossing or a pick.
    if (!sa.valid || !sb.valid || !sc.valid) {
      m_allInside = false;
      return;
    }
    if (m_mode == Mode::Window) {
      m_allInside =
          m_allInside && m_box.contains(sa.p) && m_box.contains(sb.p) && m_box.contains(sc.p);
      return;
    }
    if (!triangleTouches(m_box, sa.p, sb.p, sc.p)) return;
    m_touches = true;
    if (m_mode != Mode::Pick) return;
    if (triangleContains(sa.p, sb.p, sc.p, m_centre)) {
      // Depth under the centre, by the screen-space barycentric weights.
      const double area = cross2(sb.p - sa.p, sc.p - sa.p);
      double depth = std::min({sa.depth, sb.depth, sc.depth});
      if (area != 0) {
        // Signed areas over a signed area, so the winding cancels out. Depth after the perspective
        // divide is linear across the screen, so these weights need no perspective correction.
        const double wa = cross2(sb.p - m_centre, sc.p - m_centre) / area;
        const double wb = cross2(sc.p - m_centre, sa.p - m_centre) / area;
        depth = wa * sa.depth + wb * sb.depth + (1 - wa - wb) * sc.depth;
      }
      note(0, depth);
    } else {
      note(std::min({distanceToSegment(m_centre, sa.p, sb.p),
                     distanceToSegment(m_centre, sb.p, sc.p),
                     distanceToSegment(m_centre, sc.p, sa.p)}),
           std::min({sa.depth, sb.depth, sc.depth}));
    }
  }
  void segment(const dvec3& a, const dvec3& b, Style) override {
    if (done()) return;
    const Screen sa = m_project(a), sb = m_project(b);
    m_any = true;
    if (!sa.valid || !sb.valid) {
      m_allInside = false;
      return;
    }
    if (m_mode == Mode::Window) {
      m_allInside = m_allInside && m_box.contains(sa.p) && m_box.contains(sb.p);
      return;
    }
    if (!segmentTouches(m_box, sa.p, sb.p)) return;
    m_touches = true;
    // The nearer end stands for the whole segment's depth, less the small bias that lets a line
    // win over a face in the same place.
    if (m_mode == Mode::Pick)
      note(distanceToSegment(m_centre, sa.p, sb.p), std::min(sa.depth, sb.depth) - kOverFaces);
  }
  void point(const dvec3& p, Style) override {
    if (done()) return;
    const Screen s = m_project(p);
    m_any = true;
    if (!s.valid) {
      m_allInside = false;
      return;
    }
    const bool inside = m_box.contains(s.p);
    if (m_mode == Mode::Window) {
      m_allInside = m_allInside && inside;
      return;
    }
    if (!inside) return;
    m_touches = true;
    if (m_mode == Mode::Pick) note(glm::length(s.p - m_centre), s.depth - kOverFaces);
  }

 private:
  // Once the answer is known the rest of the entity changes nothing.
  bool done() const {
    // Pick does not stop early, since a later primitive may be nearer.
    return m_mode == Mode::Window ? !m_allInside : (m_mode == Mode::Crossing && m_touches);
  }
  void note(double distance, double depth) {
    // Distances within half a pixel count as equal and depth decides. After a face at distance 0
    // and depth 0.5, a line at distance 0.3 and depth 0.499 takes over, while one at distance 0.8
    // does not. Keeping the smaller distance stops the tolerance from creeping outwards with each
    // replacement.
    if (distance < m_distance - 0.5 || (distance <= m_distance + 0.5 && depth < m_depth)) {
      m_distance = std::min(distance, m_distance);
      m_depth = depth;
    }
  }

  const Projector& m_project;
  Box m_box;
  Mode m_mode;
  dvec2 m_centre;
  bool m_any = false, m_allInside = true, m_touches = false;
  double m_distance = HUGE_VAL, m_depth = HUGE_VAL;
};

int threadsFor(int jobs, uint32_t entities) {
  // The process's count (--jobs, VANTRIL_JOBS), as every other parallel part takes it.
  if (jobs <= 0) jobs = GetWorkerThreadCount();
  // Small drawings are quicker on the caller's thread than with threads started for them.
  if (entities < 20000) return 1;
  return jobs;
}

// Runs work(first, end, slot) over runs of entities on `threads` threads (the caller's included).
template <class Work>
void forRuns(uint32_t entities, int threads, Work work) {
  constexpr uint32_t kRun = 4096;
  std::atomic<uint32_t> next{0};
  auto worker = [&](int slot) {
    for (;;) {
      // Each fetch_add claims a run no other thread gets. With 20000 entities the fifth run starts
      // at 16384 and is cut short at 20000.
      const uint32_t first = next.fetch_add(kRun);
      if (first >= entities) return;
      work(first, std::min(entities, first + kRun), slot);
    }
  };
  std::vector<std::thread> pool;
  // The caller works as slot 0, so slots stay below the thread count and can index a vector of
  // that size.
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  worker(0);
  // The workers hold references to locals of this function and its caller, so they must end before
  // it returns.
  for (std::thread& t : pool) t.join();
}

}  // namespace

// A point off the sides of the viewport still gives a pixel, with coordinates outside its width
// and height.
std::optional<glm::dvec2> projectToPixel(const PickCamera& camera, const glm::dvec3& point) {
  const Screen s = Projector(camera)(point);
  if (!s.valid) return std::nullopt;
  return s.p;
}

std::optional<uint32_t> pickEntity(const DrawingWalker& walker, const PickCamera& camera, double x,
                                   double y, double halfBox, int jobs) {
  const Projector project(camera);
  const Box box{x - halfBox, y - halfBox, x + halfBox, y + halfBox};
  const uint32_t entities = walker.entityCount();
  const int threads = threadsFor(jobs, entities);
  struct Best {
    std::optional<uint32_t> entity;
    double distance = HUGE_VAL, depth = HUGE_VAL;
  };
  // One entry per slot, so the threads need no lock. The loop after forRuns applies the same
  // comparison between the slots' winners.
  std::vector<Best> best(threads);
  forRuns(entities, threads, [&](uint32_t first, uint32_t end, int slot) {
    BoxSink sink(project, box, BoxSink::Mode::Pick, {x, y});
    Best& b = best[slot];
    for (uint32_t e = first; e < end; ++e) {
      if (!walker.inModelSpace(e)) continue;
      sink.reset();
      walker.walk(e, sink);
      if (!sink.selected()) continue;
      const bool closer = sink.distance() < b.distance - 0.5;
      const bool asClose = sink.distance() <= b.distance + 0.5;
      // Of equals the one in front; of equals in depth too, the first in drawing order.
      if (closer || (asClose && (sink.depth() < b.depth ||
                                 (sink.depth() == b.depth && (!b.entity || e < *b.entity))))) {
        b = {e, std::min(sink.distance(), b.distance), sink.depth()};
      }
    }
  });
  Best result;
  for (const Best& b : best) {
    if (!b.entity) continue;
    const bool closer = b.distance < result.distance - 0.5;
    const bool asClose = b.distance <= result.distance + 0.5;
    if (!result.entity || closer ||
        (asClose &&
         (b.depth < result.depth || (b.depth == result.depth && *b.entity < *result.entity))))
      result = {b.entity, std::min(b.distance, result.distance), b.depth};
  }
  return result.entity;
}

std::vector<uint32_t> selectInBox(const DrawingWalker& walker, const PickCamera& camera,
                                  const ScreenBox& screenBox, bool crossing, int jobs) {
  const Projector project(camera);
  const Box box = normalise(screenBox);
  const uint32_t entities = walker.entityCount();
  const int threads = threadsFor(jobs, entities);
  // Bytes rather than vector<bool>, whose packed bits would make threads writing neighbouring
  // entities race.
  std::vector<uint8_t> hit(entities, 0);
  forRuns(entities, threads, [&](uint32_t first, uint32_t end, int) {
    BoxSink sink(project, box, crossing ? BoxSink::Mode::Crossing : BoxSink::Mode::Window,
                 {box.x0, box.y0});
    for (uint32_t e = first; e < end; ++e) {
      if (!walker.inModelSpace(e)) continue;
      sink.reset();
      walker.walk(e, sink);
      hit[e] = sink.selected();
    }
  });
  std::vector<uint32_t> result;
  // Collecting in ascending order gives drawing order, whichever thread tested which run.
  for (uint32_t e = 0; e < entities; ++e)
    if (hit[e]) result.push_back(e);
  return result;
}

}  // namespace cadview
