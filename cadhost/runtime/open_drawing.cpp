// openDrawing: a database filled by the DXF reader (and the same for bytes in memory, for tests).
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/runtime/runtime.h"
#include "platform/userbreak/user_break.h"

namespace cadrt {

std::unique_ptr<Database> openDrawing(const std::string& path, std::string& error) {
  auto db = std::make_unique<Database>(path);
  std::string message;
  // Ctrl-C stops the read; the drawing open before stays.
  if (!cad::readDxfFile(path, *db, message, {.showProgress = true, .stopRequested = [] {
                                               return UserBreakRaised();
                                             }})) {
    error = message.empty() ? path + ": error: the drawing could not be read" : message;
    return nullptr;
  }
  db->compact();
  return db;
}

bool readDrawingBytes(Database& db, std::string_view bytes, std::string& error, int jobs,
                      size_t pieceBytes) {
  const bool ok =
      cad::readDxfBytes(bytes, db.name(), db, error, {.jobs = jobs, .pieceBytes = pieceBytes});
  db.compact();
  return ok;
}

}  // namespace cadrt
