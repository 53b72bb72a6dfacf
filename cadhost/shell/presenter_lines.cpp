// The terminal presenter's line source over the shell's command line: dialogs are answered from
// the same input as prompts, with the same cancel word.
#include "cadhost/shell/presenter_lines.h"

#include "platform/mfc/utf_convert.h"

namespace cadshell {

std::optional<std::string> PresenterLines::readLine(std::string_view prompt) {
  const Answer answer = commandLine_.ask(ConvertUtf8ToUtf16(prompt));
  if (!answer.isText()) return std::nullopt;
  return ConvertUtf16ToUtf8(answer.text);
}

void PresenterLines::write(std::string_view text) { commandLine_.print(ConvertUtf8ToUtf16(text)); }

}  // namespace cadshell
