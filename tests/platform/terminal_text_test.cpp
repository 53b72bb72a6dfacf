// Text for a terminal: control characters and bytes that are not UTF-8 are shown escaped, and
// nothing else is touched.
#include "platform/text/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformTerminalText, EscapesControlCharactersAndBytesThatAreNotUtf8) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"house.dxf", "house.dxf"},
      {"", ""},
      // A name that moves the cursor up and clears the line, to hide the line before it.
      {"a\x1b[1A\x1b[2Kb.dxf", "a\\x1b[1A\\x1b[2Kb.dxf"},
      {"tab\there", "tab\\there"},
      {"two\nlines\r", "two\\nlines\\r"},
      {std::string_view("nul\0byte", 8), "nul\\x00byte"},
      {"bell\a del\x7f", "bell\\x07 del\\x7f"},
      // C1 controls: U+009B is a one-character CSI on some terminals.
      {"csi\xc2\x9b"
       "2J",
       "csi\\u009b2J"},
      {"\xc2\x80\xc2\x9f", "\\u0080\\u009f"},
      // Printable text outside ASCII stays as it is (U+00A0 is the first after the C1 block).
      {"Zeichnung \xc3\xa4\xc2\xa0\xe2\x82\xac \xf0\x9f\x98\x80",
       "Zeichnung \xc3\xa4\xc2\xa0\xe2\x82\xac \xf0\x9f\x98\x80"},
      // Bytes that are not UTF-8 are shown byte for byte: Latin-1, a cut sequence, a surrogate,
      // an overlong form, a code point past U+10FFFF.
      {"bad\xff\xfe.dxf", "bad\\xff\\xfe.dxf"},
      {"caf\xe9", "caf\\xe9"},
      {"cut\xe2\x82", "cut\\xe2\\x82"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // A backslash is kept: Windows paths read as they are.
      {"C:\\out\\x.obj", "C:\\out\\x.obj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(EscapeControlCharacters(c.text), c.shown);
    EXPECT_EQ(IsPrintableText(c.text), c.text == c.shown);
  }
}

}  // namespace
