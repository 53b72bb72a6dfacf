// ON_Xform: a 4x4 transformation of points, with the rotation that ON_Geometry::Rotate applies.
#pragma once

#include "nurbs/on_point.h"

class ON_Xform {
 public:
  // The identity.
  ON_Xform();

  static const ON_Xform IdentityTransformation;

  // Rotation by the angle with sine `sin_angle` and cosine `cos_angle` about `axis` (any non-zero
  // length) through `center`. Sine and cosine within rounding of -1, 0 or 1 are taken as exactly
  // those values, so that quarter and half turns move coordinates without rounding noise. A zero
  // axis gives the identity.
  void Rotation(double sin_angle, double cos_angle, ON_3dVector axis, ON_3dPoint center);
  // Rotation by `angle` radians (right-handed about `axis`) through `center`.
  void Rotation(double angle, ON_3dVector axis, ON_3dPoint center);

  // Applies the transformation to a point. Terms whose coefficient is exactly zero are skipped,
  // so a quarter turn maps (x, y, z) to exactly (x, -z, y), signs of zeros included.
  ON_3dPoint operator*(const ON_3dPoint& p) const;
  // Applies the linear part only (for directions).
  ON_3dVector operator*(const ON_3dVector& v) const;

  bool operator==(const ON_Xform& other) const;

  double m_xform[4][4];  // row-major; points are column vectors (x, y, z, 1)
};
