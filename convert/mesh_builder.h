// The mesh builder: one validated face at a time into a target mesh, and the closing clean-up of an
// assembled mesh. Every converter builds its mesh with these.
#pragma once

#include "nurbs/on_mesh.h"
#include "nurbs/on_point.h"

// Adds the triangle a, b, c to `target` with three vertices of its own (nothing is merged with the
// target's existing vertices). Corners are narrowed to single precision; a triangle whose corners
// are not three distinct points after narrowing is not added. Returns 1 when the face was added, 0
// when nothing was added. Allocates nothing beyond the growth of the target's own arrays.
int AddTriangle(ON_Mesh& target, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c);

// Adds the quadrilateral a, b, c, d to `target` with four vertices of its own, after openNURBS's
// repair of coinciding corners (a quad whose first two corners coincide becomes the triangle of the
// last three; one whose last two coincide stays a quad; opposite corners that coincide drop it).
// Same result and allocation rule as AddTriangle.
int AddQuad(ON_Mesh& target, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c,
            const ON_3dPoint& d);

// Cleans up a mesh assembled from shared vertices (unused vertices, degenerate faces, trimmed
// arrays) and reports whether it is valid. On false LastErrorText is "Invalid mesh".
bool FinishMesh(ON_Mesh& mesh);
