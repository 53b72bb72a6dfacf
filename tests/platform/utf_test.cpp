// UTF-16 <-> UTF-8 conversion, surrogate pairs and invalid input.
#include "platform/mfc/cstring.h"
#include "platform/text/utf_convert.h"

#include <gtest/gtest.h>

namespace {

// Converts text between UTF-16 and UTF-8 in both directions, directly and through CString. Valid
// text must survive the round trip unchanged, while malformed input on either side turns into
// U+FFFD instead of stopping the conversion.
TEST(PlatformUtf, RoundTrips) {
  const char16_t* texts[] = {
      u"",           u"plain ASCII", u"caf\u00e9 \u20ac", u"\U0001F600 and \U00010000",
      u"\U0010FFFF", u"\uFFFD\uFEFF"};
  for (const char16_t* text : texts) {
    const std::string utf8 = ConvertUtf16ToUtf8(text);
    EXPECT_EQ(ConvertUtf8ToUtf16(utf8), text);
    EXPECT_TRUE(CString::FromUtf8(CString(text).ToUtf8()) == text);
  }
}

TEST(PlatformUtf, SurrogatePairsBecomeFourBytes) {
  EXPECT_EQ(ConvertUtf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(ConvertUtf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
}

TEST(PlatformUtf, LoneSurrogatesBecomeReplacement) {
  const char16_t high[] = {u'a', 0xD83D, u'b', 0};
  const char16_t low[] = {0xDE00, u'x', 0};
  const char16_t reversed[] = {0xDE00, 0xD83D, 0};
  const char16_t atEnd[] = {u'z', 0xD83D, 0};
  EXPECT_EQ(ConvertUtf16ToUtf8(high),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(ConvertUtf16ToUtf8(low), "\xEF\xBF\xBDx");
  EXPECT_EQ(ConvertUtf16ToUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ConvertUtf16ToUtf8(atEnd), "z\xEF\xBF\xBD");
}

// E2 82 is a proper start of a three-byte sequence, so both bytes share one replacement. C0 can
// start nothing, so C0 AF gives two.
TEST(PlatformUtf, InvalidUtf8BecomesOneReplacementPerMaximalPart) {
  struct Case {
    const char* name;
    // A std::string keeps its length, so the row with an embedded NUL is passed whole.
    std::string input;
    std::u16string expected;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated at end", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ASCII", "\xE2\x82z", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead byte", "\xFF", u"\uFFFD"},
      {"lead then lead", "\xC3\xC3\xA9", u"\uFFFD\u00e9"},
      {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertUtf8ToUtf16(c.input), c.expected) << c.name;
}

}  // namespace
