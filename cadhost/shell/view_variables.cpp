// PERSPECTIVE, kept in the view state.
#include "cadhost/shell/view_variables.h"

#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"

namespace cadshell {

// Ties the name PERSPECTIVE to the perspective flag of the view session, read as 0 or 1 and
// written through view.owner->change. setViewVariable gets no name, so its caller must have asked
// isViewVariable first.
bool isViewVariable(std::u16string_view name) {
  return EqualsIgnoringAsciiCase(name, u"PERSPECTIVE");
}

std::optional<std::u16string> viewVariable(Shell& shell, std::u16string_view name) {
  if (!isViewVariable(name)) return std::nullopt;
  return shell.view().owner->session().state.perspective ? u"1" : u"0";
}

void setViewVariable(Shell& shell, std::u16string_view value) {
  // The match is exact: 01 is refused and the flag stays as it was.
  if (value != u"0" && value != u"1") {
    shell.error(u"PERSPECTIVE takes 0 (parallel) or 1 (perspective), not " + Quoted(value));
    return;
  }
  const bool on = value == u"1";
  shell.view().owner->change(
      [on](cadview::ViewSession& session) { session.state.perspective = on; });
}

}  // namespace cadshell
