// The colour a model-space entity is drawn in, resolved as the view resolves it: its true colour
// (group 420) when it has one, else its own colour index, BYLAYER the colour of its layer (its true
// colour where it has one), BYBLOCK white (model space has no block to take it from; entities that
// EXPLODE took out of a block got the reference's colour then).
#pragma once

#include "cadhost/view/aci_colours.h"

#include <cstdint>
#include <vector>

namespace cadrt {
struct DrawingStore;
}

namespace cadview {

struct DrawnColour {
  bool trueColour =
      false;      // rgb is the entity's (or its layer's) true colour; index means nothing then
  int index = 7;  // 1..255
  Rgb rgb;        // the true colour, or what index stands for in the view's table
  friend bool operator==(const DrawnColour&, const DrawnColour&) = default;
};

// The layers' colours of one drawing, taken once; `of` then costs a few loads an entity.
class EntityColours {
 public:
  explicit EntityColours(const cadrt::DrawingStore& store);
  // The colour of model-space entity `entity` (an index of the store's records).
  DrawnColour of(uint32_t entity) const;

 private:
  const cadrt::DrawingStore& store_;
  std::vector<uint8_t> layerColours_;      // by layer index
  std::vector<int32_t> layerTrueColours_;  // by layer index: 0xRRGGBB, -1 none
};

}  // namespace cadview
