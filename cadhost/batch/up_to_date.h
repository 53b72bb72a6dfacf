// Whether a drawing needs exporting again: beside each OBJ a small hidden stamp file,
// ".NAME.obj.cadbatch", records the options the OBJ was made with and the drawing and OBJ it
// saw. A drawing is up to date when its OBJ is newer than it, is the very file the stamp saw (the
// same device, inode, size and modification time), and the options are the same; a drawing found
// without meshes is stamped too, so that a second run does not open it again while it is unchanged.
#pragma once

#include "cadhost/batch/file_identity.h"
#include "cadhost/batch/worker_protocol.h"

#include <optional>
#include <string>

namespace cadbatch {

struct Stamp {
  std::string options;                  // what the export did, one "name=value" line each
  Outcome outcome = Outcome::Exported;  // Exported or NoMeshes
  long long meshes = 0;
  long long faces = 0;
};

std::string stampPathFor(const std::string& obj);

// The stamp's outcome and counts when the drawing is up to date; nullopt when it must run.
std::optional<Stamp> upToDate(const std::string& drawing, const std::string& obj,
                              const std::string& options);

// Records that `obj` (or, for NoMeshes, nothing) came from the drawing with `options`: the drawing
// as the worker read it and the OBJ as it was written (Exported only). Written to a temporary file
// and renamed: a stamp is whole or not there. False when it could not be written (the drawing then
// runs again next time, which is no harm).
bool writeStamp(const std::string& obj, const Stamp& stamp, const FileIdentity& drawingRead,
                const std::optional<FileIdentity>& objWritten);

}  // namespace cadbatch
