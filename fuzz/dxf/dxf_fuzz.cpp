// libFuzzer target: any bytes through readDxfBytes must give success or one error message, never a
// crash, a hang or undefined behaviour; read again on threads, in small pieces, they must give the
// same result, message and warnings.
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/dxf/ignoring_sink.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class NullSink : public cad::IgnoringSink {
 public:
  std::vector<std::string> warnings;
  void addWarning(std::string_view message) override {
    if (message.substr(0, 9) != "fuzz.dxf:") std::abort();
    warnings.emplace_back(message);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
  NullSink sink;
  const std::optional<cad::ReadError> error =
      cad::readDxfBytes(bytes, "fuzz.dxf", sink, {.jobs = 1});
  const bool ok = !error;
  const std::string message = error ? error->message() : std::string();
  // The contract: success with no message, or failure with one "fuzz.dxf..." message.
  if (ok != message.empty() || (!ok && message.substr(0, 8) != "fuzz.dxf")) std::abort();

  NullSink threaded;
  // Pieces of 1 to 64 bytes put seams everywhere; at most 16 of them keep the runs fast.
  const size_t piece = std::max<size_t>(size > 0 ? 1 + data[size - 1] % 64 : 1, size / 16);
  const std::optional<cad::ReadError> threadedError =
      cad::readDxfBytes(bytes, "fuzz.dxf", threaded, {.jobs = 2, .pieceBytes = piece});
  const bool threadedOk = !threadedError;
  const std::string threadedMessage = threadedError ? threadedError->message() : std::string();
  if (threadedOk != ok || threadedMessage != message || threaded.warnings != sink.warnings)
    std::abort();
  return 0;
}
