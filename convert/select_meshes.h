// SelectMeshes: the user's selection, turned into the export's mesh list.
#pragma once

#include "host/od_db_user_io.h"
#include "nurbs/on_array.h"
#include "nurbs/on_mesh.h"
#include "platform/mfc/cstring.h"

// Takes over the user IO's reference and releases it before returning, on every path. Shows
// `prompt`, lets the user select objects and walks the selection (CollectMeshes). Result 1: the
// list holds at least one mesh. Result 0: LastErrorText is "No entities selected", "No meshes
// selected" or the description of the host error met. A cancelled selection (OdEdCancel) and
// other exceptions that are no host error pass to the caller.
int SelectMeshes(ON_ClassArray<ON_Mesh>& meshes, OdDbUserIOPtr userIO, CString prompt);
