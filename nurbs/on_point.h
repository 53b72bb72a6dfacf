// Points and vectors of the openNURBS mesh subset: double-precision input, single-precision
// storage.
#pragma once

#include "nurbs/on_array.h"

// A point in double precision; the form in which corner points reach a mesh.
struct ON_3dPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  constexpr ON_3dPoint() = default;
  constexpr ON_3dPoint(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

  static const ON_3dPoint Origin;

  friend constexpr bool operator==(const ON_3dPoint& a, const ON_3dPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend constexpr bool operator!=(const ON_3dPoint& a, const ON_3dPoint& b) { return !(a == b); }
};

// A direction in double precision (rotation axes).
struct ON_3dVector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  constexpr ON_3dVector() = default;
  constexpr ON_3dVector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

  static const ON_3dVector XAxis;
  static const ON_3dVector YAxis;
  static const ON_3dVector ZAxis;

  friend constexpr bool operator==(const ON_3dVector& a, const ON_3dVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend constexpr bool operator!=(const ON_3dVector& a, const ON_3dVector& b) { return !(a == b); }
};

// A mesh vertex: three 32-bit floats. Built from an ON_3dPoint by rounding each coordinate to the
// nearest float.
struct ON_3fPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr ON_3fPoint() = default;
  constexpr ON_3fPoint(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr explicit ON_3fPoint(const ON_3dPoint& p)
      : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)) {}

  // Coordinates compared as floats: -0 equals +0, a NaN equals nothing.
  friend constexpr bool operator==(const ON_3fPoint& a, const ON_3fPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend constexpr bool operator!=(const ON_3fPoint& a, const ON_3fPoint& b) { return !(a == b); }
};

// A vertex normal in single precision.
struct ON_3fVector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr ON_3fVector() = default;
  constexpr ON_3fVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  friend constexpr bool operator==(const ON_3fVector& a, const ON_3fVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend constexpr bool operator!=(const ON_3fVector& a, const ON_3fVector& b) { return !(a == b); }
};

// A texture coordinate in single precision.
struct ON_2fPoint {
  float x = 0.0f;
  float y = 0.0f;

  constexpr ON_2fPoint() = default;
  constexpr ON_2fPoint(float x_, float y_) : x(x_), y(y_) {}

  friend constexpr bool operator==(const ON_2fPoint& a, const ON_2fPoint& b) {
    return a.x == b.x && a.y == b.y;
  }
  friend constexpr bool operator!=(const ON_2fPoint& a, const ON_2fPoint& b) { return !(a == b); }
};

// Normals and texture coordinates are absent from the meshes of this system: no inline room.
template <>
struct ON_SimpleArrayInlineCapacity<ON_3fVector> {
  static constexpr int value = 0;
};
template <>
struct ON_SimpleArrayInlineCapacity<ON_2fPoint> {
  static constexpr int value = 0;
};

inline constexpr ON_3dPoint ON_3dPoint::Origin{0.0, 0.0, 0.0};
inline constexpr ON_3dVector ON_3dVector::XAxis{1.0, 0.0, 0.0};
inline constexpr ON_3dVector ON_3dVector::YAxis{0.0, 1.0, 0.0};
inline constexpr ON_3dVector ON_3dVector::ZAxis{0.0, 0.0, 1.0};
