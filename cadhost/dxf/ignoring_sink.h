// A sink that ignores every record: the base for sinks that look at a few kinds only (counting,
// checking a file without storing it).
#pragma once

#include "cadhost/dxf/drawing_sink.h"

namespace cad {

class IgnoringSink : public DrawingSink {
 public:
  void setTextVariable(std::string_view, std::u16string_view) override {}
  void setIntVariable(std::string_view, int64_t) override {}
  void setPointVariable(std::string_view, const Point3&) override {}
  void addLayer(std::u16string_view, int, bool) override {}
  void beginBlock(std::u16string_view, const Point3&, uint64_t) override {}
  void endBlock() override {}
  void addEntity(const EntityCommon&, const EntityData&) override {}
  void addWarning(std::string_view) override {}
};

}  // namespace cad
