// Where the letters of a TEXT or MTEXT go: its plane in the world (insertion point, rotation or
// direction, extrusion), its lines (MTEXT's paragraph breaks, and its box width where it wraps),
// the alignment or attachment, height, width factor, slant and mirroring. MTEXT's formatting
// codes are read: heights and width factors (\H, \W) change the letters, stacked fractions
// (\S) read as a/b, special characters (\~, \\, \{, \}) are themselves, the rest (fonts,
// colours, underlines, tracking) is left out. TEXT's %% codes give their signs (°, ±, ⌀).
#pragma once

#include "cadhost/dxf/entity_records.h"
#include "cadhost/view/glyph_shapes.h"

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace cadview {

struct LaidOutText {
  // The text's plane: a point (u, v) of it is origin + u xAxis + v yAxis in the world. The axes
  // are unit vectors; a mirrored text has one of them turned round.
  glm::dvec3 origin{0}, xAxis{1, 0, 0}, yAxis{0, 1, 0};
  // A letter's point (x, y) in text units lies at (at.x + width (x + slant y), at.y + height y).
  struct Glyph {
    const GlyphShape* shape = nullptr;
    glm::dvec2 at{0};
    double width = 0, height = 0;
  };
  // One line: from x0 to x1 along its baseline at y, its capital height.
  struct Line {
    double x0 = 0, x1 = 0, y = 0, height = 0;
  };
  double slant = 0;  // tan of the oblique angle
  std::vector<Glyph> glyphs;
  std::vector<Line> lines;

  glm::dvec3 world(const glm::dvec2& p) const { return origin + p.x * xAxis + p.y * yAxis; }
};

LaidOutText layOutText(const cad::Text& text, std::u16string_view content);

// The characters of an MTEXT's lines with its formatting codes read (for tests and LIST-like
// uses): lines joined by '\n'.
std::u32string plainMText(std::u16string_view content);
// A TEXT's characters with its %% codes read.
std::u32string plainText(std::u16string_view content);

}  // namespace cadview
