// CollectMeshes: the walk over a selection set, one mesh in the list per converted entity.
#pragma once

#include "host/od_db_user_io.h"
#include "nurbs/on_array.h"
#include "nurbs/on_mesh.h"

// Takes over the selection set's reference and releases it before returning, on every path.
// Reserves room in the list for one mesh per selected entity, opens every selected object for
// reading, skips objects that are no entity, and appends the mesh of every entity that converts, in
// the set's order (converted in place, as a new element); entities that do not convert are skipped
// without a message. Result 1: the whole set was walked. Result 0: a host error stopped
// the walk (LastErrorText is its description); the meshes appended before it stay. Other
// exceptions pass.
int CollectMeshes(ON_ClassArray<ON_Mesh>& meshes, OdSelectionSetPtr selection);
