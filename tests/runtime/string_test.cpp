// OdString: narrow text through code page 45, wide text, comparison, UTF-8 with surrogate pairs.
#include "host/od_string.h"

#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(String, NarrowAsciiThroughCodePage45ReadsTheSame) {
  const OdString narrow("VantrilHelp", 45);
  EXPECT_EQ(narrow, OdString(u"VantrilHelp"));
  EXPECT_EQ(narrow.getLength(), 11);
  EXPECT_EQ(OdString("caf\xE9", CP_ANSI_1252).str(), u"caf\u00E9");  // upper half as Latin-1
  // The casts say which pointer type is meant, char or char16_t. Through either one a null pointer
  // must give an empty string.
  EXPECT_TRUE(OdString(static_cast<const char*>(nullptr), 45).isEmpty());
  EXPECT_TRUE(OdString(static_cast<const char16_t*>(nullptr)).isEmpty());
  EXPECT_TRUE(OdString::kEmpty.isEmpty());
  EXPECT_EQ(*OdString::kEmpty.c_str(), u'\0');
}

TEST(String, CompareAndCaseInsensitiveCompare) {
  EXPECT_EQ(OdString(u"vantril").iCompare(OdString(u"VANTRIL")), 0);
  // A string that is a prefix of the other sorts first, so the result is negative even though the
  // shared seven characters match.
  EXPECT_LT(OdString(u"Vantril").iCompare(OdString(u"VantrilHelp")), 0);
  EXPECT_GT(OdString(u"b").iCompare(OdString(u"A")), 0);
  EXPECT_NE(OdString(u"vantril").compare(OdString(u"Vantril")), 0);
  EXPECT_TRUE(OdString(u"a") == u"a");
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(String, Utf8RoundTrips) {
  const Utf8Case cases[] = {
      {"ascii", "Export.obj", u"Export.obj"},
      {"two-byte",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       u"Gr\u00FC\u00DFe"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"astral as surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"empty", "", u""},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OdString::fromUtf8(c.utf8).str(), c.utf16);
    EXPECT_EQ(OdString(c.utf16).toUtf8(), c.utf8);
  }
}

TEST(String, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(OdString(u"a\xD83D"
                     u"b")
                .toUtf8(),
            "a\xEF\xBF\xBD"
            "b");                                           // lone high surrogate
  EXPECT_EQ(OdString(u"\xDE00").toUtf8(), "\xEF\xBF\xBD");  // lone low surrogate
  EXPECT_EQ(OdString::fromUtf8("a\xFF"
                               "b")
                .str(),
            u"a\uFFFD"
            "b");                                                    // invalid byte
  // How many U+FFFD come out depends on how far the bytes could still begin a character. E2 82 is
  // a good start that is cut off, so both bytes give one. C0 can begin nothing, and ED may not be
  // followed by A0, so in those inputs each byte gives its own.
  EXPECT_EQ(OdString::fromUtf8("\xC0\xAF").str(), u"\uFFFD\uFFFD");  // overlong lead and its tail
  EXPECT_EQ(OdString::fromUtf8("\xE2\x82").str(), u"\uFFFD");        // truncated sequence
  EXPECT_EQ(OdString::fromUtf8("\xED\xA0\x80").str(),
            u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate: one per byte, as browsers decode it
}

TEST(String, CopiesShareTheTextAndAChangeLeavesTheOthersAlone) {
  const OdString original(u"AcDbPolyFaceMesh");
  OdString copy = original;
  // This compares the two pointers, not the characters, which is what proves that the text is
  // shared.
  EXPECT_EQ(copy.c_str(), original.c_str());  // one text, no second allocation
  copy += OdString(u"Vertex");
  EXPECT_EQ(original.str(), u"AcDbPolyFaceMesh");
  EXPECT_EQ(copy.str(), u"AcDbPolyFaceMeshVertex");

  OdString twice(u"ab");
  // Source and destination are the same object here, so the append must not lose or alter the old
  // text before it has been read twice.
  twice += twice;
  EXPECT_EQ(twice.str(), u"abab");
  OdString fromEmpty;
  fromEmpty += original;
  EXPECT_EQ(fromEmpty, original);
  EXPECT_EQ((OdString(u"x") + OdString::kEmpty).str(), u"x");

  OdString moved = std::move(copy);
  EXPECT_EQ(moved.str(), u"AcDbPolyFaceMeshVertex");
  EXPECT_TRUE(OdString(u"").isEmpty());
  EXPECT_EQ(OdString(u"").str(), u"");
  EXPECT_EQ(OdString::kEmpty.view().size(), 0u);
}

TEST(String, OneTextCopiedAndDroppedOnManyThreads) {
  const OdString shared(u"AcDbPolygonMesh");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared] {
      // Each turn makes one copy and drops it, 40000 in all over four threads, while the original
      // stays alive. A sharing count that is not updated atomically could free the text early,
      // which the length check or the final comparison may then show.
      for (int i = 0; i < 10000; ++i) {
        OdString copy = shared;
        // Ends the whole test program at once instead of recording a failure from a worker thread.
        if (copy.getLength() != 15) std::abort();
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shared.str(), u"AcDbPolygonMesh");
}

}  // namespace
