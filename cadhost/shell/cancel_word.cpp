// The answer that cancels the running prompt, as Ctrl-C does on a terminal.
#include "cadhost/shell/cancel_word.h"

#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"

namespace cadshell {

bool isCancelWord(std::u16string_view answer) {
  const std::u16string_view word = TrimAsciiSpace(answer);
  return word == u"^C" || word == u"^c";
}

}  // namespace cadshell
