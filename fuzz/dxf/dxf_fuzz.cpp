// libFuzzer target: any bytes through readDxfBytes must give success or one error message, never a
// crash, a hang or undefined behaviour.
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/dxf/ignoring_sink.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class NullSink : public cad::IgnoringSink {
 public:
  void addWarning(std::string_view message) override {
    if (message.substr(0, 9) != "fuzz.dxf:") std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NullSink sink;
  std::string message;
  bool ok = cad::readDxfBytes(std::span<const char>(reinterpret_cast<const char*>(data), size),
                              "fuzz.dxf", sink, message);
  // The contract: success with no message, or failure with one "fuzz.dxf..." message.
  if (ok != message.empty() || (!ok && message.substr(0, 8) != "fuzz.dxf")) std::abort();
  return 0;
}
