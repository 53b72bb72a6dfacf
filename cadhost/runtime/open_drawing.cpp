// openDrawing: a database filled by the DXF reader, from a DXF file or from the DXF that the DWG
// reader makes of a DWG file (and the same for DXF bytes in memory, for tests).
#include "cadhost/dwg/dwg_reader.h"
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/runtime/runtime.h"
#include "platform/userbreak/progress.h"
#include "platform/userbreak/user_break.h"

namespace cadrt {
namespace {

std::unique_ptr<Database> openDwg(const std::string& path, std::string& error) {
  cad::dwg::DwgAsDxf converted;
  if (const auto failure = cad::dwg::readDwgAsDxf(
          path, {.stopRequested = [] { return UserBreakRaised(); }}, converted)) {
    error = failure->message;
    return nullptr;
  }
  auto db = std::make_unique<Database>(path);
  db->setFileFormat("DWG");
  for (const std::string& warning : converted.warnings) db->addWarning(warning);
  // The places in the DXF reader's messages are lines of the DXF made of the drawing.
  const std::optional<cad::ReadError> failure = cad::readDxfBytes(
      converted.dxf, path + " (as DXF)", *db, {.stopRequested = [] { return UserBreakRaised(); }});
  if (failure) {
    error = failure->message();
    return nullptr;
  }
  db->makeHandlesUnique();
  db->compact();
  return db;
}

}  // namespace

std::unique_ptr<Database> openDrawing(const std::string& path, std::string& error) {
  // A DWG by its first bytes, whatever its name; anything else (folders and pipes too) is the DXF
  // reader's to read or refuse.
  if (cad::dwg::dwgVersionOfFile(path)) return openDwg(path, error);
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
  db->makeHandlesUnique();
  db->compact();
  return db;
}

bool readDrawingBytes(Database& db, std::string_view bytes, std::string& error, int jobs,
                      size_t pieceBytes) {
  const std::optional<cad::ReadError> failure =
      cad::readDxfBytes(bytes, db.name(), db, {.jobs = jobs, .pieceBytes = pieceBytes});
  error = failure ? failure->message() : std::string();
  if (!failure) db.makeHandlesUnique();
  db.compact();
  return !failure;
}

}  // namespace cadrt
