// Geometry values of the host: points, vectors and the tolerance used to compare them.
#pragma once

#include "host/od_types.h"

#include <cmath>

// Tolerances: two points are equal when their distance is at most equalPoint(); two vectors when
// the distance of their ends is at most equalVector(). Both default to 1e-10.
class ODHOST_API OdGeTol {
 public:
  OdGeTol(double equalPoint = 1e-10, double equalVector = 1e-10)
      : m_point(equalPoint), m_vector(equalVector) {}
  double equalPoint() const { return m_point; }
  double equalVector() const { return m_vector; }
  void setEqualPoint(double value) { m_point = value; }
  void setEqualVector(double value) { m_vector = value; }

 private:
  double m_point;
  double m_vector;
};

// The global tolerance; the host and modules may change it (a change is seen by every later
// comparison that uses the default argument).
struct ODHOST_API OdGeContext {
  static OdGeTol gTol;
};

class ODHOST_API OdGeVector3d {
 public:
  OdGeVector3d() = default;
  OdGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  // Inline, as the comparisons below: the mesh converters compare corners for every face.
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  // This vector scaled to length 1; the zero vector stays zero.
  OdGeVector3d normal() const;
  OdGeVector3d crossProduct(const OdGeVector3d& other) const;
  double dotProduct(const OdGeVector3d& other) const;
  bool isEqualTo(const OdGeVector3d& other, const OdGeTol& tol = OdGeContext::gTol) const;

  double x = 0, y = 0, z = 0;
};

class ODHOST_API OdGePoint3d {
 public:
  OdGePoint3d() = default;
  OdGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  OdGePoint3d& set(double xx, double yy, double zz) {
    x = xx, y = yy, z = zz;
    return *this;
  }
  double distanceTo(const OdGePoint3d& other) const {
    return OdGeVector3d(x - other.x, y - other.y, z - other.z).length();
  }
  // Equal within tol.equalPoint() (distance at most that value).
  bool isEqualTo(const OdGePoint3d& other, const OdGeTol& tol = OdGeContext::gTol) const {
    return distanceTo(other) <= tol.equalPoint();
  }
  // Exactly equal coordinates.
  friend bool operator==(const OdGePoint3d& a, const OdGePoint3d& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  friend bool operator!=(const OdGePoint3d& a, const OdGePoint3d& b) { return !(a == b); }

  static const OdGePoint3d kOrigin;
  double x = 0, y = 0, z = 0;
};
