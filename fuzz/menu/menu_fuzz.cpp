// libFuzzer target: the bytes are a menu file. It is decoded as the shell reads one (UTF-8, else
// Latin-1), parsed, put into a menu bar, every pull-down placed and every item's macro split;
// warnings must name the file and a line.
#include "cadhost/shell/menu_bar.h"
#include "cadhost/shell/menu_file.h"
#include "cadhost/shell/text.h"
#include "platform/text/utf_convert.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cadshell;
  const std::string raw(reinterpret_cast<const char*>(data), size);
  std::u16string text = ConvertUtf8ToUtf16(raw);
  if (ConvertUtf16ToUtf8(text) != raw) {
    text.clear();
    for (char byte : raw) text += static_cast<char16_t>(static_cast<unsigned char>(byte));
  }
  MenuFile menu = parseMenuFile(text, u"fuzz.mnu");
  for (const std::u16string& warning : menu.warnings)
    if (warning.rfind(u"fuzz.mnu:", 0) != 0) std::abort();
  for (const PullDown& pullDown : menu.pullDowns)
    for (const MenuItem& item : pullDown.items)
      if (item.depth < 0) std::abort();

  MenuBar bar;
  const std::u16string group = menu.group;
  std::vector<PullDown> pullDowns = menu.pullDowns;
  bar.addMenuFile(std::move(menu));
  int position = 1;
  for (const PullDown& pullDown : pullDowns) {
    std::u16string command =
        u"P" + toU16(position) + u"=+" + group + u".pop" + toU16(pullDown.number);
    // A group name with "=" or spaces may not be placeable; that must be an error text, not a
    // crash.
    bar.runMenuCommand(command);
    ++position;
  }
  (void)bar.describe();
  for (const MenuBar::Slot& slot : bar.slots()) {
    for (int item = 1;; ++item) {
      const std::optional<std::u16string> macro = bar.itemMacro(slot.position, item);
      if (!macro) break;
      (void)splitMacro(*macro);
    }
  }
  bar.runMenuCommand(u"P1=-");
  return 0;
}
