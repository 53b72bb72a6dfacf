// Affine transforms of 3D space (a 3x3 linear part and a translation) and the arbitrary-axis frame
// of an extrusion direction: what placing a block's contents in the world needs.
#pragma once

#include "cadhost/dxf/drawing_sink.h"

#include <cmath>

namespace cadrt {

using Vec3 = cad::Point3;

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 scaled(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
// a scaled to length 1; a zero or non-finite vector gives fallback. Each coordinate is divided by
// the length (one rounding, not two as with a multiplication by 1 / length).
inline Vec3 normalised(const Vec3& a, const Vec3& fallback = {0, 0, 1}) {
  const double len = length(a);
  if (!(len > 0) || !std::isfinite(len)) return fallback;
  return {a.x / len, a.y / len, a.z / len};
}

// p' = m * p + t; columns of m are the images of the X, Y and Z axes.
struct Affine {
  Vec3 col[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t;

  Vec3 applyToVector(const Vec3& v) const {
    return add(add(scaled(col[0], v.x), scaled(col[1], v.y)), scaled(col[2], v.z));
  }
  Vec3 apply(const Vec3& p) const { return add(applyToVector(p), t); }
};

// a after b: (a * b)(p) = a(b(p)).
inline Affine compose(const Affine& a, const Affine& b) {
  Affine r;
  for (int i = 0; i < 3; ++i) r.col[i] = a.applyToVector(b.col[i]);
  r.t = a.apply(b.t);
  return r;
}

inline Affine translation(const Vec3& t) {
  Affine r;
  r.t = t;
  return r;
}

// Rotation by angle (radians) about Z.
inline Affine rotationZ(double angle) {
  Affine r;
  const double c = std::cos(angle), s = std::sin(angle);
  r.col[0] = {c, s, 0};
  r.col[1] = {-s, c, 0};
  return r;
}

inline Affine scaling(const Vec3& s) {
  Affine r;
  r.col[0] = {s.x, 0, 0};
  r.col[1] = {0, s.y, 0};
  r.col[2] = {0, 0, s.z};
  return r;
}

// Whether an extrusion direction has a coordinate system other than the world's: (0, 0, 1) has
// not, and a zero or non-finite direction (whose length is zero or does not fit a double) reads as
// (0, 0, 1).
inline bool hasOwnOcs(const Vec3& extrusion) {
  if (extrusion.x == 0 && extrusion.y == 0 && extrusion.z == 1) return false;
  const double len = length(extrusion);
  return len > 0 && std::isfinite(len);
}

// The object coordinate system of an extrusion direction by the arbitrary-axis rule: the columns
// are its X, Y and Z axes in world coordinates. The only implementation of the rule: the stored
// entities' extents, the views' world coordinates and EXPLODE's placements all come from it.
inline Affine ocsFrame(const Vec3& extrusion) {
  Affine r;
  if (!hasOwnOcs(extrusion)) return r;
  const Vec3 n = normalised(extrusion);
  // Near the world's Z axis, (0, 0, 1) x N would be too short to give a well-defined direction.
  constexpr double kArbitraryAxisLimit = 1.0 / 64;
  const Vec3 ax =
      normalised(std::abs(n.x) < kArbitraryAxisLimit && std::abs(n.y) < kArbitraryAxisLimit
                     ? cross({0, 1, 0}, n)
                     : cross({0, 0, 1}, n));
  r.col[0] = ax;
  r.col[1] = normalised(cross(n, ax));
  r.col[2] = n;
  return r;
}

// OCS to world for the points of one entity, its frame built once for all of them. Points of an
// entity in the world's own system come back exactly as given (no arithmetic, so a -0 stays -0).
class OcsToWorld {
 public:
  OcsToWorld() = default;  // the world's own system
  explicit OcsToWorld(const Vec3& extrusion) : m_own(hasOwnOcs(extrusion)) {
    if (m_own) m_frame = ocsFrame(extrusion);
  }
  Vec3 operator()(const Vec3& p) const { return m_own ? m_frame.applyToVector(p) : p; }

 private:
  bool m_own = false;
  Affine m_frame;
};

// The same for one point.
inline Vec3 ocsToWorld(const Vec3& p, const Vec3& extrusion) { return OcsToWorld(extrusion)(p); }

// World to the OCS of extrusion (the frame is orthonormal, so its transpose inverts it).
inline Vec3 worldToOcs(const Vec3& p, const Vec3& extrusion) {
  const Affine f = ocsFrame(extrusion);
  return {dot(p, f.col[0]), dot(p, f.col[1]), dot(p, f.col[2])};
}

}  // namespace cadrt
