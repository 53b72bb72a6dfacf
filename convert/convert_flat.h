// ConvertFace and ConvertSolid: a 3D face or a 2D solid into a mesh of at most one face.
#pragma once

#include "host/od_db_entities.h"
#include "nurbs/on_mesh.h"

// Each takes over the entity's reference and releases it before returning, on every path. `mesh`
// is replaced in full: a triangle when the third and fourth corners are equal within the host's
// tolerance, otherwise a quadrilateral (corners 0, 1, 2, 3 for a face; 0, 1, 3, 2 for a solid,
// whose outline runs that way), or nothing at all for a degenerate entity (still result 1).
// Result 0: a host error, whose description is then LastErrorText. Other exceptions pass.
int ConvertFace(OdDbFacePtr face, ON_Mesh& mesh);
int ConvertSolid(OdDbSolidPtr solid, ON_Mesh& mesh);
