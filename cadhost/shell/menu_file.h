// Reading menu files of the common .mnu layout: ***POPn sections of [label]macro items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cadshell {

struct MenuItem {
  std::u16string label;    // mnemonic marks removed: "&Export..." reads "Export..."
  std::u16string macro;    // as written, e.g. "^C^CVantril"
  bool separator = false;  // "[--]"
  int depth = 0;           // nesting under "[->Sub]" items

  bool operator==(const MenuItem&) const = default;
};

struct PullDown {
  int number = 0;        // n of ***POPn
  std::u16string title;  // the section's first label
  std::vector<MenuItem> items;

  bool operator==(const PullDown&) const = default;
};

struct MenuFile {
  std::u16string group;  // ***MENUGROUP=NAME, else the file's base name without extension
  std::vector<PullDown> pullDowns;
  std::vector<std::u16string> warnings;  // "Vantril.mnu:7: warning: ..."
};

// Parses menu text. `fileName` names the file in warnings and gives the default group name.
// Sections other than ***POPn (buttons, toolbars, ...) are skipped; "//" starts a comment line;
// a line ending in "+" continues on the next.
MenuFile parseMenuFile(std::u16string_view text, std::u16string_view fileName);

struct MenuFileResult {
  bool ok = false;
  MenuFile menu;
  std::u16string error;  // "cannot read menu file '/x/Vantril.mnu': No such file or directory"
};
MenuFileResult readMenuFile(const std::u16string& path);

}  // namespace cadshell
