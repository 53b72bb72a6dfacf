// MoskOBJ: converts the path to UTF-8 for WriteObjFile and keeps the latest failure's text.
#include "platform/mosk/MoskOBJ.h"

#include <string>

#include "platform/mosk/obj_file.h"

namespace {

// Per thread, like errno: a failure on one thread never replaces the text another is reading.
CString& LatestError() {
  thread_local CString text;
  return text;
}

}  // namespace

int MoskOBJ::MeshToOBJ(ON_ClassArray<ON_Mesh>& meshes, CString path, int, int) {
  const std::string utf8_path = path.ToUtf8();
  // A lone surrogate has no UTF-8 form: writing under a substitute name would be the wrong file.
  if (CString::FromUtf8(utf8_path) != path) {
    LatestError() = CString::FromUtf8("cannot create '" + utf8_path + "': the path is not valid UTF-16");
    return 0;
  }
  std::string error;
  if (WriteObjFile(meshes, utf8_path, error)) return 1;
  LatestError() = CString::FromUtf8(error);
  return 0;
}

CString MoskOBJ::GetError() { return LatestError(); }
