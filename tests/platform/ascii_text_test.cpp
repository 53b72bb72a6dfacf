// ASCII case folding and trimming: only ASCII letters and ASCII white space are touched.
#include "platform/text/ascii_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformAsciiText, CaseFoldsAsciiLettersOnly) {
  struct Case {
    std::u16string_view a, b;
    int order;  // CompareIgnoringAsciiCase(a, b)
  };
  const Case cases[] = {
      {u"Y Up", u"y up", 0},
      {u"VANTRIL", u"vantril", 0},
      {u"\u00C4", u"\u00E4", -1},  // Ä and ä are not ASCII: compared as they are
      {u"Vantril", u"VantrilHelp", -1},
      {u"b", u"A", 1},
      {u"_x", u"Ax", -1},  // letters fold down, so '_' (0x5F) sorts after 'A' (0x61 folded)
      {u"", u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()));
    EXPECT_EQ(CompareIgnoringAsciiCase(c.a, c.b), c.order);
    EXPECT_EQ(CompareIgnoringAsciiCase(c.b, c.a), -c.order);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.order == 0);
  }
  EXPECT_TRUE(EqualsIgnoringAsciiCase(std::string_view("Software\\TELVANO"), "software\\telvano"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string_view("Y Up"), "Y Up "));
  EXPECT_EQ(ToUpperAscii(std::u16string_view(u"p10=+vantril.\u00E4")), u"P10=+VANTRIL.\u00E4");
  EXPECT_EQ(ToLowerAscii(std::string_view("OK/Cancel \xC3\x84")), "ok/cancel \xC3\x84");
  EXPECT_EQ(ToUpperAscii(std::string_view("ansi_1252 \xC3\xA4")), "ANSI_1252 \xC3\xA4");
}

TEST(PlatformAsciiText, TrimRemovesAsciiWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimAsciiSpace(std::u16string_view(u" \t\r\n\v\fY Up \r\n")), u"Y Up");
  EXPECT_EQ(TrimAsciiSpace(std::u16string_view(u"\u00A0x\u00A0")), u"\u00A0x\u00A0");  // no-break
  EXPECT_EQ(TrimAsciiSpace(std::u16string_view(u" \t ")), u"");
  EXPECT_EQ(TrimAsciiSpace(std::string_view("  Y Up=1\r")), "Y Up=1");
  EXPECT_EQ(TrimAsciiSpace(std::string_view("\xC2\xA0")), "\xC2\xA0");
}

}  // namespace
