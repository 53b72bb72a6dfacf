// The shell's menu bar: menu files loaded by group, and the pull-downs placed at positions.
#include "cadhost/shell/menu_bar.h"

#include "cadhost/shell/builtin.h"
#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"

#include <algorithm>

namespace cadshell {

// Keeps the loaded menu files apart from the bar, which is only a list of slots naming a group and
// a pull-down number. Readers look a slot's pull-down up afresh through pullDown and findGroup, so
// a menu file loaded again changes what the bar shows without touching its slots. A file must be
// added before runMenuCommand can place its pull-downs. describe, describeCommand and itemMacro
// count items alike, leaving separators out, so a number shown by one is the number another
// accepts.
void MenuBar::addMenuFile(MenuFile menu) {
  for (auto& existing : menus_) {
    if (EqualsIgnoringAsciiCase(existing.group, menu.group)) {
      existing = std::move(menu);
      return;
    }
  }
  menus_.push_back(std::move(menu));
}

bool MenuBar::removeMenuFile(std::u16string_view group) {
  const size_t erased = std::erase_if(
      menus_, [&](const MenuFile& menu) { return EqualsIgnoringAsciiCase(menu.group, group); });
  std::erase_if(slots_,
                [&](const Slot& slot) { return EqualsIgnoringAsciiCase(slot.group, group); });
  return erased > 0;
}

// The pointer goes into `menus_` and holds only until the next addMenuFile, which may move or
// overwrite the entries.
const MenuFile* MenuBar::findGroup(std::u16string_view group) const {
  for (const auto& menu : menus_) {
    if (EqualsIgnoringAsciiCase(menu.group, group)) return &menu;
  }
  return nullptr;
}

// Null when the group is not loaded or, after a reload, no longer has that number; callers must
// allow for a slot without a pull-down.
const PullDown* MenuBar::pullDown(const Slot& slot) const {
  const MenuFile* menu = findGroup(slot.group);
  if (!menu) return nullptr;
  for (const auto& pop : menu->pullDowns) {
    if (pop.number == slot.popNumber) return &pop;
  }
  return nullptr;
}

std::u16string MenuBar::runMenuCommand(std::u16string_view command) {
  const std::u16string_view text = TrimAsciiSpace(command);
  const auto eq = text.find(u'=');
  if (text.empty() || ToUpperAscii(text[0]) != u'P' || eq == std::u16string_view::npos) {
    return u"menu command '" + std::u16string(text) +
           u"' is not of the form Pnn=+GROUP.popN or Pnn=-";
  }
  // The P is at index 0, so `eq` is at least 1 and the length cannot wrap; "P10=-" gives "10".
  const auto position = parseNumber(text.substr(1, eq - 1));
  if (!position || *position == 0) {
    return u"menu command '" + std::u16string(text) +
           u"': the position must be a number from 1 to 9999";
  }
  const std::u16string_view action = TrimAsciiSpace(text.substr(eq + 1));
  if (action == u"-") {
    // The others keep their positions, so a gap stays; clearing an empty position succeeds too.
    std::erase_if(slots_, [&](const Slot& s) { return s.position == *position; });
    return u"";
  }
  // The last dot splits the action, so a group name may itself hold dots: "+A.B.pop2" is group
  // A.B, number 2.
  const auto dot = action.rfind(u'.');
  if (action.substr(0, 1) != u"+" || dot == std::u16string_view::npos ||
      !EqualsIgnoringAsciiCase(action.substr(dot + 1, 3), u"POP")) {
    return u"menu command '" + std::u16string(text) +
           u"' is not of the form Pnn=+GROUP.popN or Pnn=-";
  }
  const std::u16string group(TrimAsciiSpace(action.substr(1, dot - 1)));
  const auto popNumber = parseNumber(action.substr(dot + 4));
  if (!popNumber) {
    return u"menu command '" + std::u16string(text) + u"': '" +
           std::u16string(action.substr(dot + 1)) + u"' is no popN";
  }
  const MenuFile* menu = findGroup(group);
  if (!menu)
    return u"menu command '" + std::u16string(text) + u"': no menu group '" + group +
           u"' is loaded";
  // Checked before anything changes: a command that fails leaves the bar as it was.
  const bool present = std::any_of(menu->pullDowns.begin(), menu->pullDowns.end(),
                                   [&](const PullDown& p) { return p.number == *popNumber; });
  if (!present) {
    return u"menu command '" + std::u16string(text) + u"': menu group '" + menu->group +
           u"' has no POP" + toU16(*popNumber);
  }
  // Placing a pull-down again (a module loaded a second time) moves it rather than doubling it.
  std::erase_if(slots_, [&](const Slot& s) {
    return EqualsIgnoringAsciiCase(s.group, menu->group) && s.popNumber == *popNumber;
  });
  // Runs after the old slot is gone. With A at 1 and B at 2, placing A at 2 removes A, moves B to
  // 3 and puts A at 2; position 1 stays empty.
  for (auto& slot : slots_) {
    if (slot.position >= *position) ++slot.position;
  }
  slots_.push_back({*position, menu->group, *popNumber});
  std::sort(slots_.begin(), slots_.end(),
            [](const Slot& a, const Slot& b) { return a.position < b.position; });
  return u"";
}

std::u16string MenuBar::describe() const {
  if (slots_.empty()) return u"The menu bar is empty.\n";
  std::u16string text;
  for (const auto& slot : slots_) {
    const PullDown* pop = pullDown(slot);
    appendAll(text, u"P", toU16(slot.position), u"  ", pop ? pop->title : u"?", u"  (", slot.group,
              u".POP", toU16(slot.popNumber), u")\n");
    // A slot whose pull-down is gone still gets its line, with "?" as title, but has no items to
    // list.
    if (!pop) continue;
    int number = 0;
    for (const auto& item : pop->items) {
      const std::u16string indent(static_cast<size_t>(4 + 2 * item.depth), u' ');
      if (item.separator) {
        appendAll(text, indent, u"    --\n");
        continue;
      }
      ++number;
      appendAll(text, indent, toU16(slot.position), u".", toU16(number), u"  ", item.label);
      if (!item.macro.empty()) appendAll(text, u"  [", item.macro, u"]");
      text += u"\n";
    }
  }
  return text;
}

std::optional<std::u16string> MenuBar::itemMacro(int position, int item) const {
  for (const auto& slot : slots_) {
    if (slot.position != position) continue;
    const PullDown* pop = pullDown(slot);
    if (!pop) return std::nullopt;
    int number = 0;
    for (const auto& entry : pop->items) {
      if (entry.separator) continue;
      // An item without a macro is still counted and gives an empty text, unlike the nullopt for
      // no such item.
      if (++number == item) return entry.macro;
    }
  }
  return std::nullopt;
}

std::optional<std::u16string> MenuBar::describeCommand(std::u16string_view name) const {
  for (const auto& slot : slots_) {
    const PullDown* pop = pullDown(slot);
    if (!pop) continue;
    int number = 0;
    for (const auto& entry : pop->items) {
      if (entry.separator) continue;
      ++number;
      const std::vector<std::u16string> lines = splitMacro(entry.macro);
      if (lines.empty()) continue;
      const std::u16string_view command = commandName(TrimAsciiSpace(lines.front()));
      if (!EqualsIgnoringAsciiCase(command, name)) continue;
      std::u16string text = entry.label;
      appendAll(text, u" (menu ", pop->title, u", ", toU16(slot.position), u".", toU16(number),
                u")");
      return text;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<int, int>> parseMenuItemReference(std::u16string_view text) {
  text = TrimAsciiSpace(text);
  if (!text.empty() && ToUpperAscii(text[0]) == u'P') text.remove_prefix(1);
  const auto dot = text.find(u'.');
  if (dot == std::u16string_view::npos) return std::nullopt;
  const auto position = parseNumber(text.substr(0, dot));
  const auto item = parseNumber(text.substr(dot + 1));
  if (!position || !item) return std::nullopt;
  return std::pair{*position, *item};
}

MenuMacro parseMacro(std::u16string_view macro) {
  const auto startsWithCancel = [](std::u16string_view text) {
    return text.size() >= 2 && text[0] == u'^' && ToUpperAscii(text[1]) == u'C';
  };
  std::u16string_view rest = TrimAsciiSpace(macro);
  if (rest.size() >= 3 && rest[0] == u'*' && startsWithCancel(rest.substr(1)))
    rest.remove_prefix(1);
  MenuMacro parsed;
  while (startsWithCancel(rest)) {
    rest.remove_prefix(2);
    parsed.cancelsFirst = true;
  }
  std::vector<std::u16string>& lines = parsed.lines;
  if (TrimAsciiSpace(rest).empty()) return parsed;
  size_t start = 0;
  while (true) {
    const auto semi = rest.find(u';', start);
    lines.emplace_back(rest.substr(
        start, semi == std::u16string_view::npos ? std::u16string_view::npos : semi - start));
    if (semi == std::u16string_view::npos) break;
    start = semi + 1;
  }
  // A trailing ";" is the Enter that ends the macro's last command line, not an empty answer more.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return parsed;
}

std::vector<std::u16string> splitMacro(std::u16string_view macro) {
  return parseMacro(macro).lines;
}

}  // namespace cadshell
