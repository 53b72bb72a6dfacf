// Text layout: the characters and their codes first (TEXT's %% codes, MTEXT's formatting), then
// the lines measured and placed by the alignment, then the plane in the world.
#include "cadhost/view/text_layout.h"

#include "cadhost/runtime/affine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace cadview {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
// Below the baseline, in capital heights: where "bottom" alignment puts the descenders.
constexpr double kDescent = 1.0 / 3;
// MTEXT's distance from baseline to baseline at spacing 1, in capital heights.
constexpr double kLineSpacing = 5.0 / 3;
constexpr int kTabSpaces = 4;

struct Char {
  char32_t c = 0;
  double height = 1, width = 1;  // factors of the text's height and width factor
};
using Line = std::vector<Char>;

// UTF-16 to code points; a lone surrogate reads as U+FFFD.
std::u32string codePoints(std::u16string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(u);
    }
  }
  return out;
}

char32_t lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// TEXT: %%d degree, %%p plus-minus, %%c diameter, %%% per cent, %%nnn the character nnn; the
// underline and overline switches (%%u, %%o, %%k) are left out.
std::u32string readTextCodes(std::u16string_view content) {
  const std::u32string s = codePoints(content);
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%' || i + 2 >= s.size() || s[i + 1] != '%') {
      out.push_back(s[i]);
      continue;
    }
    const char32_t code = lower(s[i + 2]);
    if (code == 'd' || code == 'p' || code == 'c' || code == '%') {
      out.push_back(code == 'd'   ? U'\u00B0'
                    : code == 'p' ? U'\u00B1'
                    : code == 'c' ? U'\u2300'
                                  : U'%');
      i += 2;
    } else if (code == 'u' || code == 'o' || code == 'k') {
      i += 2;
    } else if (i + 4 < s.size() && std::all_of(s.begin() + long(i) + 2, s.begin() + long(i) + 5,
                                               [](char32_t d) { return d >= '0' && d <= '9'; })) {
      out.push_back((s[i + 2] - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0'));
      i += 4;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// A number of a code's value ("2.5x" gives 2.5 and relative); false when there is none.
bool numberOf(std::u32string_view value, double& number, bool& relative) {
  std::string ascii;
  for (char32_t c : value) {
    if (c > 127) return false;
    ascii.push_back(static_cast<char>(c));
  }
  relative = !ascii.empty() && (ascii.back() == 'x' || ascii.back() == 'X');
  if (relative) ascii.pop_back();
  const char* end = ascii.data() + ascii.size();
  const auto [p, ec] = std::from_chars(ascii.data(), end, number);
  return ec == std::errc() && p == end && std::isfinite(number) && number > 0;
}

// MTEXT's characters by line, its codes read.
std::vector<Line> readMTextCodes(std::u16string_view content) {
  const std::u32string s = codePoints(content);
  std::vector<Line> lines(1);
  struct Format {
    double height = 1, width = 1;
  };
  std::vector<Format> groups{Format{}};
  auto put = [&](char32_t c) {
    lines.back().push_back({c, groups.back().height, groups.back().width});
  };
  // The value of a code that runs to a ';' (or to the end).
  auto valueFrom = [&](size_t& i) {
    const size_t start = i;
    while (i < s.size() && s[i] != ';') ++i;
    return std::u32string_view(s).substr(start, i - start);
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (c == '{') {
      groups.push_back(groups.back());
      continue;
    }
    if (c == '}') {
      if (groups.size() > 1) groups.pop_back();
      continue;
    }
    if (c == '^' && i + 1 < s.size()) {  // caret codes: ^I tab, ^J line break, ^M return
      const char32_t n = s[i + 1];
      if (n == 'I' || n == 'J' || n == 'M' || n == ' ') {
        ++i;
        if (n == 'J') lines.emplace_back();
        if (n == 'I') put('\t');
        if (n == ' ') put('^');
        continue;
      }
    }
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    if (c != '\\' || i + 1 >= s.size()) {
      put(c);
      continue;
    }
    const char32_t code = s[++i];
    switch (code) {
      case 'P':
      case 'N':
      case 'X':
        lines.emplace_back();
        break;
      case '~':
        put(U'\u00A0');
        break;
      case '\\':
      case '{':
      case '}':
        put(code);
        break;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        break;  // underline, overline, strike-through: not drawn
      case 'H':
      case 'W': {
        ++i;
        const std::u32string_view value = valueFrom(i);
        double v = 0;
        bool relative = false;
        if (numberOf(value, v, relative)) {
          double& target = code == 'H' ? groups.back().height : groups.back().width;
          // An absolute height is in drawing units; the text's height is not known here, so it
          // is marked by a negative factor and resolved in the layout.
          target = relative ? target * v : (code == 'H' ? -v : v);
        }
        break;
      }
      case 'S': {  // a stacked fraction: a^b, a/b or a#b read as a/b
        ++i;
        for (const char32_t f : valueFrom(i)) put(f == '^' || f == '#' ? U'/' : f);
        break;
      }
      case 'A':
      case 'C':
      case 'c':
      case 'F':
      case 'f':
      case 'Q':
      case 'T':
      case 'p':
        ++i;
        valueFrom(i);
        break;
      default:
        put(code);
        break;
    }
  }
  return lines;
}

double advanceOf(char32_t c) {
  if (c == '\t') return kTabSpaces * glyphShape(' ').advance;
  if (c == U'\u00A0') return glyphShape(' ').advance;
  if (c < 0x20) return 0;
  return glyphShape(c).advance;
}

double heightOf(const Char& ch, double height) {
  return ch.height < 0 ? -ch.height : ch.height * height;
}

// The lines laid out from x = 0, the first on baseline 0 and each next one `spacing` (for letters
// of the text's height; more where its letters are taller) below: glyphs and line extents, and
// where each line's glyphs start (one more entry at the end).
std::vector<size_t> placeLines(const std::vector<Line>& lines, double height, double widthFactor,
                               double spacing, LaidOutText& out) {
  std::vector<size_t> first;
  double y = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    first.push_back(out.glyphs.size());
    double tallest = 0;
    for (const Char& ch : lines[n]) tallest = std::max(tallest, heightOf(ch, height));
    if (tallest <= 0) tallest = height;
    if (n > 0) y -= spacing * std::max(1.0, tallest / height);
    double x = 0;
    for (const Char& ch : lines[n]) {
      const double h = heightOf(ch, height);
      const double w = h * widthFactor * ch.width;
      if (ch.c > 0x20 && ch.c != U'\u00A0') out.glyphs.push_back({&glyphShape(ch.c), {x, y}, w, h});
      x += advanceOf(ch.c) * w;
    }
    out.lines.push_back({0, x, y, tallest});
  }
  first.push_back(out.glyphs.size());
  return first;
}

// Moves the glyphs of line n (and the line) by dx, dy.
void shiftLine(LaidOutText& out, size_t line, size_t firstGlyph, size_t endGlyph, double dx,
               double dy) {
  for (size_t g = firstGlyph; g < endGlyph; ++g) out.glyphs[g].at += glm::dvec2{dx, dy};
  out.lines[line].x0 += dx, out.lines[line].x1 += dx, out.lines[line].y += dy;
}

// Breaks lines longer than width at their last blank that fits (a word longer than the width
// stays whole).
std::vector<Line> wrapped(const std::vector<Line>& lines, double width, double height,
                          double widthFactor) {
  std::vector<Line> out;
  for (const Line& line : lines) {
    Line current;
    double x = 0;
    size_t lastBlank = SIZE_MAX;
    for (const Char& ch : line) {
      const double w = advanceOf(ch.c) * heightOf(ch, height) * widthFactor * ch.width;
      if (x + w > width && ch.c != ' ' && lastBlank != SIZE_MAX) {
        Line rest(current.begin() + long(lastBlank) + 1, current.end());
        current.resize(lastBlank);
        out.push_back(std::move(current));
        current = std::move(rest);
        x = 0;
        for (const Char& r : current)
          x += advanceOf(r.c) * heightOf(r, height) * widthFactor * r.width;
        lastBlank = SIZE_MAX;
      }
      if (ch.c == ' ') lastBlank = current.size();
      current.push_back(ch);
      x += w;
    }
    out.push_back(std::move(current));
  }
  return out;
}

glm::dvec3 toGlm(const cad::Point3& p) { return {p.x, p.y, p.z}; }

LaidOutText layOutMText(const cad::Text& t, std::u16string_view content) {
  LaidOutText out;
  const double height = t.height > 0 && std::isfinite(t.height) ? t.height : 1;
  std::vector<Line> lines = readMTextCodes(content);
  if (t.width > 0 && std::isfinite(t.width)) lines = wrapped(lines, t.width, height, 1);
  const double factor = t.lineSpacing > 0 && std::isfinite(t.lineSpacing) ? t.lineSpacing : 1;
  const double spacing = kLineSpacing * height * factor;
  // Lines as placed from x 0 along baselines 0, -spacing, ..., then each moved by the attachment.
  const std::vector<size_t> firstGlyph = placeLines(lines, height, 1, spacing, out);
  const int attachment = std::clamp(t.attachment, 1, 9);
  const int column = (attachment - 1) % 3, row = (attachment - 1) / 3;
  const double lastBaseline = out.lines.empty() ? 0 : out.lines.back().y;
  const double firstHeight = out.lines.empty() ? height : out.lines.front().height;
  // Top: the first line's capitals reach the point; bottom: the last line's descenders do.
  const double dy = row == 0   ? -firstHeight
                    : row == 1 ? (-firstHeight - lastBaseline + kDescent * height) / 2
                               : -lastBaseline + kDescent * height;
  for (size_t n = 0; n < out.lines.size(); ++n) {
    const double w = out.lines[n].x1 - out.lines[n].x0;
    const double dx = column == 0 ? 0 : column == 1 ? -w / 2 : -w;
    shiftLine(out, n, firstGlyph[n], firstGlyph[n + 1], dx, dy);
  }
  const cadrt::Vec3 n = cadrt::normalised(t.extrusion);
  cadrt::Vec3 x{0, 0, 0};
  const cadrt::Vec3& d = t.direction;
  if (d.x != 0 || d.y != 0 || d.z != 0)
    x = cadrt::normalised(cadrt::add(d, cadrt::scaled(n, -cadrt::dot(d, n))), {0, 0, 0});
  if (x.x == 0 && x.y == 0 && x.z == 0) {
    const cadrt::Affine f = cadrt::ocsFrame(n);
    const double r = std::isfinite(t.rotationDeg) ? t.rotationDeg * kDegree : 0;
    x = cadrt::add(cadrt::scaled(f.col[0], std::cos(r)), cadrt::scaled(f.col[1], std::sin(r)));
  }
  out.origin = toGlm(t.at);
  out.xAxis = toGlm(x);
  out.yAxis = toGlm(cadrt::cross(n, x));
  return out;
}

LaidOutText layOutPlainText(const cad::Text& t, std::u16string_view content) {
  LaidOutText out;
  double height = t.height > 0 && std::isfinite(t.height) ? t.height : 1;
  double widthFactor = t.widthFactor > 0 && std::isfinite(t.widthFactor) ? t.widthFactor : 1;
  const std::u32string s = readTextCodes(content);
  Line line;
  for (const char32_t c : s) line.push_back({c, 1, 1});
  double natural = 0;
  for (const Char& ch : line) natural += advanceOf(ch.c) * height * widthFactor;
  const cadrt::Affine f = cadrt::ocsFrame(t.extrusion);
  double rotation = std::isfinite(t.rotationDeg) ? t.rotationDeg * kDegree : 0;
  // Aligned and fit: the baseline runs from the first point to the second, whatever the rotation;
  // aligned scales the height with the width, fit only the width.
  cad::Point3 anchor = t.at;
  const double dx = t.alignment.x - t.at.x, dy = t.alignment.y - t.at.y;
  const double span = std::hypot(dx, dy);
  const bool fitted = (t.horizontal == 3 || t.horizontal == 5) && span > 0 && natural > 0;
  double shiftX = 0, shiftY = 0;
  if (fitted) {
    rotation = std::atan2(dy, dx);
    if (t.horizontal == 3) height *= span / natural;
    if (t.horizontal == 5) widthFactor *= span / natural;
    natural = span;
  } else if (t.horizontal != 0 || t.vertical != 0) {
    anchor = t.alignment;
    const int h = t.horizontal;
    shiftX = h == 1 || h == 4 ? -natural / 2 : h == 2 ? -natural : 0;
    const int v = h == 4 ? 2 : t.vertical;
    shiftY = v == 1 ? kDescent * height : v == 2 ? -height / 2 : v == 3 ? -height : 0;
  }
  placeLines({line}, height, widthFactor, 0, out);
  shiftLine(out, 0, 0, out.glyphs.size(), shiftX, shiftY);
  out.slant =
      std::isfinite(t.obliqueDeg) ? std::tan(std::clamp(t.obliqueDeg, -85.0, 85.0) * kDegree) : 0;
  const glm::dvec3 f0 = toGlm(f.col[0]), f1 = toGlm(f.col[1]);
  out.origin = toGlm(cadrt::ocsToWorld(anchor, t.extrusion));
  out.xAxis = std::cos(rotation) * f0 + std::sin(rotation) * f1;
  out.yAxis = -std::sin(rotation) * f0 + std::cos(rotation) * f1;
  if (t.generation & 2) out.xAxis = -out.xAxis;  // mirrored left to right
  if (t.generation & 4) out.yAxis = -out.yAxis;  // upside down
  return out;
}

}  // namespace

LaidOutText layOutText(const cad::Text& text, std::u16string_view content) {
  return text.isMText ? layOutMText(text, content) : layOutPlainText(text, content);
}

std::u32string plainMText(std::u16string_view content) {
  std::u32string out;
  const std::vector<Line> lines = readMTextCodes(content);
  for (size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) out.push_back('\n');
    for (const Char& c : lines[n]) out.push_back(c.c);
  }
  return out;
}

std::u32string plainText(std::u16string_view content) { return readTextCodes(content); }

}  // namespace cadview
