// -VIEW: the standard views (directly, or through Orthographic) and views saved by name.
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"

namespace cadshell {
namespace {

// Runs -VIEW as a fixed order of tests: a standard view's name first, then Orthographic with its
// second argument, then ?, and last Save, Restore and Delete, which need a view name. Changes to
// the view go through view.owner->change with a lambda that edits the session. An argument that
// comes back empty ends the command with nothing changed.
constexpr std::u16string_view kOptions =
    u"?, Delete, Orthographic, Restore, Save, or a standard view: Top, Bottom, Front, Back, Left, "
    u"Right, SWiso, SEiso, NEiso, NWiso";

// Turns the view and leaves the framing to a pending fit; setting zoomAfterFit to 1 drops a factor
// that an earlier ZOOM nX gathered there.
void showStandard(ShellView& view, cadview::StandardView standard) {
  view.owner->change([standard](cadview::ViewSession& session) {
    cadview::setViewPoint(session.state, cadview::viewPointOf(standard));
    session.fitPending = true;
    session.zoomAfterFit = 1;
  });
}

// A keyword by its capital letters or in full, ignoring case: "BA" or "back" for BAck.
bool matches(std::u16string_view typed, std::u16string_view keyword) {
  std::u16string shortForm;
  // Bottom gives B and BAck gives BA, so a typed b means Bottom and never BAck.
  for (const char16_t c : keyword)
    if (c >= u'A' && c <= u'Z') shortForm += c;
  // Without this a keyword that has no capitals would match an empty text.
  if (shortForm.empty()) shortForm = keyword;
  return EqualsIgnoringAsciiCase(typed, keyword) || EqualsIgnoringAsciiCase(typed, shortForm);
}

void viewCommand(Shell& shell, const std::vector<std::u16string>& args) {
  ShellView& view = shell.view();
  const auto option = shell.argument(
      args, 0, u"Enter an option [?/Delete/Orthographic/Restore/Save] or a standard view:",
      kOptions);
  if (!option) return;
  const std::u16string_view typed = commandName(std::u16string_view(*option));
  if (const auto standard = cadview::standardViewNamed(typed)) return showStandard(view, *standard);
  if (matches(typed, u"Orthographic")) {
    const auto which =
        shell.argument(args, 1, u"Enter an option [Top/Bottom/Front/BAck/Left/Right]:",
                       u"Top, Bottom, Front, BAck, Left or Right");
    if (!which) return;
    struct Choice {
      const char16_t* keyword;
      cadview::StandardView view;
    };
    for (const Choice& c : {Choice{u"Top", cadview::StandardView::Top},
                            Choice{u"Bottom", cadview::StandardView::Bottom},
                            Choice{u"Front", cadview::StandardView::Front},
                            Choice{u"BAck", cadview::StandardView::Back},
                            Choice{u"Left", cadview::StandardView::Left},
                            Choice{u"Right", cadview::StandardView::Right}})
      if (matches(*which, c.keyword)) return showStandard(view, c.view);
    shell.error(u"-VIEW Orthographic takes Top, Bottom, Front, BAck, Left or Right, not " +
                Quoted(*which));
    return;
  }
  // This is a copy, good for listing and for the check below; the lambda at the end looks the name
  // up again, because its iterator must belong to the session being changed.
  const auto saved = view.owner->session().saved;
  if (typed == u"?") {
    std::u16string text = saved.empty() ? u"No saved views" : u"Saved views:";
    for (const auto& [name, state] : saved) appendAll(text, u" ", name);
    shell.commandLine().printLine(text);
    return;
  }
  // Each of these keywords has a single capital, so S, R and D are enough.
  const bool save = matches(typed, u"Save"), restore = matches(typed, u"Restore"),
             remove = matches(typed, u"Delete");
  if (!save && !restore && !remove) {
    shell.error(u"-VIEW takes " + std::u16string(kOptions) + u", not " + Quoted(*option));
    return;
  }
  const auto name = shell.argument(args, 1,
                                   save      ? u"Enter view name to save:"
                                   : restore ? u"Enter view name to restore:"
                                             : u"Enter view name to delete:",
                                   u"a view name");
  if (!name) return;
  // Names are stored and looked up in ASCII upper case, so "Plan" and "plan" are the same view.
  const std::u16string key = ToUpperAscii(*name);
  // Save comes before the check for an existing name, since it may create one; a view already
  // saved under that name is overwritten.
  if (save) {
    // With a fit still pending the view is saved as "fitted to the drawing".
    view.owner->change([&key](cadview::ViewSession& session) { session.saved[key] = session; });
    return;
  }
  if (!saved.contains(key)) {
    shell.error(u"no saved view " + Quoted(*name) + u" (-VIEW ? lists them)");
    return;
  }
  // The lambda serves both remaining options. For a restore the cast assigns only the SavedView
  // part of the session, and members outside that part keep their values.
  view.owner->change([&key, remove](cadview::ViewSession& session) {
    const auto it = session.saved.find(key);
    if (it == session.saved.end()) return;
    if (remove)
      session.saved.erase(it);
    else
      static_cast<cadview::SavedView&>(session) = it->second;
  });
}

}  // namespace

extern constinit const Builtin kViewCommand{
    u"-VIEW",
    nullptr,
    u"-VIEW [OPTION [NAME]]",
    u"show a standard view (top, front, swiso, ...) or save, restore, delete and list named views",
    2,
    false,
    &viewCommand,
    true};

}  // namespace cadshell
