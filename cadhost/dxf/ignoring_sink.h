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
  void addFace(const EntityCommon&, const Point3 (&)[4], int) override {}
  void addSolid(const EntityCommon&, bool, const Point3 (&)[4], const Point3&, double) override {}
  void beginPolyline(const EntityCommon&, const PolylineHeader&) override {}
  void addVertex(const PolylineVertex&) override {}
  void endPolyline() override {}
  void addLine(const EntityCommon&, const Point3&, const Point3&) override {}
  void addPoint(const EntityCommon&, const Point3&) override {}
  void addCircle(const EntityCommon&, const Point3&, double, const Point3&) override {}
  void addArc(const EntityCommon&, const Point3&, double, double, double, const Point3&) override {}
  void addEllipse(const EntityCommon&, const Point3&, const Point3&, double, double, double,
                  const Point3&) override {}
  void addLwPolyline(const EntityCommon&, int, double, std::span<const Point3>,
                     const Point3&) override {}
  void addInsert(const EntityCommon&, const InsertData&) override {}
  void addText(const EntityCommon&, bool, const Point3&, double, std::u16string_view) override {}
  void addSubDMesh(const EntityCommon&, std::span<const Point3>,
                   std::span<const int32_t>) override {}
  void addOther(const EntityCommon&) override {}
  void addWarning(std::string_view) override {}
};

}  // namespace cad
