// Reading menu files of the common .mnu layout: ***POPn sections of [label]macro items.
#include "cadhost/shell/menu_file.h"

#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace cadshell {
namespace {

// Turns the bytes of a menu file into a MenuFile of pull-downs. readMenuFile opens the file,
// settles its encoding and passes the text on; parseMenuFile joins continued lines through
// logicalLines, then walks them once with two pieces of state, the open pull-down and the nesting
// depth, which a *** line resets. Trouble inside the text becomes a warning with its line number
// and parsing goes on; only a file that cannot be read fails.
std::u16string stripMnemonics(std::u16string_view label) {
  std::u16string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == u'&') {
      // A doubled mark stands for a real ampersand: "Cut && &Paste" becomes "Cut & Paste".
      if (i + 1 < label.size() && label[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += label[i];
  }
  return out;
}

// Logical lines with the number of their first physical line.
struct MenuLine {
  std::u16string text;
  int number;
};

std::vector<MenuLine> logicalLines(std::u16string_view text) {
  std::vector<MenuLine> lines;
  int number = 0;
  bool continuing = false;
  size_t pos = 0;
  // `<=` lets empty text and a final newline yield one last empty line, which the parser skips.
  while (pos <= text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view raw = text.substr(pos, end - pos);
    ++number;
    if (!raw.empty() && raw.back() == u'\r') raw.remove_suffix(1);
    std::u16string_view line = TrimAsciiSpace(raw);
    if (continuing) {
      lines.back().text += line;
    } else {
      lines.push_back({std::u16string(line), number});
    }
    // Set only once a line is stored, so back() above has one to extend. "[Open]^C+" then "_OPEN"
    // joins to "[Open]^C_OPEN" under the first line's number.
    continuing = !lines.back().text.empty() && lines.back().text.back() == u'+';
    if (continuing) lines.back().text.pop_back();
    if (end == text.size()) break;
    pos = end + 1;
  }
  return lines;
}

}  // namespace

MenuFile parseMenuFile(std::u16string_view text, std::u16string_view fileName) {
  if (text.substr(0, 1) == u"\uFEFF") text.remove_prefix(1);
  MenuFile menu;
  menu.group = stem(fileName);
  // Points into `menu.pullDowns`; push_back may move the elements, so it is set anew right after
  // one is added. While it is null, items are skipped.
  PullDown* current = nullptr;  // inside a ***POPn section
  int depth = 0;
  const std::u16string where = std::u16string(fileName) + u":";
  for (const MenuLine& line : logicalLines(text)) {
    const std::u16string_view t = line.text;
    if (t.empty() || t.substr(0, 2) == u"//") continue;
    if (t.substr(0, 3) == u"***") {
      const std::u16string section = ToUpperAscii(TrimAsciiSpace(t.substr(3)));
      current = nullptr;
      depth = 0;
      if (section.rfind(u"MENUGROUP", 0) == 0) {
        // Taken from `t`, not from the upper-cased `section`, so the name keeps its case.
        const auto eq = t.find(u'=');
        const std::u16string_view name =
            eq == std::u16string_view::npos ? u"" : TrimAsciiSpace(t.substr(eq + 1));
        if (name.empty()) {
          menu.warnings.push_back(where + toU16(line.number) +
                                  u": warning: ***MENUGROUP without a name");
        } else {
          menu.group = std::u16string(name);
        }
      } else if (section.rfind(u"POP", 0) == 0) {
        const std::optional<int> number = parseNumber(std::u16string_view(section).substr(3));
        if (!number) {
          menu.warnings.push_back(where + toU16(line.number) + u": warning: '" + std::u16string(t) +
                                  u"' is no ***POPn section; skipped");
          // `current` is null here, so the items of the bad section are skipped too.
          continue;
        }
        for (auto& existing : menu.pullDowns) {
          if (existing.number == *number) {
            menu.warnings.push_back(where + toU16(line.number) + u": warning: ***POP" +
                                    toU16(*number) +
                                    u" appears again; its items are added to the first");
            current = &existing;
          }
        }
        if (!current) {
          menu.pullDowns.push_back({*number, u"", {}});
          current = &menu.pullDowns.back();
        }
      }
      continue;
    }
    if (!current || t.substr(0, 2) == u"**") continue;  // other sections, and "**NAME" aliases
    // An optional name tag may precede the label: "ID_Export [Export...]^C^CVantril".
    const auto open = t.find(u'[');
    const auto close = open == std::u16string_view::npos ? open : t.find(u']', open);
    if (close == std::u16string_view::npos) {
      menu.warnings.push_back(where + toU16(line.number) + u": warning: item without a [label]: '" +
                              std::u16string(t) + u"'");
      continue;
    }
    std::u16string_view label = t.substr(open + 1, close - open - 1);
    const std::u16string_view macro = TrimAsciiSpace(t.substr(close + 1));
    // When a section repeats after its title was set, its first label becomes an ordinary item.
    if (current->title.empty() && current->items.empty()) {
      current->title = stripMnemonics(label);
      continue;
    }
    MenuItem item;
    // The arrows act on the items that follow, not on their own. [->Sub], [A], [<-B], [C] get
    // depths 0, 1, 1, 0; surplus "<-" marks stop at 0.
    int nextDepth = depth;
    if (label.substr(0, 2) == u"->") {
      label.remove_prefix(2);
      nextDepth = depth + 1;
    }
    while (label.substr(0, 2) == u"<-") {
      label.remove_prefix(2);
      nextDepth = nextDepth > 0 ? nextDepth - 1 : 0;
    }
    item.depth = depth;
    depth = nextDepth;
    // Tested after the arrows are off, so a separator can also close a submenu.
    if (label.substr(0, 2) == u"--") {
      item.separator = true;
    } else {
      item.label = stripMnemonics(label);
      item.macro = std::u16string(macro);
    }
    current->items.push_back(std::move(item));
  }
  return menu;
}

MenuFileResult readMenuFile(const std::u16string& path) {
  MenuFileResult result;
  // A directory or a FIFO is no menu file; opening a FIFO would also wait for a writer.
  struct stat info {};
  // When stat itself fails, the code goes on to the open below, which reports the reason.
  if (stat(ConvertUtf16ToUtf8(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    result.error = u"cannot read menu file '" + path +
                   (S_ISDIR(info.st_mode) ? u"': it is a folder" : u"': not a regular file");
    return result;
  }
  std::ifstream in(ConvertUtf16ToUtf8(path), std::ios::binary);
  if (!in) {
    result.error =
        u"cannot read menu file '" + path + u"': " + ConvertUtf8ToUtf16(std::strerror(errno));
    return result;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    result.error = u"cannot read menu file '" + path + u"': read error";
    return result;
  }
  // Older menu files are in a Windows code page rather than UTF-8; read those as Latin-1.
  const std::string raw = bytes.str();
  std::u16string text = ConvertUtf8ToUtf16(raw);
  // Text that does not convert back to the same bytes is taken as not being UTF-8.
  if (ConvertUtf16ToUtf8(text) != raw) {
    text.clear();
    // The step through unsigned char keeps byte 0xE9 at U+00E9; a signed char would widen to
    // 0xFFE9.
    for (char byte : raw) text += static_cast<char16_t>(static_cast<unsigned char>(byte));
  }
  result.menu = parseMenuFile(text, baseName(path));
  result.ok = true;
  return result;
}

}  // namespace cadshell
