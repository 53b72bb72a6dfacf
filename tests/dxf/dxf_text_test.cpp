// Text decoding: code pages before AC1021, UTF-8 from AC1021, \U+XXXX escapes, invalid bytes.
#include "tests/dxf/dxf_test_util.h"
#include "testsupport/malformed_utf8.h"

#include <gtest/gtest.h>

namespace cad::test {
namespace {

// A drawing of `version` and `codePage` whose only entity is a TEXT with `bytes` on a layer
// named by the same bytes.
std::string textDrawing(std::string_view version, std::string_view codePage,
                        std::string_view bytes) {
  std::string head =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n" + std::string(version) + "\n";
  // An empty codePage leaves the variable out altogether instead of writing it with an empty
  // value, so the cases can cover a header that names no code page.
  if (!codePage.empty()) head += "  9\n$DWGCODEPAGE\n  3\n" + std::string(codePage) + "\n";
  // The bytes go in raw, once as the layer (group 8) and once as the text (group 1). They must
  // hold no line break, which would shift every following code and value pair.
  return head + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n" + std::string(bytes) +
         "\n  1\n" + std::string(bytes) + "\n  0\nENDSEC\n  0\nEOF\n";
}

struct TextCase {
  const char* name;
  const char* version;
  const char* codePage;
  // The undecoded file bytes, so the source encoding of this test does not matter for them;
  // `expected` is the UTF-16 the sink should receive.
  std::string bytes;
  std::u16string expected;
};

// A C++ \x escape takes in every hex digit that follows it, so a byte before a letter from a to f
// needs a split literal, as in "a\xFF" "b\xE4\xB8" "c". That case also fixes how replacements are
// counted: the cut-off pair E4 B8 becomes one U+FFFD, while the overlong C0 AF becomes two.
const TextCase kCases[] = {
    // Verified layout: cp1252 ä and €, then an escape for what cp1252 lacks.
    {"cp1252 with a lower-case escape", "AC1009", "ANSI_1252", "L\xE4\x80\\U+4e2d", u"Lä€中"},
    {"cp1252 with an upper-case escape", "AC1018", "ANSI_1252", "L\xE4\x80\\U+4E2D", u"Lä€中"},
    {"no code page named: cp1252", "AC1015", "", "\xE9t\xE9", u"été"},
    {"cp1251", "AC1015", "ANSI_1251", "\xCF\xF0\xE8", u"При"},
    {"cp1253", "AC1015", "ANSI_1253", "\xE1\xE2", u"αβ"},
    {"cp874", "AC1015", "ANSI_874", "\xA1", u"ก"},
    // Shift-JIS: the trail byte of 表 is 0x5C; only the escape after it is one.
    {"Shift-JIS trail byte 0x5C is no escape", "AC1015", "ANSI_932", "\x95\x5CU+4e2d", u"表U+4e2d"},
    {"Shift-JIS then an escape", "AC1015", "ANSI_932", "\x95\x5C\\U+4e2d", u"表中"},
    {"Shift-JIS half-width katakana", "AC1015", "ANSI_932", "\xB1", u"ｱ"},
    {"GBK", "AC1015", "ANSI_936", "\xD6\xD0", u"中"},
    {"Korean", "AC1015", "ANSI_949", "\xC7\xD1", u"한"},
    {"Big5", "AC1015", "ANSI_950", "\xA4\xA4", u"中"},
    {"a cut-off double-byte character", "AC1015", "ANSI_932", "a\x95", u"a\uFFFD"},
    {"an invalid double-byte sequence", "AC1015", "ANSI_932", "\x85\x40z", u"\uFFFD@z"},
    {"code page name in lower case", "AC1015", "ansi_1251", "\xCF", u"П"},
    // The DOS code pages of older drawings: 0x81 is ü in 850 (and nothing in 1252), 0x8F is П in
    // 866.
    {"DOS850", "AC1009", "DOS850", "M\x81nchen", u"München"},
    {"dos866 in lower case", "AC1009", "dos866", "\x8F", u"П"},
    {"UTF-8 from AC1021 whatever the code page", "AC1021", "ANSI_1252",
     "L\xC3\xA4\xE2\x82\xAC\xE4\xB8\xAD", u"Lä€中"},
    {"UTF-8 outside the BMP", "AC1032", "ANSI_1252", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"escaped surrogate pair", "AC1032", "", "\\U+D83D\\U+DE00", u"\U0001F600"},
    {"invalid UTF-8 bytes", "AC1032", "",
     "a\xFF"
     "b\xE4\xB8"
     "c",
     u"a\uFFFDb\uFFFDc"},
    {"overlong UTF-8", "AC1027", "", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"an escape that is too short stays text", "AC1032", "", "\\U+12", u"\\U+12"},
};

TEST(Text, CodePagesUtf8AndEscapes) {
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(textDrawing(c.version, c.codePage, c.bytes));
    ASSERT_TRUE(r.ok) << r.message;
    // One TEXT on one layer gives exactly two entries. The value comes first although the layer
    // stands earlier in the drawing, because RecordingSink describes the record before it writes
    // the head. A failed ASSERT leaves the whole test, so later cases do not run.
    ASSERT_EQ(r.sink.texts.size(), 2u);
    EXPECT_EQ(r.sink.texts[0], c.expected);  // the TEXT value
    EXPECT_EQ(r.sink.texts[1], c.expected);  // the layer name
    // Bytes replaced by U+FFFD and a header without a code page are accepted silently too.
    EXPECT_TRUE(r.sink.warnings.empty());
  }
}

// No code page is named here, so the version alone has to select UTF-8. The shared table supplies
// both the bytes and the text expected for the value and the layer name.
TEST(Text, MalformedUtf8ReadsAsTheShellReadsIt) {
  for (const auto& c : testsupport::kMalformedUtf8) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(textDrawing("AC1032", "", c.bytes));
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.sink.texts.size(), 2u);
    EXPECT_EQ(r.sink.texts[0], c.text);
    EXPECT_EQ(r.sink.texts[1], c.text);
  }
}

TEST(Text, BinaryFilesUseTheSameEncodingRules) {
  std::string listing =
      "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1009\n9 $DWGCODEPAGE\n3 ANSI_1251\n0 ENDSEC\n"
      "0 SECTION\n2 ENTITIES\n0 TEXT\n1 \xCF\xF0\xE8\n0 ENDSEC\n0 EOF";
  ReadResult r = readBytes(binary(listing, 1));
  ASSERT_TRUE(r.ok) << r.message;
  // This TEXT has no group 8, so only the first entry is checked; at() throws if the reader
  // delivered nothing.
  EXPECT_EQ(r.sink.texts.at(0), u"При");
}

TEST(Text, UnknownCodePageWarnsAndReadsCp1252) {
  ReadResult r = readBytes(textDrawing("AC1015", "ANSI_9999", "\xE9"));
  ASSERT_TRUE(r.ok) << r.message;
  // The fallback is visible in the result: 0xE9 is é in cp1252. The drawing still counts as read,
  // with a single warning.
  EXPECT_EQ(r.sink.texts.at(0), u"é");
  ASSERT_EQ(r.sink.warnings.size(), 1u);
  EXPECT_EQ(r.sink.warnings[0],
            "t.dxf:12: warning: unknown code page \"ANSI_9999\", text read as ANSI_1252");
}

// 0xFC is ü in cp1252. The same name is decoded where it is defined and where it is used: the
// layer in the table and on the INSERT, the block in BLOCKS and in the reference.
TEST(Text, LayerNamesOfTablesAndBlocksAreDecoded) {
  std::string listing =
      "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1015\n9 $DWGCODEPAGE\n3 ANSI_1252\n0 ENDSEC\n"
      "0 SECTION\n2 TABLES\n0 TABLE\n2 LAYER\n0 LAYER\n2 M\xFCll\n62 1\n0 ENDTAB\n0 ENDSEC\n"
      "0 SECTION\n2 BLOCKS\n0 BLOCK\n2 T\xFCr\n0 ENDBLK\n0 ENDSEC\n"
      "0 SECTION\n2 ENTITIES\n0 INSERT\n8 M\xFCll\n2 T\xFCr\n0 ENDSEC\n0 EOF";
  ReadResult r = readBytes(ascii(listing));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(withoutPositions(r.sink),
            "$ACADVER=AC1015\n$DWGCODEPAGE=ANSI_1252\nlayer Müll colour 1\nblock Tür (0,0,0) #0\n"
            "endblock\nINSERT [Müll] Tür at (0,0,0) scale (1,1,1) rot 0 grid 1x1 0/0 n (0,0,1)\n");
}

}  // namespace
}  // namespace cad::test
