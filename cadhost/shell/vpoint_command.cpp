// VPOINT: look at the drawing from a point (its direction from the target), then fit it.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "cadhost/shell/view_numbers.h"
#include "platform/text/quoted.h"

#include <cstdio>

namespace cadshell {
namespace {

// Offers the present direction in the prompt, written by shortText, and turns the view to the
// point that parsePoint reads from the answer. A malformed or zero point is reported before the
// session is touched, so a refused answer leaves the view as it was.
std::u16string shortText(double v) {
  char buf[32];
  // %.6g needs at most 13 characters for a finite double, as in -1.23457e-308.
  std::snprintf(buf, sizeof buf, "%.6g", v == 0 ? 0.0 : v);  // no "-0"
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

void vpointCommand(Shell& shell, const std::vector<std::u16string>& args) {
  ShellView& view = shell.view();
  const glm::dvec3 d = view.owner->session().state.direction;
  const std::u16string current = shortText(d.x) + u"," + shortText(d.y) + u"," + shortText(d.z);
  const auto text = shell.argument(args, 0, u"Specify a view point <" + current + u">:",
                                   u"a view point x,y,z such as 1,-1,1 (not 0,0,0)");
  if (!text) return;
  const auto point = parsePoint(*text);
  // A point of length zero gives no direction to look from.
  if (!point || glm::length(*point) == 0) {
    shell.error(u"VPOINT takes a view point x,y,z other than 0,0,0, not " + Quoted(*text));
    return;
  }
  // The turn leaves the framing to the pending fit, and the 1 clears a factor left there by an
  // earlier ZOOM.
  view.owner->change([&point](cadview::ViewSession& session) {
    cadview::setViewPoint(session.state, *point);
    session.fitPending = true;
    session.zoomAfterFit = 1;
  });
}

}  // namespace

extern constinit const Builtin kVpointCommand{
    u"VPOINT",
    nullptr,
    u"VPOINT X,Y,Z",
    u"look at the drawing from the point X,Y,Z towards the origin (1,-1,1: south-east "
    u"isometric) and fit it",
    1,
    false,
    &vpointCommand,
    true};

}  // namespace cadshell
