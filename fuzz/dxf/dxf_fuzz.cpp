// libFuzzer target: any bytes through readDxfBytes must give success or one error message, never a
// crash, a hang or undefined behaviour.
#include "cadhost/dxf/dxf_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class NullSink : public cad::DrawingSink {
 public:
  void setTextVariable(std::string_view, std::u16string_view) override {}
  void setIntVariable(std::string_view, int64_t) override {}
  void setPointVariable(std::string_view, const cad::Point3&) override {}
  void addLayer(std::u16string_view, int, bool) override {}
  void beginBlock(std::u16string_view, const cad::Point3&, uint64_t) override {}
  void endBlock() override {}
  void addFace(const cad::EntityCommon&, const cad::Point3 (&)[4], int) override {}
  void addSolid(const cad::EntityCommon&, bool, const cad::Point3 (&)[4], const cad::Point3&, double) override {}
  void beginPolyline(const cad::EntityCommon&, const cad::PolylineHeader&) override {}
  void addVertex(const cad::PolylineVertex&) override {}
  void endPolyline() override {}
  void addLine(const cad::EntityCommon&, const cad::Point3&, const cad::Point3&) override {}
  void addPoint(const cad::EntityCommon&, const cad::Point3&) override {}
  void addCircle(const cad::EntityCommon&, const cad::Point3&, double, const cad::Point3&) override {}
  void addArc(const cad::EntityCommon&, const cad::Point3&, double, double, double, const cad::Point3&) override {}
  void addEllipse(const cad::EntityCommon&, const cad::Point3&, const cad::Point3&, double, double, double,
                  const cad::Point3&) override {}
  void addLwPolyline(const cad::EntityCommon&, int, double, std::span<const cad::Point3>,
                     const cad::Point3&) override {}
  void addInsert(const cad::EntityCommon&, const cad::InsertData&) override {}
  void addText(const cad::EntityCommon&, bool, const cad::Point3&, double, std::u16string_view) override {}
  void addSubDMesh(const cad::EntityCommon&, std::span<const cad::Point3>, std::span<const int32_t>) override {}
  void addOther(const cad::EntityCommon&) override {}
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
