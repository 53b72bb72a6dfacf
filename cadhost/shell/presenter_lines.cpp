// The terminal presenter's line source over the shell's command line: dialogs are answered from
// the same input as prompts, with the same cancel word.
#include "cadhost/shell/presenter_lines.h"

#include "cadhost/shell/utf8.h"

namespace cadshell {

std::optional<std::string> PresenterLines::readLine(std::string_view prompt) {
  const Answer answer = commandLine_.ask(fromUtf8(prompt));
  if (!answer.isText()) return std::nullopt;
  return toUtf8(answer.text);
}

void PresenterLines::write(std::string_view text) { commandLine_.print(fromUtf8(text)); }

}  // namespace cadshell
