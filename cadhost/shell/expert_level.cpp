// The host variable EXPERT, read and checked in one place.
#include "cadhost/shell/expert_level.h"

#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"

namespace cadshell {

std::optional<int> parseExpertLevel(std::u16string_view text) {
  const std::optional<int> level = parseNumber(TrimAsciiSpace(text));
  if (!level || *level > 5) return std::nullopt;
  return level;
}

int expertLevel() {
  const std::optional<std::u16string> value = cadrt::getVariable(u"EXPERT");
  if (!value) return 0;
  return parseExpertLevel(*value).value_or(0);
}

}  // namespace cadshell
