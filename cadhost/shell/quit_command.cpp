// QUIT (and EXIT): ends the session.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"

namespace cadshell {
namespace {

void quitCommand(Shell& shell, const std::vector<std::u16string>&) { shell.quit(); }

}  // namespace

extern constinit const Builtin kQuitCommand{
    u"QUIT", u"EXIT", u"QUIT", u"end the session (EXIT is the same)", 0, false, &quitCommand};

}  // namespace cadshell
