// The answer that cancels the running prompt, as Ctrl-C does on a terminal.
#include "cadhost/shell/cancel_word.h"

namespace cadshell {

bool isCancelWord(std::string_view answer) {
  while (!answer.empty() && (answer.front() == ' ' || answer.front() == '\t')) answer.remove_prefix(1);
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\t')) answer.remove_suffix(1);
  return answer == "^C" || answer == "^c";
}

}  // namespace cadshell
