// What the host does with each drawing: the script lines of the export (or the person's own
// script with the OBJ path filled in), the options that decide whether an OBJ is up to date,
// and the request that gives one drawing to a worker. New per-drawing steps are one more field
// here, one more line in jobRequest and one more line in optionsKey.
#pragma once

#include "cadhost/batch/drawing_list.h"

#include <optional>
#include <string>
#include <vector>

namespace cadbatch {

struct ExportChoices {
  std::vector<std::string> selections{"all"};  // answers to the export's selection prompt
  bool explode = false;
  bool groupByLayer = false;  // the export through OBJOUT LAYERS
  bool colours = false;       // ... and COLOURS: an MTL beside the OBJ (mtlPathOf)
  bool yUp = false;
  bool png = false;  // a picture beside the OBJ (pngPathOf), after the export or the script
  // Without png: where the batch's page keeps small pictures of its own (thumbnailPathOf); empty:
  // none. Not part of the stamp's options: the OBJ does not depend on it.
  std::string thumbnails;
  // A person's own script instead of the export: its lines and its path (for messages).
  std::optional<std::vector<std::string>> script;
  std::string scriptPath;
  std::vector<std::string> modules;       // absolute paths
  std::vector<std::string> moduleHashes;  // each module's SHA-256: a rebuilt one redoes the OBJs
};

// The lines of a script file: "\r\n" or "\n" ends, a byte-order mark dropped.
std::vector<std::string> splitScriptLines(const std::string& text);

// The options as the stamp records them, one "name=value" line each.
std::string optionsKey(const ExportChoices& choices);

// The job request for one drawing (see worker_protocol.h), ending in "run\n".
std::string jobRequest(const ExportChoices& choices, const BatchDrawing& drawing);

// The MTL beside an OBJ, as the writer library names it: "/out/house.mtl" for "/out/house.obj".
std::string mtlPathOf(const std::string& obj);

// The picture beside an OBJ: "/out/house.png" for "/out/house.obj".
std::string pngPathOf(const std::string& obj);

// The person's script line with "{obj}" and "{drawing}" filled in, in one pass: a path that holds
// "{drawing}" or "{obj}" stays as it is.
std::string fillIn(const std::string& line, const BatchDrawing& drawing);

}  // namespace cadbatch
