// What a DWG file's first six bytes say.
#include "cadhost/dwg/dwg_version.h"

namespace cad::dwg {
namespace {

bool isVersionChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

std::optional<std::string> dwgVersionOf(std::string_view head) {
  if (head.size() < 6 || !head.starts_with("AC")) return std::nullopt;
  for (size_t i = 2; i < 6; ++i)
    if (!isVersionChar(head[i])) return std::nullopt;
  return std::string(head.substr(0, 6));
}

std::optional<std::string> unreadDwgVersion(std::string_view version) {
  // Version codes "AC1001" to "AC1032" compare as text; the oldest ones ("AC1.50", "AC2.10") have
  // a dot instead and would sort among them by their digits.
  const bool dotted = version.find('.') != std::string_view::npos;
  if (dotted || version < "AC1012") return std::string(version) + ": DWG before R13 is not read";
  if (version > "AC1032")
    return std::string(version) + ": DWG newer than 2018 (AC1032) is not read";
  return std::nullopt;
}

}  // namespace cad::dwg
