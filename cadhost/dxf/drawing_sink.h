// What the DXF reader hands over: each record of a drawing, in file order, to a sink that stores
// it. The host runtime's database implements this; reader tests use a recording sink.
#pragma once

#include "cadhost/dxf/entity_records.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

namespace cad {

// Entities of model and paper space that a sink stores on another thread, for it to take whole
// into the drawing later (DrawingSink::takeBatch). Positions (EntityCommon::where) are not final
// in a batch: a sink that keeps them makes none.
class EntityBatch {
 public:
  virtual ~EntityBatch() = default;
  // Empties the batch for the next entities.
  virtual void clear() = 0;
  // As DrawingSink::addEntity, for an entity of model or paper space, never of a block.
  virtual void addEntity(const EntityCommon& common, const EntityData& entity) = 0;
};

// The VPORT table's "*ACTIVE" entry: how the drawing was looked at when it was saved.
struct Viewport {
  Point3 direction{0, 0, 1};        // 16/26/36: from the target towards the viewer
  Point3 target;                    // 17/27/37
  double centreX = 0, centreY = 0;  // 12/22: the view's centre about the target, on the screen
  // 40: of model space shown at the target; none (NaN) in an entry that does not give it, which
  // then says nothing of how the drawing was looked at (the drawing opens fitted).
  double height = std::numeric_limits<double>::quiet_NaN();
  double aspect = 1;       // 41: width / height
  double lensLength = 50;  // 42: millimetres, for a perspective view
  double twistDeg = 0;     // 51
  int viewMode = 0;        // 71: 1 perspective
};

class DrawingSink {
 public:
  virtual ~DrawingSink() = default;

  // HEADER section, e.g. ("$ACADVER", u"AC1032"), ("$INSUNITS", 4), ("$EXTMIN", {0, 0, 0}).
  virtual void setTextVariable(std::string_view name, std::u16string_view value) = 0;
  virtual void setIntVariable(std::string_view name, int64_t value) = 0;
  virtual void setPointVariable(std::string_view name, const Point3& value) = 0;

  // TABLES section. A negative colour means the layer is off.
  virtual void addLayer(std::u16string_view name, int colour, bool frozen) = 0;
  // A layer's true colour (its entry's group 420, 0xRRGGBB), after its addLayer; entities by
  // layer are drawn in it rather than in the layer's colour number.
  virtual void setLayerTrueColour(std::u16string_view name, int32_t rgb) {
    (void)name;
    (void)rgb;
  }
  // The first "*ACTIVE" entry of the VPORT table (a drawing of tiled viewports has one each).
  virtual void setActiveViewport(const Viewport& viewport) { (void)viewport; }

  // BLOCKS section: every entity between beginBlock and endBlock belongs to that block.
  virtual void beginBlock(std::u16string_view name, const Point3& base, uint64_t handle) = 0;
  virtual void endBlock() = 0;

  // One whole entity (a POLYLINE with its vertices): to the open block, else to paper space when
  // common.paperSpace, else to model space. What `entity` holds is described in entity_records.h.
  virtual void addEntity(const EntityCommon& common, const EntityData& entity) = 0;

  // Something a real writer does that is not fatal, as a full message:
  // "part.dxf:412: warning: POLYLINE #2F: 71 says 8 vertices, 6 found".
  virtual void addWarning(std::string_view message) = 0;

  // A reader that reads ahead on several threads may store entities in batches, each used by one
  // thread at a time, and hand them over in file order on the caller's thread, where the sink
  // takes each as if its entities had come through addEntity then. makeBatch returns null for a
  // sink without batches; takeBatch returns false, changing nothing, for a batch it cannot take
  // whole, whose entities the reader then reads again and hands over one by one.
  virtual std::unique_ptr<EntityBatch> makeBatch() { return nullptr; }
  virtual bool takeBatch(EntityBatch& batch) {
    (void)batch;
    return false;
  }
};

}  // namespace cad
