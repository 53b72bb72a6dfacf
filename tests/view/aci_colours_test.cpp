// The colour index: the fixed colours, the hue pattern of 10..249 (within 1 of the formula but for
// the model-space table's known dark pastel exceptions), the greys.
#include "cadhost/view/aci_colours.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace {

using cadview::aciColour;
using cadview::Rgb;

TEST(AciColours, FixedColours) {
  struct Case {
    int index;
    Rgb rgb;
  };
  for (const Case& c :
       {Case{1, {255, 0, 0}}, Case{2, {255, 255, 0}}, Case{3, {0, 255, 0}}, Case{4, {0, 255, 255}},
        Case{5, {0, 0, 255}}, Case{6, {255, 0, 255}}, Case{7, {255, 255, 255}},
        Case{8, {128, 128, 128}}, Case{9, {192, 192, 192}}, Case{10, {255, 0, 0}},
        Case{11, {255, 127, 127}}, Case{12, {165, 0, 0}}, Case{13, {165, 82, 82}},
        Case{109, {0x13, 0x58, 0x17}}, Case{250, {0, 0, 0}}, Case{251, {101, 101, 101}},
        Case{253, {153, 153, 153}}, Case{255, {255, 255, 255}},
        // Not colours of their own: by block, by layer, out of range.
        Case{0, {255, 255, 255}}, Case{256, {255, 255, 255}}, Case{-1, {255, 255, 255}}})
    EXPECT_EQ(aciColour(c.index), c.rgb) << "index " << c.index;
}

TEST(AciColours, HuesFollowTheirPatternButForTheKnownExceptions) {
  const std::set<int> exceptions = {109, 119, 129, 139, 147, 149, 157, 159, 167, 169, 177,
                                    179, 187, 189, 197, 199, 209, 219, 229, 239, 249};
  for (int i = 10; i < 250; ++i) {
    const int offset = (i - 10) % 10;
    constexpr int kValues[] = {255, 165, 127, 76, 38};
    const double value = kValues[offset / 2] / 255.0;
    const double saturation = offset % 2 ? 0.5 : 1.0;
    const double hue = (i - 10) / 10 * 15.0 / 60.0;  // in sixths of the circle
    auto channel = [&](double n) {
      const double k = std::fmod(n + hue, 6.0);
      return std::lround(255 *
                         (value - value * saturation * std::max(0.0, std::min({k, 4 - k, 1.0}))));
    };
    const Rgb c = aciColour(i);
    const bool close = std::abs(c.r - channel(5)) <= 1 && std::abs(c.g - channel(3)) <= 1 &&
                       std::abs(c.b - channel(1)) <= 1;
    EXPECT_EQ(close, !exceptions.count(i)) << "index " << i;
  }
}

}  // namespace
