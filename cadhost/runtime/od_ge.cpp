// Geometry values: the global tolerance, point and vector arithmetic and comparison.
#include "host/od_ge.h"

#include <cmath>

// Defines the shared default tolerance and the vector arithmetic and comparison.
OdGeTol OdGeContext::gTol;
const OdGePoint3d OdGePoint3d::kOrigin;

OdGeVector3d OdGeVector3d::normal() const {
  const double len = length();
  // Such a vector has no usable direction and comes back unchanged, so callers cannot assume a
  // result of length 1.
  if (len == 0 || !std::isfinite(len)) return *this;
  return {x / len, y / len, z / len};
}

OdGeVector3d OdGeVector3d::crossProduct(const OdGeVector3d& o) const {
  return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

double OdGeVector3d::dotProduct(const OdGeVector3d& o) const { return x * o.x + y * o.y + z * o.z; }

bool OdGeVector3d::isEqualTo(const OdGeVector3d& o, const OdGeTol& tol) const {
  // Measures the difference as a whole: components off by 3, 4 and 0 need a tolerance of 5.
  return OdGeVector3d(x - o.x, y - o.y, z - o.z).length() <= tol.equalVector();
}
