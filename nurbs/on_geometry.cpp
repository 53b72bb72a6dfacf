// ON_Geometry: rotation through the derived class's Transform.
#include "nurbs/on_geometry.h"

// Each overload builds a matrix and hands it to the virtual Transform, so the derived class
// decides what moves and when it fails.
bool ON_Geometry::Rotate(double angle, const ON_3dVector& axis, const ON_3dPoint& center) {
  ON_Xform rotation;
  rotation.Rotation(angle, axis, center);
  return Transform(rotation);
}

bool ON_Geometry::Rotate(double sin_angle, double cos_angle, const ON_3dVector& axis,
                         const ON_3dPoint& center) {
  ON_Xform rotation;
  // The pair is passed on as given; a quarter turn is sine 1, cosine 0.
  rotation.Rotation(sin_angle, cos_angle, axis, center);
  return Transform(rotation);
}
