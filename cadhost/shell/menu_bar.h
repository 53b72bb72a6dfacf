// The shell's menu bar: menu files loaded by group, and the pull-downs placed at positions.
#pragma once

#include "cadhost/shell/menu_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadshell {

class MenuBar {
 public:
  // Adds a menu file; one with the same group name (case-insensitive) is replaced.
  void addMenuFile(MenuFile menu);
  // Takes the menu group away with its pull-downs in the bar; false when no such group is loaded.
  bool removeMenuFile(std::u16string_view group);

  // Runs a menu command. "Pnn=+GROUP.popN" places pull-down N of GROUP at position nn, moving the
  // pull-downs at nn and after one place on; "Pnn=-" takes the pull-down at nn away. Returns an
  // empty text on success, else what is wrong, e.g. "no menu group 'Vantril' is loaded".
  std::u16string runMenuCommand(std::u16string_view command);

  struct Slot {
    int position = 0;
    std::u16string group;
    int popNumber = 0;
  };
  // The pull-downs in the bar, by position.
  const std::vector<Slot>& slots() const { return slots_; }
  const PullDown* pullDown(const Slot& slot) const;

  // The text MENU shows: each pull-down with its position and numbered items.
  std::u16string describe() const;

  // The menu item that runs command `name` (its macro's first line, any case, "_" allowed), as
  // HELP shows it: "Export to OBJ... (menu Vantril, 10.1)"; nullopt when no item runs it.
  std::optional<std::u16string> describeCommand(std::u16string_view name) const;

  // The macro of item `item` (1-based, separators not counted) of the pull-down at `position`.
  std::optional<std::u16string> itemMacro(int position, int item) const;

 private:
  const MenuFile* findGroup(std::u16string_view group) const;

  std::vector<MenuFile> menus_;
  std::vector<Slot> slots_;  // sorted by position
};

// "10.1" or "P10.1": position 10, item 1; nullopt for anything else.
std::optional<std::pair<int, int>> parseMenuItemReference(std::u16string_view text);

// A menu macro as it runs: whether it starts by cancelling what runs (leading "^C", or "*^C" of a
// macro written to repeat, which runs once here), and its command-line answers, ";" being Enter.
// "^C^C_OPEN;a.dxf" cancels first and gives {"_OPEN", "a.dxf"}.
struct MenuMacro {
  bool cancelsFirst = false;
  std::vector<std::u16string> lines;
};
MenuMacro parseMacro(std::u16string_view macro);
// parseMacro's lines alone.
std::vector<std::u16string> splitMacro(std::u16string_view macro);

}  // namespace cadshell
