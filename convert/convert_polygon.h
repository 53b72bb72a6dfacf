// ConvertPolygonMesh: an M by N polygon mesh into one quadrilateral per grid cell.
#pragma once

#include "host/od_db_entities.h"
#include "nurbs/on_mesh.h"

// Takes over the mesh's reference and releases it before returning, on every path. Reads exactly
// M·N vertices (row-major, rows of N), adds one quad per cell with vertices of its own, including
// the seam cells of a closed direction and, closed both ways, the corner cell last; the result is
// cleaned with FinishMesh. Result 1: `mesh` replaced in full. Result 0, `mesh` untouched:
// LastErrorText is the host error's description, "Invalid mesh", or says which count is wrong
// (M or N not positive, a vertex sequence not M·N long) or which vertex opened as no object.
// Other exceptions pass.
int ConvertPolygonMesh(OdDbPolygonMeshPtr polygonMesh, ON_Mesh& mesh);
