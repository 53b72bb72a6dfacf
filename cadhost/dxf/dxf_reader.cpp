// Entry points of the DXF reader: file and memory input over one parser.
#include "cadhost/dxf/dxf_reader.h"

namespace cad {

bool readDxfFile(const std::string& path, DrawingSink& sink, std::string& message,
                 const ReadOptions& options) {
  message = path + ": error: the DXF reader is not built yet";
  return false;
}

bool readDxfBytes(std::span<const char> bytes, std::string_view displayName, DrawingSink& sink,
                  std::string& message) {
  message = std::string(displayName) + ": error: the DXF reader is not built yet";
  return false;
}

}  // namespace cad
