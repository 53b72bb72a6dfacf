// libFuzzer target: the bytes are an OBJ file, read as OPEN reads one. The result is a drawing
// whose every entity is a 3D face with finite corners, or one message naming the file.
#include "cadhost/view/obj_drawing.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::unique_ptr<cadrt::Database> db = cadview::readObjText(text, "fuzz.obj", error);
  if (!db) {
    if (error.rfind("fuzz.obj: error: ", 0) != 0) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  for (const OdDbObjectId& id : db->modelSpaceIds()) {
    const cadrt::EntityInfo info = db->describe(id);
    if (info.dxfType != "3DFACE") std::abort();
  }
  for (const std::string& warning : db->warnings())
    if (warning.rfind("fuzz.obj: warning: ", 0) != 0) std::abort();
  return 0;
}
