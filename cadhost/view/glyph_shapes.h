// Letters as filled shapes for the view: each character's outline from a font that fontconfig
// finds (the desktop's sans-serif, then any installed font that has the character, so Chinese,
// Japanese and Korean text is drawn where such a font is installed), read by FreeType and filled
// with triangles by GLU's tessellator. Shared by every walk of every thread: made once a character
// and kept for the life of the process.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace cadview {

// One character in text units: 1 is the height of a capital letter (a CAD text's height), x runs
// along the baseline from the character's origin.
struct GlyphShape {
  double advance = 0;                // to the next character's origin
  std::vector<glm::vec2> triangles;  // three corners a triangle; empty for a blank
};

// The shape of `c`. Characters no font has come as an open box of the usual width; with no font
// at all every character does. The reference stays valid for the life of the process.
const GlyphShape& glyphShape(char32_t c);

// Whether a real font was found (false: only the boxes are drawn).
bool haveFont();

}  // namespace cadview
