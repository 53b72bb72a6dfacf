// libFuzzer target: the selection language. Each input line is one answer to a selection prompt
// over a table of entities; every answer parses to something, and the selection stays a list of
// distinct indices into the table.
#include "cadhost/shell/selection_language.h"
#include "platform/text/utf_convert.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

class Table : public cadshell::EntityTable {
 public:
  size_t size() const override { return 6; }
  cadshell::SelectableEntity entity(size_t index) const override {
    static const cadshell::SelectableEntity entities[] = {
        {u"3DFACE", u"AcDbFace", u"Mesh", 0x2F},
        {u"LINE", u"AcDbLine", u"0", 0x30},
        {u"SOLID", u"AcDbSolid", u"Mesh", 0x3A},
        {u"POLYLINE", u"AcDbPolyFaceMesh", u"M\u00e9sh", 0xFFFFFFFFFFFFFFFFull},
        {u"POLYLINE", u"AcDbPolygonMesh", u"", 0x1},
        {u"3DFACE", u"AcDbFace", u"mesh", 0x2F},  // a duplicate handle, as a damaged file may hold
    };
    return entities[index];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  Table table;
  cadshell::SelectionBuilder builder(table);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::u16string answer =
        ConvertUtf8ToUtf16(std::string_view(input).substr(start, end - start));
    start = end + 1;
    const cadshell::SelectionAnswer parsed = cadshell::parseSelectionAnswer(answer);
    if (const auto* bad = std::get_if<cadshell::BadSelection>(&parsed); bad && bad->message.empty())
      std::abort();
    const size_t before = builder.selected().size();
    const cadshell::SelectionBuilder::Added added = builder.add(parsed);
    if (added.duplicates > added.found) std::abort();
    if (builder.selected().size() != before + (added.found - added.duplicates)) std::abort();
    (void)cadshell::describeAdded(added, builder.selected().size());
  }
  std::set<size_t> distinct;
  for (size_t index : builder.selected())
    if (index >= table.size() || !distinct.insert(index).second) std::abort();
  return 0;
}
