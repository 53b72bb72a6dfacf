// Reading a DWG drawing: the DWG reader program (dwg_reader.mjs under Node.js, LibreDWG compiled to
// WebAssembly) turns it into DXF in a process of its own, one drawing a process, with a time limit
// and a memory limit; the host's DXF reader then reads that DXF.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cad::dwg {

struct DwgReadOptions {
  // Asked about every 50 ms while the reader runs; true stops it (the user's Ctrl-C).
  std::function<bool()> stopRequested = {};
  // 0: the defaults, or CADHOST_DWG_TIME_LIMIT (seconds) and CADHOST_DWG_MEMORY_LIMIT (MB).
  std::chrono::milliseconds timeLimit{0};
  uint64_t memoryLimitBytes = 0;
};

struct DwgAsDxf {
  std::string dxf;                    // the drawing as ASCII DXF, in the drawing's code page
  std::vector<std::string> warnings;  // what the DXF leaves out ("FILE: warning: ...")
};

struct DwgReadFailure {
  std::string message;   // "house.dwg: error: ..." as users see it
  bool stopped = false;  // stopRequested said so
};

// The version of the DWG file at `path` ("AC1032"); nullopt when it is no regular file (a folder, a
// named pipe: nothing waits for a writer) or does not start with a DWG signature.
std::optional<std::string> dwgVersionOfFile(const std::string& path);

// Reads the DWG file at `path` into `out`. Nothing when it was read; else why not, naming `path`:
// a version not read, a file the reader cannot read (truncated, damaged, a trap in LibreDWG), a
// reader that is not installed (Node.js, the package) and how to install it, a reader that ran
// past its limits.
std::optional<DwgReadFailure> readDwgAsDxf(const std::string& path, const DwgReadOptions& options,
                                           DwgAsDxf& out);

// Where the reader program is looked for: CADHOST_DWG_READER, else cadhost-dwg/dwg_reader.mjs
// beside the host's runtime library (build/bin/ in a build tree, lib/ in an installed one).
std::string dwgReaderScript();

}  // namespace cad::dwg
