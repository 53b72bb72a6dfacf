// Reals by std::from_chars (no locale decides what a comma means), points as three of them.
#include "cadhost/shell/view_numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace cadshell {

// Reads a real only when the whole text is one finite number, and a point only when it is exactly
// three such reals. parseReal narrows the text to ASCII for std::from_chars, and parsePoint cuts
// at the commas and passes it each piece. White space is refused.
std::optional<double> parseReal(std::u16string_view text) {
  std::string ascii;
  for (const char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  // std::from_chars takes a leading minus but no plus.
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (error != std::errc() || end != ascii.data() + ascii.size() || ascii.empty() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<glm::dvec3> parsePoint(std::u16string_view text) {
  glm::dvec3 p;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(u',');
    // The first two pieces must end at a comma and the third must not, so 1,2 and 1,2,3,4 both
    // fail.
    if ((comma == std::u16string_view::npos) != (i == 2)) return std::nullopt;
    const auto v = parseReal(text.substr(0, comma));
    if (!v) return std::nullopt;
    p[i] = *v;
    if (i < 2) text.remove_prefix(comma + 1);
  }
  return p;
}

}  // namespace cadshell
