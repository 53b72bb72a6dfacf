// What the DXF reader hands over: each record of a drawing, in file order, to a sink that stores
// it. The host runtime's database implements this; reader tests use a recording sink.
#pragma once

#include "cadhost/dxf/entity_records.h"

#include <cstdint>
#include <string_view>

namespace cad {

class DrawingSink {
 public:
  virtual ~DrawingSink() = default;

  // HEADER section, e.g. ("$ACADVER", u"AC1032"), ("$INSUNITS", 4), ("$EXTMIN", {0, 0, 0}).
  virtual void setTextVariable(std::string_view name, std::u16string_view value) = 0;
  virtual void setIntVariable(std::string_view name, int64_t value) = 0;
  virtual void setPointVariable(std::string_view name, const Point3& value) = 0;

  // TABLES section. A negative colour means the layer is off.
  virtual void addLayer(std::u16string_view name, int colour, bool frozen) = 0;

  // BLOCKS section: every entity between beginBlock and endBlock belongs to that block.
  virtual void beginBlock(std::u16string_view name, const Point3& base, uint64_t handle) = 0;
  virtual void endBlock() = 0;

  // One whole entity (a POLYLINE with its vertices): to the open block, else to paper space when
  // common.paperSpace, else to model space. What `entity` holds is described in entity_records.h.
  virtual void addEntity(const EntityCommon& common, const EntityData& entity) = 0;

  // Something a real writer does that is not fatal, as a full message:
  // "part.dxf:412: warning: POLYLINE #2F: 71 says 8 vertices, 6 found".
  virtual void addWarning(std::string_view message) = 0;
};

}  // namespace cad
