// Tests of the selection language: parsing answers and accumulating entities in order.
#include "cadhost/shell/selection_language.h"

#include <gtest/gtest.h>

using namespace cadshell;

namespace {

// One entity of a fake drawing. The handle is a number, so 0x2F is what an answer names as "2F" or
// "2f".
struct Row {
  const char16_t* type;
  const char16_t* cls;
  const char16_t* layer;
  uint64_t handle;
};

// Serves rows from memory, so the language is tested without a drawing file. It does not override
// hasLayer, so the table leaves open whether a layer without entities exists; LayerTable below
// answers that question.
class FakeTable : public EntityTable {
 public:
  explicit FakeTable(std::vector<Row> rows) : rows_(std::move(rows)) {}
  size_t size() const override { return rows_.size(); }
  SelectableEntity entity(size_t i) const override {
    return {rows_[i].type, rows_[i].cls, rows_[i].layer, rows_[i].handle};
  }

 private:
  std::vector<Row> rows_;
};

// Expected selections are indexes into these rows. The two POLYLINE rows differ in class, so a
// type name can take both (POLYLINE) or just one (AcDbPolyFaceMesh).
const FakeTable kDrawing({
    {u"3DFACE", u"AcDbFace", u"Mesh", 0x2F},
    {u"LINE", u"AcDbLine", u"0", 0x30},
    {u"POLYLINE", u"AcDbPolyFaceMesh", u"Mesh", 0x31},
    {u"SOLID", u"AcDbSolid", u"Other layer", 0x3A},
    {u"POLYLINE", u"AcDb2dPolyline", u"0", 0x3B},
});

// Feeds the answers to a single builder, so later answers meet what earlier ones took. The result
// is in the order of picking.
std::vector<size_t> select(std::initializer_list<const char16_t*> answers) {
  SelectionBuilder builder(kDrawing);
  for (const auto* a : answers) builder.add(parseSelectionAnswer(a));
  return builder.selected();
}

}  // namespace

// Within one answer, layers and types give drawing order: "type SOLID 3DFACE" yields 0 then 3.
// Handles are the exception and keep the order typed: "handle 3a 2F" yields 3 then 0. A layer name
// is the whole rest of the answer, so "Other layer" needs no quotes, while types and handles are
// split at blanks.
TEST(Selection, EachAnswerSelectsInDrawingOrder) {
  struct Case {
    const char16_t* answer;
    std::vector<size_t> expected;
  };
  const Case cases[] = {
      {u"all", {0, 1, 2, 3, 4}},   {u"ALL", {0, 1, 2, 3, 4}},       {u"layer mesh", {0, 2}},
      {u"layer Other layer", {3}}, {u"layer nothing", {}},          {u"type 3dface", {0}},
      {u"type POLYLINE", {2, 4}},  {u"type AcDbPolyFaceMesh", {2}}, {u"type SOLID 3DFACE", {0, 3}},
      {u"handle 3a 2F", {3, 0}},   {u"  Handle   31  ", {2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(select({c.answer}), c.expected)
        << std::string(c.answer, c.answer + std::char_traits<char16_t>::length(c.answer));
  }
}

// Handle 31 takes 2, the layer adds 0 (2 is there already), the type adds 3, and "all" appends the
// remaining 1 and 4. An entity keeps the place of its first pick.
TEST(Selection, AnswersAccumulateWithoutDuplicates) {
  EXPECT_EQ(select({u"handle 31", u"layer Mesh", u"type SOLID", u"all"}),
            (std::vector<size_t>{2, 0, 3, 1, 4}));
}

// "found" counts what an answer matched, duplicates included; "total" is the size of the selection
// afterwards. POLYLINE matches 2 and 4, of which 2 came with the layer, giving 2 found, 1
// duplicate, 3 total. An unknown handle is reported and does not stop the other handles of the
// answer.
TEST(Selection, ReportsFoundDuplicatesAndTotal) {
  SelectionBuilder builder(kDrawing);
  auto added = builder.add(parseSelectionAnswer(u"layer Mesh"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()), u"2 found");
  added = builder.add(parseSelectionAnswer(u"type POLYLINE"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()), u"2 found (1 duplicate), 3 total");
  added = builder.add(parseSelectionAnswer(u"handle 2F 999"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()),
            u"no entity with handle 999 in model space\n1 found (1 duplicate), 3 total");
}

// What an answer named and is not there gets a line of its own before the count.
TEST(Selection, SaysWhatItNamedThatIsNotThere) {
  // Knows of a layer that holds no entity. With that knowledge a misspelt layer name (false) can
  // be told from an empty layer (true).
  struct LayerTable final : FakeTable {
    LayerTable() : FakeTable({{u"LINE", u"AcDbLine", u"0", 0x30}}) {}
    std::optional<bool> hasLayer(std::u16string_view name) const override {
      return name == u"0" || name == u"Empty";
    }
  };
  const LayerTable withLayers;
  struct Case {
    const EntityTable& table;
    const char16_t* answer;
    const char16_t* said;
  };
  // Each type that matches nothing gets a line in the order typed, and the types that do match are
  // still counted. Layer "nothing" is called empty rather than missing because kDrawing cannot say
  // which layers exist.
  const Case cases[] = {
      {kDrawing, u"type FOO", u"no entity of type 'FOO' in model space\n0 found"},
      {kDrawing, u"type FOO SOLID BAR",
       u"no entity of type 'FOO' in model space\nno entity of type 'BAR' in model space\n1 found"},
      {kDrawing, u"type solid 3DFACE", u"2 found"},
      {withLayers, u"layer NOSUCH", u"no layer 'NOSUCH' in the drawing\n0 found"},
      {withLayers, u"layer Empty", u"layer 'Empty' holds nothing in model space\n0 found"},
      {kDrawing, u"layer nothing", u"layer 'nothing' holds nothing in model space\n0 found"},
      {withLayers, u"layer 0", u"1 found"},
  };
  for (const Case& c : cases) {
    SelectionBuilder builder(c.table);
    const auto added = builder.add(parseSelectionAnswer(c.answer));
    EXPECT_EQ(describeAdded(added, builder.selected().size()), c.said)
        << std::string(c.answer, c.answer + std::char_traits<char16_t>::length(c.answer));
  }
}

// After "all" each later match must count as a duplicate: the layer's two entities, one handle,
// then five again. The total stays at 5 and the order does not change.
TEST(Selection, AllFirstMarksEveryEntityAsTaken) {
  SelectionBuilder builder(kDrawing);
  auto added = builder.add(parseSelectionAnswer(u"all"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()), u"5 found");
  added = builder.add(parseSelectionAnswer(u"layer Mesh"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()), u"2 found (2 duplicates), 5 total");
  added = builder.add(parseSelectionAnswer(u"handle 3B"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()), u"1 found (1 duplicate), 5 total");
  added = builder.add(parseSelectionAnswer(u"all"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()), u"5 found (5 duplicates), 5 total");
  EXPECT_EQ(builder.selected(), (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(builder.takeSelected(), (std::vector<size_t>{0, 1, 2, 3, 4}));
}

// With no entity to find, "all" is still a valid answer: it reports a plain zero with no line
// about something missing.
TEST(Selection, AllOfAnEmptyDrawingFindsNothing) {
  const FakeTable empty({});
  SelectionBuilder builder(empty);
  const auto added = builder.add(parseSelectionAnswer(u"all"));
  EXPECT_EQ(describeAdded(added, builder.selected().size()), u"0 found");
  EXPECT_TRUE(builder.selected().empty());
}

// The handle of seventeen hexadecimal digits needs 68 bits and would overflow a 64-bit handle, so
// it is refused instead of being cut. "remove" takes only handles and passes on the complaint
// about a missing one.
TEST(Selection, RejectsBadAnswersWithAReason) {
  struct Case {
    const char16_t* answer;
    const char16_t* message;
  };
  const Case cases[] = {
      {u"everything", u"unknown selection 'everything'"},
      {u"layer", u"layer needs a layer name"},
      {u"type  ", u"type needs an entity type, e.g. 3DFACE or AcDbPolyFaceMesh"},
      {u"handle", u"handle needs at least one handle, e.g. handle 2F"},
      {u"handle 2F 2G", u"'2G' is not a handle (hexadecimal digits, e.g. 2F)"},
      {u"handle 11112222333344445",
       u"'11112222333344445' is not a handle (hexadecimal digits, e.g. 2F)"},
      {u"all 3", u"all takes nothing after it"},
      {u"remove layer 0", u"remove takes handles: remove handle 2F"},
      {u"remove handle", u"handle needs at least one handle, e.g. handle 2F"},
  };
  for (const auto& c : cases) {
    const auto answer = parseSelectionAnswer(c.answer);
    // Asserted because std::get on another alternative would throw.
    ASSERT_TRUE(std::holds_alternative<BadSelection>(answer));
    EXPECT_EQ(std::get<BadSelection>(answer).message, c.message);
  }
}

// "color N" takes the entities of that colour of their own, as a CAD program's colour filter does:
// by layer is BYLAYER, not the layer's colour.
TEST(Selection, ColourSelectsByTheEntitysOwnColour) {
  // The colours are 1 (red), 256 (BYLAYER), 0 (BYBLOCK) and 1 again, so "color 1" and "COLOUR red"
  // must both select 0 and 3.
  struct ColourTable final : EntityTable {
    size_t size() const override { return 4; }
    SelectableEntity entity(size_t i) const override {
      static constexpr int kColours[] = {1, 256, 0, 1};
      return {u"3DFACE", u"AcDbFace", u"0", 0x20 + i, kColours[i]};
    }
  };
  const ColourTable table;
  struct Case {
    const char16_t* answer;
    std::vector<size_t> expected;
    const char16_t* said;
  };
  const Case cases[] = {
      {u"color 1", {0, 3}, u"2 found"},
      {u"COLOUR red", {0, 3}, u"2 found"},
      {u"color bylayer", {1}, u"1 found"},
      {u"color ByBlock", {2}, u"1 found"},
      {u"color 5", {}, u"no entity of colour '5' in model space\n0 found"},
  };
  for (const Case& c : cases) {
    SelectionBuilder builder(table);
    const auto added = builder.add(parseSelectionAnswer(c.answer));
    EXPECT_EQ(builder.selected(), c.expected);
    EXPECT_EQ(describeAdded(added, builder.selected().size()), c.said);
  }
  // 0 and 256 are refused as numbers although entities carry them: those two are asked for by the
  // words BYBLOCK and BYLAYER.
  for (const char16_t* bad : {u"color", u"color 0", u"color 256", u"color pink", u"color 1 2"}) {
    const auto answer = parseSelectionAnswer(bad);
    ASSERT_TRUE(std::holds_alternative<BadSelection>(answer));
  }
  EXPECT_EQ(std::get<BadSelection>(parseSelectionAnswer(u"color pink")).message,
            u"'pink' is no colour: 1 to 255, red ... white, BYLAYER or BYBLOCK");
}

// Blanks alone count as empty, so a line of spaces or tabs ends the selection instead of being an
// unknown answer.
TEST(Selection, EmptyAnswerFinishes) {
  EXPECT_TRUE(std::holds_alternative<FinishSelection>(parseSelectionAnswer(u"")));
  EXPECT_TRUE(std::holds_alternative<FinishSelection>(parseSelectionAnswer(u"  \t")));
}
