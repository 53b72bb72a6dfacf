// openDrawing: a database filled by the DXF reader (and the same for bytes in memory, for tests).
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/runtime/runtime.h"
#include "platform/userbreak/progress.h"
#include "platform/userbreak/user_break.h"

namespace cadrt {

std::unique_ptr<Database> openDrawing(const std::string& path, std::string& error) {
  auto db = std::make_unique<Database>(path);
  // Ctrl-C stops the read; the drawing open before stays.
  const cad::ReadOptions options{
      .showProgress = true,
      .stopRequested = [] { return UserBreakRaised(); },
      .onProgress = [](uint64_t read,
                       uint64_t size) { ReportProgress(ProgressKind::Reading, read, size); }};
  if (const std::optional<cad::ReadError> failure = cad::readDxfFile(path, *db, options)) {
    error = failure->message();
    return nullptr;
  }
  db->compact();
  return db;
}

bool readDrawingBytes(Database& db, std::string_view bytes, std::string& error, int jobs,
                      size_t pieceBytes) {
  const std::optional<cad::ReadError> failure =
      cad::readDxfBytes(bytes, db.name(), db, {.jobs = jobs, .pieceBytes = pieceBytes});
  error = failure ? failure->message() : std::string();
  db.compact();
  return !failure;
}

}  // namespace cadrt
