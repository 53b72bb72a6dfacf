// MoskOBJ: converts the path to UTF-8 for WriteObjFile and keeps the latest failure's text.
#include "platform/mosk/MoskOBJ.h"

#include "platform/mosk/obj_file.h"

#include <mutex>
#include <string>
#include <utility>

namespace {

// One text for the process, guarded by a lock. Not thread_local: the library is unloaded with the
// module that uses it, and a thread's copy would outlive the unload (its text leaked each time).
std::mutex& LatestErrorLock() {
  static std::mutex lock;
  return lock;
}

CString& LatestError() {
  static CString text;
  return text;
}

void SetLatestError(CString text) {
  const std::lock_guard<std::mutex> hold(LatestErrorLock());
  LatestError() = std::move(text);
}

}  // namespace

int MoskOBJ::MeshToOBJ(ON_ClassArray<ON_Mesh>& meshes, CString path, int, int) {
  const std::string utf8_path = path.ToUtf8();
  // A lone surrogate has no UTF-8 form: writing under a substitute name would be the wrong file.
  if (CString::FromUtf8(utf8_path) != path) {
    SetLatestError(
        CString::FromUtf8("cannot create '" + utf8_path + "': the path is not valid UTF-16"));
    return 0;
  }
  std::string error;
  if (WriteObjFile(meshes, utf8_path, error)) return 1;
  SetLatestError(CString::FromUtf8(error));
  return 0;
}

CString MoskOBJ::GetError() {
  const std::lock_guard<std::mutex> hold(LatestErrorLock());
  return LatestError();
}
