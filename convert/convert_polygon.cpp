// Polygon meshes: the vertex grid read in full, then one quad per cell, seams and corner included.
#include "convert/convert_polygon.h"

#include "convert/last_error_text.h"
#include "convert/mesh_builder.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// M and N come from the drawing, up to 32767 each: a grid of M·N points is reserved up front only
// up to this size, so that a mesh that declares far more vertices than it holds cannot make us
// reserve gigabytes before its vertices are counted. Larger grids grow as they are read.
constexpr int kGridReserveLimit = 1 << 22;

// One quad per cell, each cycling (m, n) -> (m, n+1) -> (m+1, n+1) -> (m+1, n): row by row the
// inner cells and that row's N seam, then the M seam, then the corner. `grid` holds m·n points.
void AddGridFaces(ON_Mesh& working, const std::vector<ON_3dPoint>& grid, int m, int n, bool closedM,
                  bool closedN) {
  const int count = m * n;
  const ON_3dPoint* p = grid.data();
  for (int i = 0; i < count; ++i) {
    const int row = i / n;
    const int column = i % n;
    if (column < n - 1 && row < m - 1) {
      AddQuad(working, p[i], p[i + 1], p[i + n + 1], p[i + n]);
    } else if (column == n - 1 && closedN && row < m - 1) {
      AddQuad(working, p[i], p[i - n + 1], p[i + 1], p[i + n]);
    } else if (row == m - 1 && closedM && i != count - 1) {
      const int top = i - (m - 1) * n;  // the same column in row 0
      AddQuad(working, p[i], p[i + 1], p[top + 1], p[top]);
    }
  }
  if (closedM && closedN) AddQuad(working, p[n - 1], p[count - 1], p[(m - 1) * n], p[0]);
}

}  // namespace

int ConvertPolygonMesh(OdDbPolygonMeshPtr polygonMesh, ON_Mesh& mesh) {
  const OdDbPolygonMeshPtr held = std::move(polygonMesh);
  OdDbObjectIteratorPtr entries;
  OdDbPolygonMeshVertexPtr vertex;
  try {
    ON_Mesh working;
    const int m = held->mSize();
    const int n = held->nSize();
    const bool closedM = held->isMClosed();
    const bool closedN = held->isNClosed();
    if (m <= 0 || n <= 0) {
      LastErrorText.Format(u"Polygon mesh has a grid of %d x %d vertices, expected positive sizes",
                           m, n);
      return 0;
    }
    const int count = m * n;  // at most 32767², which fits an int

    std::vector<ON_3dPoint> grid;
    grid.reserve(static_cast<size_t>(std::min(count, kGridReserveLimit)));
    entries = held->vertexIterator();
    while (!entries->done()) {
      // Never read past the grid: a longer sequence fails at its first surplus entry.
      if (static_cast<int>(grid.size()) == count) {
        LastErrorText.Format(u"Polygon mesh has more than %d vertices, expected %d x %d = %d",
                             count, m, n, count);
        return 0;
      }
      const OdDbObjectPtr entry = entries->objectId().safeOpenObject(OdDb::kForRead, false);
      if (entry.isNull()) {
        LastErrorText.Format(u"Polygon mesh vertex %d could not be opened",
                             static_cast<int>(grid.size()) + 1);
        return 0;
      }
      vertex = entry;
      const OdGePoint3d p = vertex->position();
      grid.emplace_back(p.x, p.y, p.z);
      entries->step(true, true);
    }
    if (static_cast<int>(grid.size()) != count) {
      LastErrorText.Format(u"Polygon mesh has %d vertices, expected %d x %d = %d",
                           static_cast<int>(grid.size()), m, n, count);
      return 0;
    }

    AddGridFaces(working, grid, m, n, closedM, closedN);
    std::vector<ON_3dPoint>().swap(grid);

    if (!FinishMesh(working)) return 0;
    // The working mesh ends here: moved into the output, it replaces the output in full as a copy
    // would, without copying its arrays a second time.
    mesh = std::move(working);
    return 1;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
