// _wsplitpath and _wtoi.
#include "platform/mfc/win32.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Runs two C runtime functions over tables of input and expected output: _wsplitpath, which cuts a
// path into directory, name and extension, and _wtoi, which reads a leading decimal integer.
// Further calls cover null pointers and a directory too long for its buffer.
TEST(PlatformCrt, SplitPath) {
  struct Case {
    const char16_t* path;
    const char16_t* dir;
    const char16_t* fname;
    const char16_t* ext;
  };
  // The directory keeps its trailing slash and the extension its dot. Only the last dot after the
  // last slash counts, so /opt/v.d/noext has no extension.
  const Case cases[] = {
      {u"/opt/vantril/Vantril_Bricscad_2.05_8.drx", u"/opt/vantril/", u"Vantril_Bricscad_2.05_8",
       u".drx"},
      {u"/Vantril.drx", u"/", u"Vantril", u".drx"},
      {u"/home/a b/My Modules/v.drx", u"/home/a b/My Modules/", u"v", u".drx"},
      {u"module.drx", u"", u"module", u".drx"},
      {u"/opt/v.d/noext", u"/opt/v.d/", u"noext", u""},
      {u"/opt/dir/", u"/opt/dir/", u"", u""},
      {u"/opt/.hidden", u"/opt/", u"", u".hidden"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // Starts as "x", so an empty drive afterwards proves that the function wrote the terminator.
    char16_t drive[_MAX_DRIVE] = {u'x'};
    char16_t dir[_MAX_DIR];
    char16_t fname[_MAX_FNAME];
    char16_t ext[_MAX_EXT];
    _wsplitpath(c.path, drive, dir, fname, ext);
    const std::string name(c.path, c.path + std::u16string_view(c.path).size());
    EXPECT_EQ(std::u16string_view(drive), u"") << name;
    EXPECT_EQ(std::u16string_view(dir), c.dir) << name;
    EXPECT_EQ(std::u16string_view(fname), c.fname) << name;
    EXPECT_EQ(std::u16string_view(ext), c.ext) << name;
  }
}

TEST(PlatformCrt, SplitPathToleratesNullOutputsAndCutsLongParts) {
  char16_t dir[_MAX_DIR];
  _wsplitpath(u"/a/b.c", nullptr, dir, nullptr, nullptr);
  EXPECT_EQ(std::u16string_view(dir), u"/a/");
  // The directory part is 1 + 400 + 1 = 402 characters; the terminator takes one element of the
  // buffer, so _MAX_DIR - 1 characters remain.
  const std::u16string longDir = u"/" + std::u16string(400, u'd') + u"/f.x";
  _wsplitpath(longDir.c_str(), nullptr, dir, nullptr, nullptr);
  EXPECT_EQ(std::u16string_view(dir).size(), static_cast<size_t>(_MAX_DIR - 1));
}

TEST(PlatformCrt, Wtoi) {
  struct Case {
    const char16_t* text;
    int expected;
  };
  // Reading stops at the first character that does not fit, so "- 5" gives 0: a space may come
  // before the sign but not after it. Values out of range stop at the int limits.
  const Case cases[] = {
      {u"9", 9},
      {u"10.0.1234", 10},
      {u"  8 (x64)", 8},
      {u"\t\n-12x", -12},
      {u"+7", 7},
      {u"V9", 0},
      {u"", 0},
      {u"- 5", 0},
      {u"99999999999", 2147483647},
      {u"-99999999999", -2147483647 - 1},
      {u"007", 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(_wtoi(c.text), c.expected)
        << std::string(c.text, c.text + std::u16string_view(c.text).size());
  // Kept out of the table because the failure message there builds a string from the text, which a
  // null pointer does not allow.
  EXPECT_EQ(_wtoi(nullptr), 0);
}

}  // namespace
