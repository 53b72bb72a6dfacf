// Shared helpers of the DXF reader tests: read a fixture and capture what the sink received.
#pragma once

#include "cadhost/dxf/dxf_reader.h"
#include "tests/dxf/dxf_fixture.h"
#include "tests/dxf/recording_sink.h"

#include <string>
#include <string_view>

namespace cad::test {

// The reader's result as tests compare it: whether the drawing was read, and the message users
// would see (empty when it was).
inline bool succeeded(const std::optional<ReadError>& error, std::string& message) {
  message = error ? error->message() : std::string();
  return !error;
}

struct ReadResult {
  bool ok = false;
  std::string message;
  RecordingSink sink;
};

inline ReadResult readBytes(std::string_view bytes, std::string_view name = "t.dxf") {
  ReadResult r;
  r.ok = succeeded(readDxfBytes(std::span<const char>(bytes.data(), bytes.size()), name, r.sink),
                   r.message);
  return r;
}

// The listing wrapped in an ENTITIES section and EOF.
inline std::string entities(std::string_view body) {
  return "0 SECTION\n2 ENTITIES\n" + std::string(body) + "\n0 ENDSEC\n0 EOF\n";
}

// Sink lines that are entities (no header variables), with positions removed so that ASCII and
// binary readings compare equal.
inline std::string withoutPositions(const RecordingSink& sink) {
  std::string out;
  for (std::string line : sink.lines) {
    for (size_t at = line.find(" @"); at != std::string::npos; at = line.find(" @", at)) {
      size_t end = line.find(' ', at + 2);
      line.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace cad::test
