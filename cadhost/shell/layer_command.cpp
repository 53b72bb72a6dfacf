// -LAYER: turns layers on and off, freezes and thaws them, lists them. Off hides a layer's
// entities, which "all" still selects; frozen hides them and no selection takes them.
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"

#include <map>
#include <vector>

namespace cadshell {
namespace {

// Reads an option and a comma-separated name list, from the line or from prompts, and applies the
// change to the drawing's layers. layerCommand drives it: changeNamed turns the typed option into
// a Change, applyChange splits the list into patterns and tests each against the whole layer
// table, and "?" goes to listLayers instead. Given on the line, one option is carried out and the
// command ends; otherwise it keeps asking. Layer state lives in the database, so each round sees
// what the earlier ones did.
constexpr std::u16string_view kOptions = u"?, ON, OFF, Freeze or Thaw";

// On and Off touch only a layer's off flag, Freeze and Thaw only its frozen flag.
enum class Change { On, Off, Freeze, Thaw };

// Matches a layer name against a pattern of the name list: * any run, ? any one character,
// ignoring case.
bool matchesPattern(std::u16string_view name, std::u16string_view pattern) {
  // A used-up pattern matches only a used-up name, so "Wall" does not match "Walls".
  if (pattern.empty()) return name.empty();
  // The star first stands for nothing, then takes one character and stays in the pattern. For
  // "Walls" against "W*s" it takes "all" one by one until "s" meets "s".
  if (pattern.front() == u'*')
    return matchesPattern(name, pattern.substr(1)) ||
           (!name.empty() && matchesPattern(name.substr(1), pattern));
  // Comes after the star case, because a star may still match an empty rest; any other pattern
  // character needs one to match.
  if (name.empty()) return false;
  if (pattern.front() != u'?' &&
      ToUpperAscii(name.substr(0, 1)) != ToUpperAscii(pattern.substr(0, 1)))
    return false;
  return matchesPattern(name.substr(1), pattern.substr(1));
}

// Cuts the list at commas, trims each piece and drops empty ones: "Walls, ,Doors" gives "Walls"
// and "Doors". An empty list gives no names, which applyChange refuses.
std::vector<std::u16string> splitNames(std::u16string_view list) {
  std::vector<std::u16string> names;
  size_t start = 0;
  // With no comma left, the end of the list serves as one, so the last name is taken too and start
  // then passes the size, ending the loop. After a trailing comma start equals the size, which
  // substr still accepts.
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(u',', start), list.size());
    const std::u16string name(TrimAsciiSpace(list.substr(start, comma - start)));
    if (!name.empty()) names.push_back(name);
    start = comma + 1;
  }
  return names;
}

void listLayers(Shell& shell, const cadrt::Database& db) {
  const std::map<std::u16string, size_t> counts = db.countByLayer();
  std::u16string text = db.layers().empty() ? u"The drawing has no layer table" : u"Layers:";
  for (const cadrt::LayerInfo& layer : db.layers()) {
    const auto count = counts.find(layer.name);
    // A layer without entities may have no entry in the counts and is shown with 0.
    const size_t n = count == counts.end() ? 0 : count->second;
    appendAll(text, u"\n  ", Quoted(layer.name), u" colour ", toU16(layer.colour),
              layer.off ? u", off" : u", on", layer.frozen ? u", frozen" : u"", u", ",
              toU16(static_cast<long long>(n)), n == 1 ? u" entity" : u" entities");
  }
  shell.commandLine().printLine(text);
}

// Applies one change to the layers the list names; false when a name matched no layer.
bool applyChange(Shell& shell, cadrt::Database& db, Change change, std::u16string_view list) {
  const std::vector<std::u16string> patterns = splitNames(list);
  if (patterns.empty()) {
    shell.error(u"-LAYER needs a layer name (or a list: Walls,Doors, or * for all)");
    return false;
  }
  // Stays empty when the header has no $CLAYER or holds something other than a string there; then
  // no named layer is kept from being frozen.
  std::u16string current;
  if (const auto it = db.headerVariables().find("$CLAYER"); it != db.headerVariables().end())
    if (const auto* name = std::get_if<std::u16string>(&it->second)) current = *name;
  std::vector<std::u16string> changed;
  bool allFound = true;
  for (const std::u16string& pattern : patterns) {
    bool found = false;
    for (size_t i = 0; i < db.layers().size(); ++i) {
      // A copy, so that the name and old flags remain usable after setLayerState.
      const cadrt::LayerInfo layer = db.layers()[i];
      if (!matchesPattern(layer.name, pattern)) continue;
      // Set before the check for the current layer: refusing to freeze that one is no "no layer"
      // error, and Freeze with * goes on to freeze the others.
      found = true;
      if (change == Change::Freeze && EqualsIgnoringAsciiCase(layer.name, current)) {
        shell.commandLine().printLine(u"cannot freeze the current layer " + Quoted(layer.name));
        continue;
      }
      // setLayerState takes both flags, so the one this change does not concern is carried over.
      // Thawing a layer that is off and frozen gives off = true and frozen = false: it stays
      // hidden until turned on.
      const bool off = change == Change::Off || (change != Change::On && layer.off);
      const bool frozen = change == Change::Freeze || (change != Change::Thaw && layer.frozen);
      db.setLayerState(i, off, frozen);
      changed.push_back(layer.name);
    }
    if (!found) {
      shell.error(u"no layer " + Quoted(pattern) + u" in the drawing (-LAYER ? lists them)");
      allFound = false;
    }
  }
  // Patterns that matched have taken effect even if another found nothing, so they are reported in
  // either case.
  if (!changed.empty()) {
    std::u16string text = change == Change::On       ? u"on:"
                          : change == Change::Off    ? u"off:"
                          : change == Change::Freeze ? u"frozen:"
                                                     : u"thawed:";
    for (const std::u16string& name : changed) appendAll(text, u" ", name);
    shell.commandLine().printLine(text);
  }
  return allFound;
}

// Freeze and Thaw also go by their first letter; other shortenings such as "FR" give nullopt,
// which the caller reports as an unknown option.
std::optional<Change> changeNamed(std::u16string_view typed) {
  if (EqualsIgnoringAsciiCase(typed, u"ON")) return Change::On;
  if (EqualsIgnoringAsciiCase(typed, u"OFF")) return Change::Off;
  if (EqualsIgnoringAsciiCase(typed, u"F") || EqualsIgnoringAsciiCase(typed, u"Freeze"))
    return Change::Freeze;
  if (EqualsIgnoringAsciiCase(typed, u"T") || EqualsIgnoringAsciiCase(typed, u"Thaw"))
    return Change::Thaw;
  return std::nullopt;
}

const char16_t* namesPrompt(Change change) {
  switch (change) {
    case Change::On:
      return u"Enter name list of layer(s) to turn on:";
    case Change::Off:
      return u"Enter name list of layer(s) to turn off:";
    case Change::Freeze:
      return u"Enter name list of layer(s) to freeze:";
    case Change::Thaw:
      return u"Enter name list of layer(s) to thaw:";
  }
  return u"";
}

void layerCommand(Shell& shell, const std::vector<std::u16string>& args) {
  cadrt::Database* db = shell.drawing();
  if (!db) {
    shell.error(u"no drawing is open; OPEN FILE opens one");
    return;
  }
  // Given on its line it makes that one change; asked, it asks for options until Enter alone.
  const bool once = !args.empty();
  std::vector<std::u16string> given = args;
  while (true) {
    std::optional<std::u16string> option;
    if (once) {
      option = given[0];
    } else {
      const Answer answer = shell.commandLine().ask(u"Enter an option [?/ON/OFF/Freeze/Thaw]:");
      // An empty answer, or one that is not text, ends the command; changes made in earlier rounds
      // stay.
      if (!answer.isText() || TrimAsciiSpace(answer.text).empty()) return;
      option = std::u16string(TrimAsciiSpace(answer.text));
    }
    if (*option == u"?") {
      listLayers(shell, *db);
    } else if (const auto change = changeNamed(*option)) {
      // The names are argument 1, after the option. In the asking loop an empty list is passed, so
      // they are asked for in each round.
      const auto names =
          shell.argument(once ? given : std::vector<std::u16string>{}, 1, namesPrompt(*change),
                         u"layer names separated by commas; * matches any run");
      // Getting no names ends the whole command, even in the asking loop, whereas a wrong option
      // or an unmatched name there only leads to the next prompt.
      if (!names) return;
      if (!applyChange(shell, *db, *change, *names) && once) return;
    } else {
      shell.error(u"-LAYER takes " + std::u16string(kOptions) + u", not " + Quoted(*option));
      if (once) return;
    }
    if (once) return;
  }
}

}  // namespace

extern constinit const Builtin kLayerCommand{
    u"-LAYER",
    u"-LA",
    u"-LAYER [ON|OFF|FREEZE|THAW NAMES | ?]",
    u"turn layers on or off, freeze or thaw them (off: hidden, still selected by all; frozen: "
    u"hidden and never selected), or list them",
    2,
    false,
    &layerCommand,
    true};

}  // namespace cadshell
