// EntityColours: an entity's colour number resolved through its layer.
#include "cadhost/view/entity_colour.h"

#include "cadhost/runtime/drawing_store.h"

#include <cstdlib>

namespace cadview {
namespace {

// The sign is dropped before the range check, so -3 gives 3. Numbers outside 1 to 255, such as 0
// or 256, fall back to 7.
uint8_t colourIndexOf(int colour) {
  const int c = std::abs(colour);
  return c >= 1 && c <= 255 ? static_cast<uint8_t>(c) : 7;
}

}  // namespace

EntityColours::EntityColours(const cadrt::DrawingStore& store)
    : store_(store),
      layerColours_(store.layerNames.size(), 7),
      layerTrueColours_(store.layerNames.size(), -1) {
  for (const cadrt::LayerInfo& info : store.layers) {
    const auto it = store.layerIndex.find(info.name);
    // A layer whose name is not in the index keeps the defaults set above: index 7 and no true
    // colour (-1).
    if (it == store.layerIndex.end()) continue;
    layerColours_[it->second] = colourIndexOf(info.colour);
    layerTrueColours_[it->second] = info.trueColour;
  }
}

DrawnColour EntityColours::of(uint32_t entity) const {
  auto trueColour = [](int32_t c) {
    return DrawnColour{
        true,
        0,
        {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)}};
  };
  // The entity's own true colour wins, then its number. 0x102030 unpacks to 16, 32, 48.
  if (const int32_t c = store_.trueColourOf(entity); c >= 0) return trueColour(c);
  const int number = store_.colourOf(entity);
  int index = 7;
  if (number == kByLayer) {
    const uint16_t layer = store_.records[entity].layer;
    // The layer index is checked against the table sizes; one beyond them ends at index 7, as
    // BYBLOCK does.
    if (layer < layerTrueColours_.size() && layerTrueColours_[layer] >= 0)
      return trueColour(layerTrueColours_[layer]);
    index = layer < layerColours_.size() ? layerColours_[layer] : 7;
  } else if (number != kByBlock) {
    index = colourIndexOf(number);
  }
  return {false, index, aciColour(index)};
}

}  // namespace cadview
