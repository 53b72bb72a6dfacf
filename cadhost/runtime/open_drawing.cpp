// openDrawing: a database filled by the DXF reader.
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/runtime/runtime.h"

namespace cadrt {

std::unique_ptr<Database> openDrawing(const std::string& path, std::string& error) {
  auto db = std::make_unique<Database>(path);
  std::string message;
  if (!cad::readDxfFile(path, *db, message, {.showProgress = true})) {
    error = message.empty() ? path + ": error: the drawing could not be read" : message;
    return nullptr;
  }
  db->compact();
  return db;
}

}  // namespace cadrt
