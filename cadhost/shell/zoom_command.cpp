// ZOOM: Extents (and All, which is the same in a 3D view) fit the drawing; a scale 2X zooms in by
// two from where the view is.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "cadhost/shell/view_numbers.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"

namespace cadshell {
namespace {

// Sorts the answer into two cases: the words for a fit mark one as pending, and a positive number
// followed by X scales either that pending fit or the present view. Both return as soon as they
// have changed the session, so whatever reaches the end is reported as an error.
void zoomCommand(Shell& shell, const std::vector<std::u16string>& args) {
  ShellView& view = shell.view();
  const auto option = shell.argument(args, 0, u"Enter a scale factor (nX) or [All/Extents]:",
                                     u"All, Extents or a scale factor such as 2X or 0.5X");
  if (!option) return;
  std::u16string_view typed = *option;
  if (EqualsIgnoringAsciiCase(typed, u"E") || EqualsIgnoringAsciiCase(typed, u"Extents") ||
      EqualsIgnoringAsciiCase(typed, u"A") || EqualsIgnoringAsciiCase(typed, u"All")) {
    view.owner->change([](cadview::ViewSession& session) {
      session.fitPending = true;
      session.zoomAfterFit = 1;
    });
    return;
  }
  // The X is required: a plain 2 ends in the error below, and so do 0X and -1X.
  if (!typed.empty() && (typed.back() == u'X' || typed.back() == u'x')) {
    const auto factor = parseReal(typed.substr(0, typed.size() - 1));
    if (factor && *factor > 0) {
      // While a fit is pending the factors multiply up, so 2X and then 3X leave 6. Otherwise 2X
      // halves the view height, which shows things twice as large.
      view.owner->change([by = *factor](cadview::ViewSession& session) {
        if (session.fitPending)
          session.zoomAfterFit *= by;
        else
          session.state.height /= by;
      });
      return;
    }
  }
  shell.error(u"ZOOM takes All, Extents or a scale factor such as 2X, not " + Quoted(*option));
}

}  // namespace

extern constinit const Builtin kZoomCommand{
    u"ZOOM", u"Z",  u"ZOOM E | ZOOM 2X", u"fit the view to the drawing (E), or zoom by a factor",
    1,       false, &zoomCommand,        true};

}  // namespace cadshell
