// The walk over model space. The one file of the view that reads the drawing's storage; each
// kind's numbers are read through the runtime's accessors of its stored layout.
#include "cadhost/view/drawing_walk.h"

#include "cadhost/product/exported_kinds.h"
#include "cadhost/runtime/stored_entities.h"
#include "cadhost/view/aci_colours.h"
#include "cadhost/view/text_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadview {
namespace {

using cadrt::Kind;
using cadrt::StoredCircle;
using cadrt::StoredEllipse;
using cadrt::StoredFace;
using cadrt::StoredLine;
using cadrt::StoredPointEntity;
using cadrt::StoredPoly;
using cadrt::StoredSolid;
using cadrt::StoredSubDMesh;
using cadrt::StoredText;
using glm::dvec3;

// Turns one model-space entity into segments, points and triangles on a sink. The constructor
// prepares the block table and the look of the layers, which the walks then read. walk starts a
// Context and calls walkEntity, which settles layer, visibility and colour and draws by kind,
// passing curves to walkCurve, text to walkText and references to walkReference. That last one
// calls walkEntity again for the block's entities with a changed copy of the Context, so
// placement, layer and block colour hold for one level of nesting.
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
// Deeper nesting than this is drawn no further (real drawings nest a few levels).
constexpr int kMaxDepth = 32;
// Text whose letters would be fewer than this many tolerances high is drawn as a line through
// each of its lines (as CAD programs draw text too small to read), not letter by letter.
constexpr double kLettersFrom = 3;

dvec3 toGlm(const cad::Point3& p) { return {p.x, p.y, p.z}; }
cad::Point3 toPoint(const dvec3& p) { return {p.x, p.y, p.z}; }

using cadproduct::isExportedKind;

// Takes the low 24 bits, red highest: 0xFF8000 gives 255, 128, 0.
Rgb rgbOf(int32_t trueColour) {
  return {static_cast<uint8_t>(trueColour >> 16), static_cast<uint8_t>(trueColour >> 8),
          static_cast<uint8_t>(trueColour)};
}

}  // namespace

// What a level of nesting passes down to its entities. At depth 0 identity is true and the
// placement is not used; only the first depth entries of blocks are meaningful.
struct DrawingWalker::Context {
  cadrt::Affine placement;
  bool identity = true;
  double scale = 1;                // the placement's largest stretch, for the curves' tolerance
  uint16_t layer = 0;              // the reference's layer, which entities on layer 0 take
  Rgb blockColour = aciColour(7);  // what BYBLOCK resolves to
  uint8_t topFlags = 0;            // the flags of the model-space entity being walked
  int depth = 0;
  uint32_t blocks[kMaxDepth] = {};  // the blocks being walked, outermost first

  dvec3 apply(const dvec3& p) const { return identity ? p : toGlm(placement.apply(toPoint(p))); }
};

// A tolerance that is zero, negative or NaN becomes 1e-3, since the segment count and the text
// size limit are both measured against it.
DrawingWalker::DrawingWalker(const cadrt::Database& db, double chordTolerance)
    : m_db(db),
      m_store(db.store()),
      m_blocks(cadrt::buildBlockTable(m_store)),
      m_tolerance(chordTolerance > 0 ? chordTolerance : 1e-3) {
  // One look per layer name, indexed by the layer number that entities carry. A name without a
  // layer record keeps the default look.
  m_layers.resize(m_store.layerNames.size());
  for (const cadrt::LayerInfo& info : m_store.layers) {
    auto it = m_store.layerIndex.find(info.name);
    if (it == m_store.layerIndex.end()) continue;
    LayerLook& look = m_layers[it->second];
    // A negative true colour means there is none, and the index is used instead without its sign.
    look.colour = info.trueColour >= 0 ? rgbOf(info.trueColour) : aciColour(std::abs(info.colour));
    // Frozen is kept apart from hidden because walkEntity drops a reference only when its layer is
    // frozen.
    look.frozen = info.frozen;
    look.hidden = info.off || info.frozen;
  }
  m_blockMesh = cadrt::findBlocksHoldingMeshes(m_store, m_blocks);
}

// Entry point for a single entity at depth 0. An index past the records or an entity outside model
// space draws nothing; what lies in a block is reached through a reference to it.
void DrawingWalker::walk(uint32_t entity, PrimitiveSink& sink) const {
  if (entity >= m_store.records.size() || !m_store.inModelSpace(entity)) return;
  const cadrt::EntityRecord& r = m_store.records[entity];
  Context context;
  context.layer = r.layer;
  if (isExportedKind(r.kind)) context.topFlags = style::kExported;
  // The flags are assigned, not added, so kMarked replaces kExported when both would apply.
  // Whatever stands here at the end is passed on to everything nested below.
  if (r.kind == Kind::SubDMesh) context.topFlags = style::kMarked;
  if (cadrt::isReference(r.kind)) {
    const auto block = m_blocks.find(m_store.inserts[r.data].blockName);
    if (block && blockHoldsMesh(*block)) context.topFlags = style::kMarked;
  }
  walkEntity(entity, context, sink);
}

// Finds how many chords keep a curve within the tolerance. With a tolerance of 0.01 and a scaled
// radius of 1 the step is 2 acos(0.99), about 0.283, so a full circle gets 23 segments. The result
// lies between 1 and 4096.
int DrawingWalker::segmentsFor(double radius, double sweep, const Context& context) const {
  const double r = std::abs(radius) * context.scale;
  if (!(r > 0) || !std::isfinite(r)) return 1;
  // The chord of angle a strays r (1 - cos(a / 2)) from the arc.
  const double ratio = std::min(1.0, m_tolerance / r);
  const double step = 2 * std::acos(1 - ratio);
  // The floor of 1e-4 keeps a step that rounds to zero out of the division.
  const double n = std::ceil(std::abs(sweep) / std::max(step, 1e-4));
  // At least eight segments for a full turn, however coarse the tolerance is against the radius.
  const double atLeast = std::ceil(std::abs(sweep) / (2 * kPi) * 8);
  // The clamp works on doubles, before the cast, so a huge count cannot overflow the int.
  return static_cast<int>(std::clamp(std::max(n, atLeast), 1.0, 4096.0));
}

// Samples centre + xAxis cos t + yAxis sin t at evenly spaced t and joins neighbouring points. The
// axes may differ in length, so circles, arcs, bulges and ellipses all pass through here; a
// negative sweep runs the other way round. The longer axis sets the number of segments.
void DrawingWalker::walkCurve(const dvec3& centre, const dvec3& xAxis, const dvec3& yAxis,
                              double start, double sweep, const Context& context, Style style,
                              PrimitiveSink& sink) const {
  const double radius = std::max(glm::length(xAxis), glm::length(yAxis));
  const int n = segmentsFor(radius, sweep, context);
  auto at = [&](double t) {
    return context.apply(centre + xAxis * std::cos(t) + yAxis * std::sin(t));
  };
  dvec3 previous = at(start);
  for (int i = 1; i <= n; ++i) {
    // Each t is worked out from the start, not added up, so rounding does not build up along the
    // curve.
    const dvec3 next = at(start + sweep * i / n);
    sink.segment(previous, next, style);
    previous = next;
  }
}

// Expects a valid index, as walk and the block ranges supply; it is not checked here. Kinds that
// fail their own checks return without drawing, so one bad entity does not stop the walk.
void DrawingWalker::walkEntity(uint32_t entity, const Context& context, PrimitiveSink& sink) const {
  const cadrt::DrawingStore& s = m_store;
  const cadrt::EntityRecord& r = s.records[entity];
  // Entities on layer 0 inside a block take the reference's layer, for visibility and colour.
  const uint16_t layer = context.depth > 0 && r.layer == 0 ? context.layer : r.layer;
  const LayerLook look = layer < m_layers.size() ? m_layers[layer] : LayerLook{};
  if (cadrt::isReference(r.kind)) {
    // A reference on a layer that is off still shows the parts of its block that lie on other
    // layers; frozen hides all of it.
    if (look.frozen) return;
  } else if (look.hidden) {
    return;
  }
  // A true colour goes before the colour index, which stays for programs that show no other.
  const int32_t trueColour = s.trueColourOf(entity);
  const int number = s.colourOf(entity);
  Style st;
  // BYLAYER uses the layer settled above, so layer 0 content takes the colour of the reference's
  // layer. BYBLOCK takes the colour of the enclosing reference, or white at depth 0.
  st.colour = trueColour >= 0      ? rgbOf(trueColour)
              : number == kByLayer ? look.colour
              : number == kByBlock ? context.blockColour
                                   : aciColour(std::abs(number));
  st.flags = context.topFlags;
  // A POLYLINE vertex's position from its entry.
  auto at = [&](uint32_t entry) { return toGlm(StoredPoly::position(s, entry)); };
  // The hidden bits name edges by the order in which corners are passed: AB, BC, CA. Reordering
  // the corners of a call means moving its bits too.
  auto tri = [&](const dvec3& a, const dvec3& b, const dvec3& d, uint8_t hidden) {
    Style t = st;
    t.flags |= hidden;
    sink.triangle(context.apply(a), context.apply(b), context.apply(d), t);
  };
  auto seg = [&](const dvec3& a, const dvec3& b) {
    sink.segment(context.apply(a), context.apply(b), st);
  };

  switch (r.kind) {
    case Kind::Face: {
      const dvec3 p0 = toGlm(StoredFace::corner(s, r, 0)), p1 = toGlm(StoredFace::corner(s, r, 1)),
                  p2 = toGlm(StoredFace::corner(s, r, 2));
      const int invisible = StoredFace::invisibleEdges(r);
      // Bit 0 of the mask stands for the edge from corner 0 to corner 1, and so on round the face.
      auto hiddenIf = [&](int edge, uint8_t bit) -> uint8_t {
        return (invisible >> edge) & 1 ? bit : 0;
      };
      if (StoredFace::triangle(r)) {
        // The third corner stands for the fourth: its closing edge is edge 4.
        tri(p0, p1, p2,
            hiddenIf(0, style::kHiddenAB) | hiddenIf(1, style::kHiddenBC) |
                hiddenIf(3, style::kHiddenCA));
      } else {
        const dvec3 p3 = toGlm(StoredFace::corner(s, r, 3));
        // The quad is split from corner 0 to corner 2. That diagonal is CA of the first triangle
        // and AB of the second, and is hidden in both; edges 2 and 3 become BC and CA of the
        // second.
        tri(p0, p1, p2,
            hiddenIf(0, style::kHiddenAB) | hiddenIf(1, style::kHiddenBC) | style::kHiddenCA);
        tri(p0, p2, p3,
            style::kHiddenAB | hiddenIf(2, style::kHiddenBC) | hiddenIf(3, style::kHiddenCA));
      }
      return;
    }
    case Kind::Solid:
    case Kind::Trace: {
      const cadrt::OcsToWorld toWorld(StoredSolid::extrusion(s, r));
      dvec3 p[4];
      for (int i = 0; i < 4; ++i) p[i] = toGlm(toWorld(StoredSolid::corner(s, r, i)));
      // The outline runs 1, 2, 4, 3. With three distinct corners (any two equal, as writers
      // store triangles) it is the triangle of those three, whichever two coincide.
      dvec3 distinct[4];
      int n = 0;
      // Keeps the first of each set of equal corners. The comparison is exact, so corners that
      // differ in the last digit count as two.
      for (const dvec3& c : p)
        if (std::find(distinct, distinct + n, c) == distinct + n) distinct[n++] = c;
      // Three distinct corners make a triangle and two a line; a single one draws nothing.
      if (n == 3) {
        tri(distinct[0], distinct[1], distinct[2], 0);
      } else if (n == 4) {
        // Because the outline runs through p[0], p[1], p[3], p[2], the split goes from p[0] to
        // p[3].
        tri(p[0], p[1], p[3], style::kHiddenCA);
        tri(p[0], p[3], p[2], style::kHiddenAB);
      } else if (n == 2) {
        seg(distinct[0], distinct[1]);
      }
      return;
    }
    case Kind::PolyFaceMesh: {
      const cadrt::PolyRecord& p = StoredPoly::of(s, r);
      // Face references count vertices only, so these are gathered first, without the face records
      // that share the entry list.
      std::vector<uint32_t> vertices;
      vertices.reserve(p.entryCount);
      for (uint32_t i = 0; i < p.entryCount; ++i) {
        const uint32_t e = StoredPoly::entry(s, p, i);
        if (!StoredPoly::isFaceRecord(e)) vertices.push_back(e);
      }
      for (uint32_t i = 0; i < p.entryCount; ++i) {
        const uint32_t e = StoredPoly::entry(s, p, i);
        if (!StoredPoly::isFaceRecord(e)) continue;
        int16_t refs[4];
        for (int k = 0; k < 4; ++k) refs[k] = StoredPoly::faceRef(s, e, k);
        int n = 0;
        dvec3 corner[4];
        bool shown[4] = {};
        // References count from 1, and 0 ends the face. One past the last vertex cuts the face
        // short, and the corners read before it are still used.
        for (; n < 4 && refs[n] != 0; ++n) {
          const int v = std::abs(refs[n]) - 1;
          if (v >= static_cast<int>(vertices.size())) break;
          corner[n] = at(vertices[v]);
          shown[n] = refs[n] > 0;  // a negative reference hides the edge it starts
        }
        // Two corners are drawn as a line and fewer are skipped; the next face record is still
        // tried.
        if (n < 3) {
          if (n == 2) seg(corner[0], corner[1]);
          continue;
        }
        auto hide = [&](int edge, uint8_t bit) -> uint8_t { return shown[edge] ? 0 : bit; };
        if (n == 3) {
          tri(corner[0], corner[1], corner[2],
              hide(0, style::kHiddenAB) | hide(1, style::kHiddenBC) | hide(2, style::kHiddenCA));
        } else {
          tri(corner[0], corner[1], corner[2],
              hide(0, style::kHiddenAB) | hide(1, style::kHiddenBC) | style::kHiddenCA);
          tri(corner[0], corner[2], corner[3],
              style::kHiddenAB | hide(2, style::kHiddenBC) | hide(3, style::kHiddenCA));
        }
      }
      return;
    }
    case Kind::PolygonMesh: {
      const cadrt::PolyRecord& p = StoredPoly::of(s, r);
      const int n = std::max<int>(p.n, 1);
      // Rows are limited to the entries really stored, so that i * n + j stays inside them: 10
      // entries with n = 4 give at most 2 rows.
      const int m = std::min<int>(p.m, static_cast<int>(p.entryCount) / n);
      if (m < 1) return;
      auto vertex = [&](int i, int j) {
        return at(StoredPoly::entry(s, p, static_cast<uint32_t>(i * n + j)));
      };
      const bool closedM = p.flags & 1, closedN = p.flags & 32;
      // Closing adds a strip from the last row back to the first. With only two rows it would
      // cover the same cells again, hence the test for more than 2; columns work alike.
      const int rows = closedM && m > 2 ? m : m - 1;
      const int columns = closedN && n > 2 ? n : n - 1;
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
          // The remainder wraps the last strip of a closed direction round to vertex 0.
          const int i1 = (i + 1) % m, j1 = (j + 1) % n;
          const dvec3 a = vertex(i, j), b = vertex(i1, j), cc = vertex(i1, j1), d = vertex(i, j1);
          tri(a, b, cc, style::kHiddenCA);
          tri(a, cc, d, style::kHiddenAB);
        }
      // No cells were made above in this case, since rows or columns is 0.
      if (m == 1 || n == 1) {  // a single row or column of vertices is a line
        const int count = m * n;
        for (int k = 0; k + 1 < count; ++k)
          seg(at(StoredPoly::entry(s, p, static_cast<uint32_t>(k))),
              at(StoredPoly::entry(s, p, static_cast<uint32_t>(k + 1))));
      }
      return;
    }
    case Kind::SubDMesh: {
      const cadrt::SubDMeshRecord& mesh = StoredSubDMesh::of(s, r);
      const std::vector<int32_t>& list = mesh.faceList;
      // The list is flat, each face being a count followed by that many vertex numbers: 4, 0, 1,
      // 2, 3, 3, 0, 1, 4 is a quad and then a triangle.
      for (size_t i = 0; i < list.size();) {
        const int32_t count = list[i];
        // After a negative count, or one that runs past the end, the start of the next face is
        // unknown, so the rest of the list is dropped.
        if (count < 0 || static_cast<size_t>(count) > list.size() - i - 1) break;
        const int32_t* face = &list[i + 1];
        // Moves on before the face is checked, so that a bad face can be skipped without losing
        // the ones after it.
        i += 1 + static_cast<size_t>(count);
        bool valid = count >= 3;
        for (int32_t k = 0; k < count && valid; ++k)
          valid = face[k] >= 0 && static_cast<uint32_t>(face[k]) < mesh.vertexCount;
        if (!valid) continue;
        // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4; only the first shows its AB and
        // only the last its CA.
        auto corner = [&](int32_t k) {
          return toGlm(StoredSubDMesh::vertex(s, mesh, static_cast<uint32_t>(face[k])));
        };
        // A fan: the outline's edges show, the fan's inner edges do not.
        for (int32_t k = 1; k + 1 < count; ++k)
          tri(corner(0), corner(k), corner(k + 1),
              (k == 1 ? 0 : style::kHiddenAB) | (k + 2 == count ? 0 : style::kHiddenCA));
      }
      return;
    }
    case Kind::Polyline2d:
    case Kind::Polyline3d: {
      const cadrt::PolyRecord& p = StoredPoly::of(s, r);
      const bool flat = r.kind == Kind::Polyline2d;
      const cadrt::OcsToWorld toWorld(flat ? StoredPoly::extrusion(s, p) : cad::Point3{0, 0, 1});
      const double elevation = flat ? StoredPoly::elevation(s, p) : 0;
      auto vertex = [&](uint32_t i) {
        dvec3 v = at(StoredPoly::entry(s, p, i));
        // A flat polyline takes its height from the polyline's elevation, not from the vertex, and
        // is then turned to world axes.
        if (flat) v = toGlm(toWorld({v.x, v.y, elevation}));
        return v;
      };
      if (p.entryCount == 1) sink.point(context.apply(vertex(0)), st);
      // Written as i + 1 < entryCount because entryCount - 1 would wrap round for an empty
      // polyline.
      for (uint32_t i = 0; i + 1 < p.entryCount; ++i) seg(vertex(i), vertex(i + 1));
      if ((p.flags & 1) && p.entryCount > 2) seg(vertex(p.entryCount - 1), vertex(0));
      return;
    }
    case Kind::LwPolyline: {
      const cadrt::PolyRecord& p = StoredPoly::of(s, r);
      const cadrt::OcsToWorld toWorld(StoredPoly::extrusion(s, p));
      const double elevation = StoredPoly::elevation(s, p);
      const uint32_t count = p.entryCount;
      if (count == 1) {
        const dvec3 v = toGlm(StoredPoly::xyBulge(s, p, 0));
        sink.point(context.apply(toGlm(toWorld({v.x, v.y, elevation}))), st);
      }
      // A closed polyline has one more span, back to vertex 0, which the remainder below finds.
      // Three vertices give 3 spans closed and 2 open; two give 1 either way.
      const uint32_t spans = (p.flags & 1) && count > 2 ? count : (count > 0 ? count - 1 : 0);
      for (uint32_t i = 0; i < spans; ++i) {
        const dvec3 a = toGlm(StoredPoly::xyBulge(s, p, i)),
                    b = toGlm(StoredPoly::xyBulge(s, p, (i + 1) % count));
        // The z of an entry is the bulge of the span that starts there.
        const double bulge = a.z;
        const glm::dvec2 p0{a.x, a.y}, p1{b.x, b.y};
        const double chord = glm::length(p1 - p0);
        // A span without length has no direction, and dividing by its chord would give NaN, so it
        // goes the straight way too.
        if (bulge == 0 || !std::isfinite(bulge) || !(chord > 0)) {
          seg(toGlm(toWorld({p0.x, p0.y, elevation})), toGlm(toWorld({p1.x, p1.y, elevation})));
          continue;
        }
        // The bulge is the tangent of a quarter of the arc's angle, positive counter-clockwise.
        const double angle = 4 * std::atan(bulge);
        // From (0,0) to (2,0) with bulge 1 the angle is pi, the radius 1 and the centre (1,0); the
        // arc starts at angle pi and runs counter-clockwise through (1,-1).
        const double radius = chord / (2 * std::sin(std::abs(angle) / 2));
        const glm::dvec2 mid = (p0 + p1) * 0.5, along = (p1 - p0) / chord;
        const glm::dvec2 left{-along.y, along.x};
        // The sign of the tangent picks the side: a positive bulge puts the centre left of the
        // chord up to half a turn and right of it beyond.
        const glm::dvec2 centre = mid + left * ((chord / 2) / std::tan(angle / 2));
        const double start = std::atan2(p0.y - centre.y, p0.x - centre.x);
        const dvec3 centreWorld = toGlm(toWorld({centre.x, centre.y, elevation}));
        const dvec3 x = toGlm(toWorld({radius, 0, 0})), y = toGlm(toWorld({0, radius, 0}));
        walkCurve(centreWorld, x, y, start, angle, context, st, sink);
      }
      return;
    }
    case Kind::Line:
      seg(toGlm(StoredLine::start(s, r)), toGlm(StoredLine::end(s, r)));
      return;
    case Kind::Point:
      sink.point(context.apply(toGlm(StoredPointEntity::at(s, r))), st);
      return;
    case Kind::Circle:
    case Kind::Arc: {
      const cad::Point3 centreOcs = StoredCircle::centre(s, r);
      const double radius = std::abs(StoredCircle::radius(s, r));
      const cadrt::OcsToWorld toWorld(StoredCircle::extrusion(s, r));
      double start = 0, sweep = 2 * kPi;
      if (r.kind == Kind::Arc) {
        start = StoredCircle::startDeg(s, r) * kDegree;
        double end = StoredCircle::endDeg(s, r) * kDegree;
        // This must come before the loop below, which would never end with an infinite start. The
        // loop turns 350 to 10 degrees into 350 to 370, a sweep of 20; equal angles give a full
        // circle.
        if (!std::isfinite(start) || !std::isfinite(end)) return;
        while (end <= start) end += 2 * kPi;
        sweep = std::min(end - start, 2 * kPi);
      }
      walkCurve(toGlm(toWorld(centreOcs)), toGlm(toWorld({radius, 0, 0})),
                toGlm(toWorld({0, radius, 0})), start, sweep, context, st, sink);
      return;
    }
    case Kind::Ellipse: {
      const dvec3 centre = toGlm(StoredEllipse::centre(s, r));
      const dvec3 major = toGlm(StoredEllipse::majorAxis(s, r));
      const double ratio = StoredEllipse::ratio(s, r);
      // These are ellipse parameters in radians, so they are not scaled by kDegree as the arc's
      // angles are.
      double start = StoredEllipse::startParam(s, r), end = StoredEllipse::endParam(s, r);
      const dvec3 normal = toGlm(cadrt::normalised(StoredEllipse::extrusion(s, r)));
      if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(ratio)) return;
      while (end <= start) end += 2 * kPi;
      // The normal has unit length, so the cross product is as long as the major axis and the
      // ratio alone sets the minor one.
      const dvec3 minor = glm::cross(normal, major) * ratio;
      walkCurve(centre, major, minor, start, std::min(end - start, 2 * kPi), context, st, sink);
      return;
    }
    case Kind::Insert:
    case Kind::MInsert:
      walkReference(entity, layer, st, context, sink);
      return;
    case Kind::Text:
    case Kind::MText:
      walkText(StoredText::of(s, r), context, st, sink);
      return;
    case Kind::Other:
      return;
  }
}

// Lays the text out first, then chooses by size between one bar for each line and filled letters.
// Layout points pass through laid.world and then the Context's placement.
void DrawingWalker::walkText(const cadrt::TextRecord& text, const Context& context, Style style,
                             PrimitiveSink& sink) const {
  const LaidOutText laid = layOutText(text.data, text.text);
  auto at = [&](const glm::dvec2& p) { return context.apply(laid.world(p)); };
  double tallest = 0;
  for (const LaidOutText::Line& line : laid.lines) tallest = std::max(tallest, line.height);
  // The tallest line decides for the whole text. With a tolerance of 0.01 and a scale of 2, text
  // lower than 0.015 becomes bars.
  if (tallest * context.scale < kLettersFrom * m_tolerance) {
    for (const LaidOutText::Line& line : laid.lines)
      if (line.x1 > line.x0)
        sink.segment(at({line.x0, line.y + line.height / 2}),
                     at({line.x1, line.y + line.height / 2}), style);
    return;
  }
  style.flags |= style::kFlat | style::kHiddenEdges;
  for (const LaidOutText::Glyph& g : laid.glyphs) {
    const std::vector<glm::vec2>& t = g.shape->triangles;
    auto corner = [&](const glm::vec2& p) {
      // The slant shifts a point sideways in proportion to its height: at 0.2, a point with p.y =
      // 1 moves by a fifth of the glyph's width.
      return at({g.at.x + g.width * (p.x + laid.slant * p.y), g.at.y + g.height * p.y});
    };
    for (size_t i = 0; i + 2 < t.size(); i += 3)
      sink.triangle(corner(t[i]), corner(t[i + 1]), corner(t[i + 2]), style);
  }
}

// Draws the block once for each row and column of the reference. An unknown block, one already
// being walked or one nested too deep draws nothing.
void DrawingWalker::walkReference(uint32_t entity, uint16_t layer, Style style,
                                  const Context& context, PrimitiveSink& sink) const {
  // This test also keeps the write to inner.blocks below within its kMaxDepth entries.
  if (context.depth >= kMaxDepth) return;
  const cadrt::InsertRecord& ref = m_store.inserts[m_store.records[entity].data];
  const auto block = m_blocks.find(ref.blockName);
  if (!block) return;
  // A block that references itself is drawn once, not on its way round.
  for (int i = 0; i < context.depth; ++i)
    if (context.blocks[i] == *block) return;
  // The copy keeps topFlags, so nested entities carry the flags of the outermost one. The layer is
  // the one walkEntity settled, so a chain of references on layer 0 passes the outer layer down.
  Context inner = context;
  inner.depth = context.depth + 1;
  inner.blocks[context.depth] = *block;
  inner.layer = layer;
  inner.blockColour = style.colour;
  const cad::Point3 base = m_store.blocks[*block].base;
  const cadrt::BlockTable::Range range = m_blocks.ranges[*block];
  for (int row = 0; row < cadrt::rowsOf(ref); ++row)
    for (int column = 0; column < cadrt::columnsOf(ref); ++column) {
      const cadrt::Affine local = cadrt::placementOf(ref, base, row, column);
      inner.placement = context.identity ? local : cadrt::compose(context.placement, local);
      inner.identity = false;
      // The longest column of the combined placement is its scale. Zero or a value that is not
      // finite becomes 1, so the tolerance tests still get a usable number.
      double stretch = 0;
      for (const cadrt::Vec3& axis : inner.placement.col)
        stretch = std::max(stretch, cadrt::length(axis));
      inner.scale = stretch > 0 && std::isfinite(stretch) ? stretch : 1;
      for (uint32_t e = range.first; e < range.first + range.count; ++e) walkEntity(e, inner, sink);
    }
}

}  // namespace cadview
