// What LIST shows of a drawing: counts by type and by layer, the extents and the reader's warnings.
#include "cadhost/shell/drawing_report.h"

#include "cadhost/runtime/explode.h"
#include "cadhost/runtime/hidden_mesh_content.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/text.h"
#include "platform/text/utf_convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cadshell {
namespace {

// Builds the texts that describe a drawing: the full listing, a short summary, a hint about mesh
// content that needs EXPLODE, and a note on single-precision rounding. The listing and the summary
// share the hint, each with its own indent. The functions only read the database and return their
// text without printing it, so the caller decides where it goes. Numbers go through to_chars,
// which does not depend on the locale.
std::u16string formatNumber(double value) {
  if (value == 0) value = 0;  // no "-0"
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 hold any value.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return toU16(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

std::u16string formatPoint(const cad::Point3& p) {
  std::u16string text;
  appendAll(text, u"(", formatNumber(p.x), u", ", formatNumber(p.y), u", ", formatNumber(p.z),
            u")");
  return text;
}

std::u16string padRight(std::u16string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), u' ');
  return text;
}

// "  DWG drawing, version AC1018, code page ANSI_1252": what the DWG reader found in its header.
std::u16string describeDwgFile(const cadrt::Database& db) {
  // Gives "unknown" when the variable is absent, holds something other than text, or is empty, so
  // the line always has both its parts.
  const auto textOf = [&](const char* name) -> std::u16string {
    const auto found = db.headerVariables().find(name);
    const auto* text =
        found == db.headerVariables().end() ? nullptr : std::get_if<std::u16string>(&found->second);
    return text && !text->empty() ? *text : u"unknown";
  };
  std::u16string text = u"  DWG drawing, version ";
  appendAll(text, textOf("$ACADVER"), u", code page ", textOf("$DWGCODEPAGE"), u"\n");
  return text;
}

}  // namespace

// An empty result means there is nothing to explode, and summariseDrawing tests for that. Every
// line added here must end in a line end, since summariseDrawing removes the last character
// unseen.
std::u16string describeHiddenMeshes(const cadrt::Database& db, std::u16string_view indent) {
  const cadrt::HiddenMeshContent hidden = cadrt::findHiddenMeshContent(db);
  std::u16string text;
  if (hidden.references > 0) {
    const bool one = hidden.references == 1;
    appendAll(text, indent, plural(hidden.references, u"block reference", u"block references"),
              one ? u" holds " : u" hold ",
              plural(hidden.meshEntities, u"mesh entity", u"mesh entities"),
              one ? u": EXPLODE it to export\n" : u": EXPLODE them to export\n");
  }
  if (hidden.subDMeshes > 0) {
    const bool one = hidden.subDMeshes == 1;
    appendAll(text, indent, plural(hidden.subDMeshes, u"MESH entity", u"MESH entities"),
              one ? u" holds " : u" hold ", plural(hidden.subDMeshFaces, u"face", u"faces"),
              one ? u": EXPLODE it to export\n" : u": EXPLODE them to export\n");
  }
  return text;
}

std::u16string summariseDrawing(const cadrt::Database& db) {
  std::u16string text = ConvertUtf8ToUtf16(db.name());
  appendAll(text, u": ", plural(db.modelSpaceCount(), u"entity", u"entities"), u" in model space");
  if (!db.warnings().empty()) {
    appendAll(text, u", ", plural(db.warnings().size(), u"reader warning", u"reader warnings"),
              u" (LIST shows them)");
  }
  std::u16string hidden = describeHiddenMeshes(db, u"");
  if (!hidden.empty()) {
    hidden.pop_back();  // the summary's last line ends without a line end
    appendAll(text, u"\n", hidden);
  }
  return text;
}

std::u16string describeDrawing(const cadrt::Database& db) {
  std::u16string text;
  appendAll(text, u"Drawing ", ConvertUtf8ToUtf16(db.name()), u"\n");
  appendAll(text, u"  ", plural(db.modelSpaceCount(), u"entity", u"entities"),
            u" in model space\n");
  if (db.fileFormat() == "DWG") text += describeDwgFile(db);

  const auto byType = db.countByType();
  const auto byLayer = db.countByLayer();
  // Both lists share one width, so their counts stand in the same column: a longest name of 10
  // characters gives 12 with the gap. Types are measured in UTF-8 bytes, which are never fewer
  // than their UTF-16 units, so a type outside ASCII can only widen the column.
  size_t width = 0;
  for (const auto& [type, count] : byType) width = std::max(width, type.size());
  for (const auto& [layer, count] : byLayer) width = std::max(width, layer.size());
  width += 2;
  if (!byType.empty()) {
    text += u"  By type:\n";
    for (const auto& [type, count] : byType) {
      appendAll(text, u"    ", padRight(ConvertUtf8ToUtf16(type), width),
                toU16(static_cast<long long>(count)), u"\n");
    }
  }
  if (!byLayer.empty()) {
    text += u"  By layer:\n";
    for (const auto& [layer, count] : byLayer) {
      appendAll(text, u"    ", padRight(layer, width), toU16(static_cast<long long>(count)), u"\n");
    }
  }
  text += describeHiddenMeshes(db, u"  ");
  if (const auto extents = cadrt::findDrawnExtents(db)) {
    appendAll(text, u"  Extents: ", formatPoint(extents->min), u" to ", formatPoint(extents->max),
              u"\n");
  } else {
    text += u"  Extents: none (model space holds no geometry)\n";
  }
  if (!db.warnings().empty()) {
    appendAll(text, u"  ", plural(db.warnings().size(), u"warning", u"warnings"),
              u" from the reader:\n");
    for (const auto& warning : db.warnings())
      appendAll(text, u"    ", ConvertUtf8ToUtf16(warning), u"\n");
  }
  return text;
}

std::optional<std::u16string> describePrecisionLoss(const cadrt::Database& db) {
  const std::optional<cadrt::Extents> extents = db.extents();
  if (!extents) return std::nullopt;
  // Every coordinate lies between the two corners, so the largest absolute value among their six
  // numbers bounds them all. Negative coordinates count by their size, as rounding depends on
  // magnitude and not on sign.
  double largest = 0;
  for (const cad::Point3& p : {extents->min, extents->max})
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  // frexp leaves the exponent unspecified for an infinity or a NaN, so no rounding could be worked
  // out from one.
  if (!std::isfinite(largest)) return std::nullopt;
  // A float keeps 24 significant bits: in [2^(e-1), 2^e) its steps are 2^(e-24) apart, so a value
  // is rounded by up to half of that.
  int exponent = 0;
  std::frexp(largest, &exponent);
  // frexp writes the value as a fraction in [0.5, 1) times 2^exponent, so half a step is
  // 2^(exponent - 25). For 10000 the exponent is 14 and the rounding 2^-11, about 0.0005; for
  // 40000 it is 16 and 2^-9, about 0.002.
  const double rounding = std::ldexp(1.0, exponent - 25);
  // Exponent 15 gives 2^-10, about 0.00098, which still passes, so the note starts when a
  // coordinate reaches 32768.
  if (rounding <= 0.001) return std::nullopt;
  std::u16string text = u"note: the drawing's coordinates reach ";
  appendAll(text, formatNumber(largest),
            u", more than single precision (in which OBJ vertices are written) holds to 0.001; "
            u"they may be rounded by up to ",
            formatNumber(rounding));
  return text;
}

}  // namespace cadshell
