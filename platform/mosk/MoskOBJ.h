// MoskOBJ: the writer library's interface for the module: a mesh list to a Wavefront OBJ file.
#pragma once

#include "nurbs/on_mesh.h"
#include "platform/mfc/cstring.h"
#include "platform/mosk/mosk_api.h"

class MOSK_API MoskOBJ {
 public:
  // Writes `meshes` to the OBJ file at `path` (see WriteObjFile). The two int parameters are
  // reserved; callers pass 0. Returns 1 when the file was written, 0 on failure with the reason
  // in GetError(). The meshes are not changed.
  static int MeshToOBJ(ON_ClassArray<ON_Mesh>& meshes, CString path, int, int);
  // The text of the latest failure of MeshToOBJ in the process ("" before any failure), for
  // example "cannot create '/x/y.obj': Permission denied".
  static CString GetError();
};
