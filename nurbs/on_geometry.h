// ON_Geometry: the base of openNURBS geometry; Rotate is built on the class's Transform.
#pragma once

#include "nurbs/on_point.h"
#include "nurbs/on_xform.h"

class ON_Geometry {
 public:
  ON_Geometry() = default;
  ON_Geometry(const ON_Geometry&) = default;
  ON_Geometry& operator=(const ON_Geometry&) = default;
  virtual ~ON_Geometry() = default;

  // Rotates by `angle` radians about `axis` through `center` (ON_Xform::Rotation). Returns what
  // Transform returns.
  bool Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center);
  // Rotates by the angle with the given sine and cosine.
  bool Rotate(double sin_angle, double cos_angle, const ON_3dVector& axis,
              const ON_3dPoint& center);

  // Applies `xform` to the object; false when the object cannot be transformed.
  virtual bool Transform(const ON_Xform& xform) = 0;
};
