// The standard 256-entry colour index of CAD drawings, as shown on a dark background.
#pragma once

#include <cstdint>

namespace cadview {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour numbers that name no colour of their own.
constexpr int kByBlock = 0;
constexpr int kByLayer = 256;

// The colour of index 1..255 (7 is white: the view's background is dark). Indices outside that
// range give white, as index 7 does.
Rgb aciColour(int index);

}  // namespace cadview
