// ON_Xform: the rotation builder and point transformation.
#include "nurbs/on_xform.h"

#include <cfloat>
#include <cmath>

namespace {

// Sine and cosine of multiples of a quarter turn come out of std::sin/std::cos a few ulps away from
// -1, 0 and 1 (cos(pi/2) is 6.1e-17); openNURBS snaps them so such turns are exact.
constexpr double kSnapTolerance = 4.0 * DBL_EPSILON;

double SnapUnitValue(double v) {
  if (std::fabs(v) <= kSnapTolerance) return 0.0;
  if (std::fabs(v - 1.0) <= kSnapTolerance) return 1.0;
  if (std::fabs(v + 1.0) <= kSnapTolerance) return -1.0;
  return v;
}

void SetIdentity(double m[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

// Sum of coefficient * value over the non-zero coefficients only: skipping exact zeros keeps a
// quarter turn free of rounding and of the sign flips that adding +0 to -0 would cause.
double SumOfTerms(const double* row, double x, double y, double z, double w) {
  double sum = 0.0;
  bool any = false;
  const double values[4] = {x, y, z, w};
  for (int k = 0; k < 4; ++k) {
    if (row[k] == 0.0) continue;
    const double term = row[k] == 1.0    ? values[k]
                        : row[k] == -1.0 ? -values[k]
                                         : row[k] * values[k];
    sum = any ? sum + term : term;
    any = true;
  }
  return sum;
}

}  // namespace

const ON_Xform ON_Xform::IdentityTransformation;

ON_Xform::ON_Xform() { SetIdentity(m_xform); }

void ON_Xform::Rotation(double sin_angle, double cos_angle, ON_3dVector axis, ON_3dPoint center) {
  SetIdentity(m_xform);
  const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (!(length > 0.0) || !std::isfinite(length)) return;

  double s = SnapUnitValue(sin_angle);
  double c = SnapUnitValue(cos_angle);
  if (s == 0.0 && c != 0.0) c = c > 0.0 ? 1.0 : -1.0;
  if (c == 0.0 && s != 0.0) s = s > 0.0 ? 1.0 : -1.0;

  // Unit axes along a coordinate direction stay exact; others are normalised.
  const double ax = length == 1.0 ? axis.x : axis.x / length;
  const double ay = length == 1.0 ? axis.y : axis.y / length;
  const double az = length == 1.0 ? axis.z : axis.z / length;
  const double t = 1.0 - c;

  // Rodrigues: R = c*I + s*[a]x + (1 - c)*a*a^T.
  double r[3][3] = {
      {c + t * ax * ax, t * ax * ay - s * az, t * ax * az + s * ay},
      {t * ay * ax + s * az, c + t * ay * ay, t * ay * az - s * ax},
      {t * az * ax - s * ay, t * az * ay + s * ax, c + t * az * az},
  };
  const double p[3] = {center.x, center.y, center.z};
  for (int row = 0; row < 3; ++row) {
    double moved = 0.0;
    for (int k = 0; k < 3; ++k) {
      m_xform[row][k] = r[row][k];
      if (r[row][k] != 0.0) moved += r[row][k] * p[k];
    }
    // Translation: center - R*center, so the center stays fixed.
    m_xform[row][3] = p[row] - moved;
  }
}

void ON_Xform::Rotation(double angle, ON_3dVector axis, ON_3dPoint center) {
  Rotation(std::sin(angle), std::cos(angle), axis, center);
}

ON_3dPoint ON_Xform::operator*(const ON_3dPoint& p) const {
  const double x = SumOfTerms(m_xform[0], p.x, p.y, p.z, 1.0);
  const double y = SumOfTerms(m_xform[1], p.x, p.y, p.z, 1.0);
  const double z = SumOfTerms(m_xform[2], p.x, p.y, p.z, 1.0);
  const double w = SumOfTerms(m_xform[3], p.x, p.y, p.z, 1.0);
  if (w == 1.0 || w == 0.0) return {x, y, z};
  return {x / w, y / w, z / w};
}

ON_3dVector ON_Xform::operator*(const ON_3dVector& v) const {
  return {SumOfTerms(m_xform[0], v.x, v.y, v.z, 0.0), SumOfTerms(m_xform[1], v.x, v.y, v.z, 0.0),
          SumOfTerms(m_xform[2], v.x, v.y, v.z, 0.0)};
}

bool ON_Xform::operator==(const ON_Xform& other) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m_xform[r][c] != other.m_xform[r][c]) return false;
  return true;
}
