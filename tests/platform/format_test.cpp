// CString formatting and the bounded formatters of the C run time.
#include "platform/mfc/cstring.h"
#include "platform/mfc/win32.h"
#include "platform/text/format_wide.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

// Checks how the wide formatters turn a format and its arguments into text, through
// CString::Format, FormatWide and the C style _swprintf and swprintf_s, together with the CString
// operations that surround them. CString results are mostly compared as UTF-8 by way of this
// helper, while raw buffers are viewed as UTF-16 up to their terminator. The tests share no state,
// so they may run in any order.
std::string Utf8(const CString& text) { return text.ToUtf8(); }

TEST(PlatformFormat, TableOfConversions) {
  struct Case {
    const char* name;
    CString actual;
    const char* expected;
  };
  // Arguments are taken by value, so a literal such as u"ab" arrives as a pointer, as it would at
  // an ordinary call. The CString is returned by value, which leaves each row owning its own text.
  auto f = [](const char16_t* format, auto... args) {
    CString s;
    s.Format(format, args...);
    return s;
  };
  // Four UTF-16 units: a, the two halves of U+1F600, b. A precision of 2 would cut between the
  // halves, so the row using it expects the text to end after the a.
  const char16_t* surrogates = u"a\U0001F600b";
  const Case cases[] = {
      {"wide text", f(u"Failure [%s]\n", u"No meshes selected"), "Failure [No meshes selected]\n"},
      {"two texts and numbers", f(u"%s %s version %d.%d", u"Vantril for", u"Bricscad 9", 1, 0),
       "Vantril for Bricscad 9 version 1.0"},
      {"menu path", f(u"%s%sVantril.mnu", u"", u"/opt/v/"), "/opt/v/Vantril.mnu"},
      {"negative int", f(u"%d", -42), "-42"},
      {"int minimum", f(u"%d", INT_MIN), "-2147483648"},
      {"%i", f(u"%i", 7), "7"},
      {"unsigned", f(u"%u", 4294967295u), "4294967295"},
      {"hex lower", f(u"%x", 0xBEEFu), "beef"},
      {"hex upper", f(u"%X", 0xBEEFu), "BEEF"},
      {"hex alternate", f(u"%#x", 255u), "0xff"},
      {"width", f(u"[%5d]", 42), "[   42]"},
      {"left", f(u"[%-5d]", 42), "[42   ]"},
      {"zero pad", f(u"[%05d]", -42), "[-0042]"},
      {"zero pad ignored with precision", f(u"[%05.3d]", 7), "[  007]"},
      {"plus", f(u"%+d", 5), "+5"},
      {"plus ignored for unsigned", f(u"%+u", 5u), "5"},
      {"star width", f(u"[%*d]", 4, 1), "[   1]"},
      {"negative star width", f(u"[%*d]", -4, 1), "[1   ]"},
      {"text width", f(u"[%6s]", u"ab"), "[    ab]"},
      {"text left", f(u"[%-6s|", u"ab"), "[ab    |"},
      {"text precision", f(u"[%.2s]", u"abcdef"), "[ab]"},
      {"precision keeps a surrogate pair whole", f(u"[%.2s]", surrogates), "[a]"},
      {"null text", f(u"%s", static_cast<const char16_t*>(nullptr)), "(null)"},
      {"char", f(u"%c%c", u'O', u'K'), "OK"},
      {"percent", f(u"100%%"), "100%"},
      {"long long", f(u"%lld", -9000000000LL), "-9000000000"},
      {"I64", f(u"%I64d", 9000000000LL), "9000000000"},
      {"size_t", f(u"%zu", static_cast<size_t>(12)), "12"},
      {"narrow text", f(u"%hs", "caf\xc3\xa9"), "caf\xc3\xa9"},
      {"narrow text as %S", f(u"%S/%C", "ab", 'c'), "ab/c"},
      {"fixed", f(u"%.3f", 1.5), "1.500"},
      {"default precision", f(u"%f", 0.1), "0.100000"},
      {"general", f(u"%g", 1e-5), "1e-05"},
      {"unknown conversion copied", f(u"a%qb", 1), "a%qb"},
      {"%n is never written through", f(u"x%ny", static_cast<int*>(nullptr)), "x%ny"},
      {"lone percent at the end", f(u"50%"), "50%"},
      {"no conversion", f(u"plain"), "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.actual), c.expected) << c.name;
}

TEST(PlatformFormat, ArgumentMayBeTheStringItself) {
  CString s(u"abc");
  // The argument points into the text that Format is about to replace. It has to be read
  // completely before the old text is changed, or the result would not be [abc].
  s.Format(u"[%s]", s.GetString());
  EXPECT_EQ(Utf8(s), "[abc]");
}

TEST(PlatformFormat, NullFormatGivesEmptyText) { EXPECT_TRUE(FormatWide(nullptr).empty()); }

TEST(PlatformFormat, CStringBasics) {
  CString a(u"Y Up");
  CString b = a;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == u"Y Up");
  EXPECT_EQ(a.GetLength(), 4);
  EXPECT_FALSE(a.IsEmpty());
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr)).IsEmpty());
  EXPECT_LT(a.Compare(u"Y Uq"), 0);
  EXPECT_GT(a.Compare(u"Y"), 0);
  EXPECT_EQ(a.Compare(u"Y Up"), 0);
  EXPECT_EQ(a.CompareNoCase(u"y up"), 0);
  // b began as a copy of a. Appending to b must leave a as it was, which the raw view of a below
  // confirms.
  b += u"!";
  b += CString(u"?");
  EXPECT_EQ(Utf8(b), "Y Up!?");
  const LPCWSTR raw = a;
  EXPECT_EQ(std::u16string_view(raw), u"Y Up");
  // An index past the four characters yields 0.
  EXPECT_EQ(a.GetAt(99), 0);
  a = u"";
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_NE(a.GetString(), nullptr);
}

TEST(PlatformFormat, GetBufferAndReleaseBuffer) {
  CString s;
  char16_t* buffer = s.GetBuffer(10);
  buffer[0] = u'h';
  buffer[1] = u'i';
  buffer[2] = 0;
  // No length is passed, so it is found from the terminator written at index 2, giving "hi".
  s.ReleaseBuffer();
  EXPECT_EQ(Utf8(s), "hi");
}

TEST(PlatformFormat, SwprintfIntoAnArrayIsCutToFit) {
  char16_t small[8];
  // Eight units hold seven characters and the terminator, so 0123456 remains and -1 reports the
  // cut.
  EXPECT_EQ(_swprintf(small, u"%s", u"0123456789"), -1);
  EXPECT_EQ(std::u16string_view(small), u"0123456");
  char16_t title[256];
  // The count leaves out the terminator: 11 + 1 + 11 + 9 + 3 = 35.
  EXPECT_EQ(_swprintf(title, u"%s %s version %d.%d", u"Vantril for", u"Bricscad 10", 1, 0), 35);
  EXPECT_EQ(std::u16string_view(title), u"Vantril for Bricscad 10 version 1.0");
  char16_t* pointer = title;
  // A bare pointer carries no array size, so here the caller answers for the room behind it.
  EXPECT_EQ(_swprintf(pointer, u"%d", 12), 2);
  EXPECT_EQ(std::u16string_view(title), u"12");
  // The size passed, 3, counts rather than the array's 8: two digits and the terminator fit.
  EXPECT_EQ(swprintf_s(small, 3, u"%d", 12345), -1);
  EXPECT_EQ(std::u16string_view(small), u"12");
}

}  // namespace
