// Reading on several threads gives what reading on one gives: the same sink calls in the same
// order, the same warnings and the same error, wherever the seams between the pieces fall.
#include "cadhost/dxf/dxf_reader.h"
#include "tests/dxf/dxf_sample_drawings.h"
#include "tests/dxf/dxf_test_util.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace cad::test {
namespace {

struct Reading {
  bool ok = false;
  std::string message;
  std::vector<std::string> lines, warnings;
};

Reading readWith(std::string_view bytes, int jobs, size_t pieceBytes = 0) {
  RecordingSink sink;
  Reading r;
  ReadOptions options;
  options.jobs = jobs;
  options.pieceBytes = pieceBytes;
  r.ok = succeeded(
      readDxfBytes(std::span<const char>(bytes.data(), bytes.size()), "t.dxf", sink, options),
      r.message);
  r.lines = std::move(sink.lines);
  r.warnings = std::move(sink.warnings);
  return r;
}

void expectSame(const Reading& got, const Reading& expected) {
  EXPECT_EQ(got.ok, expected.ok);
  EXPECT_EQ(got.message, expected.message);
  EXPECT_EQ(got.lines, expected.lines);
  EXPECT_EQ(got.warnings, expected.warnings);
}

// Every record kind the reader knows, some warnings, comments, all-integer stretches and a stretch
// that pairs up either way (which leaves a piece no clue whether its first line is a code or a
// value).
std::string awkwardListing() {
  std::string body;
  for (int i = 0; i < 40; ++i) {
    body += "0 3DFACE\n5 " + std::to_string(100 + i) + "\n8 0\n10 0\n20 0\n30 0\n11 1\n21 0\n31 " +
            std::to_string(i) + "\n12 1\n22 1\n32 0\n13 0\n23 1\n33 0\n70 0\n";
    if (i % 7 == 0) body += "999 a comment\n";
  }
  body += "0 VERTEX\n10 1\n";  // a VERTEX without a POLYLINE: a warning
  body += "0 POLYLINE\n5 2F\n70 64\n71 3\n72 1\n";
  for (int i = 0; i < 3; ++i)
    body += "0 VERTEX\n10 " + std::to_string(i) + "\n20 1\n30 2\n70 192\n";
  body += "0 VERTEX\n70 128\n71 1\n72 2\n73 3\n0 SEQEND\n";
  body += "0 LWPOLYLINE\n90 3\n10 0\n20 0\n42 0.5\n10 1\n20 0\n10 1\n20 1\n";
  body +=
      "0 MESH\n100 AcDbSubDMesh\n92 3\n10 0\n20 0\n30 0\n10 1\n20 0\n30 0\n10 0\n20 1\n30 0\n"
      "93 4\n90 3\n90 0\n90 1\n90 2\n";
  body += "0 TEXT\n8 Notes\n10 1\n20 2\n40 0.25\n1 seams in the middle of a text\n";
  body += "0 WIPEOUT\n5 77\n";
  // Lines that pair up either way: a piece that starts among them can only guess.
  body += "0 ACAD_PROXY_ENTITY\n";
  for (int i = 0; i < 50; ++i) body += "1 1\n";
  return entities(body);
}

std::vector<std::pair<std::string, std::string>> fixtures() {
  std::vector<std::pair<std::string, std::string>> out = {
      {"R2018", ascii(kR2018)},
      {"R12 with CR LF", ascii(kR12, "\r\n")},
      {"R2018 binary, 1-byte codes", binary(kR2018, 1)},
      {"R2018 binary, 2-byte codes", binary(kR2018, 2)},
      {"awkward", ascii(awkwardListing())},
      {"awkward binary", binary(awkwardListing(), 2)},
      {"R2018 with a byte-order mark", "\xEF\xBB\xBF" + ascii(kR2018)},
      // Pieces wholly inside one line or string start no pair at all.
      {"a long text",
       ascii(entities("0 TEXT\n10 1\n1 " + std::string(9000, 'x') + "\n0 POINT\n10 2"))},
      {"a long text, binary",
       binary(entities("0 TEXT\n10 1\n1 " + std::string(9000, 'x') + "\n0 POINT\n10 2"), 2)},
  };
  // The drawings kept in the tree: the sample, real drawings of other programs, fuzz seeds.
  for (const char* folder : {"/samples", "/tests/corpus", "/fuzz/export/corpus"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(VANTRIL_SOURCE_DIR + std::string(folder))) {
      if (entry.path().extension() == ".dxf")
        out.emplace_back(entry.path().string(), testsupport::readFile(entry.path()));
    }
  }
  return out;
}

TEST(Parallel, FixturesReadTheSameWhereverThePiecesMeet) {
  for (const auto& [name, bytes] : fixtures()) {
    SCOPED_TRACE(name);
    Reading expected = readWith(bytes, 1);
    ASSERT_TRUE(expected.ok) << expected.message;
    for (size_t piece : {1, 2, 3, 5, 7, 16, 61, 256, 4096}) {
      SCOPED_TRACE(piece);
      for (int jobs : {2, 5}) expectSame(readWith(bytes, jobs, piece), expected);
    }
  }
}

// Damage far from the start falls in a later piece: its message names the same line or offset.
TEST(Parallel, ErrorsAndWarningsInLaterPiecesKeepTheirPositions) {
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "0 LINE\n10 " + std::to_string(i) + "\n11 1\n";
  const std::string tails[] = {
      "0 LINE\n10 1\n20 1.2.3",
      "0 3DFACE\n70 abc",
      "0 POINT\n30 inf",
      "0 LINE\n5000 x",
      "0 LINE\n5 xyz",
      "0 POLYLINE\n5 2F\n70 64\n71 70000",
      "0 LWPOLYLINE\n90 1\n20 1",
      "0 ENDBLK\n0 SEQEND\n0 VERTEX\n10 1",
      "0 POLYLINE\n5 2F\n70 64\n71 2\n0 VERTEX\n70 192\n0 LINE",
  };
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    std::vector<std::string> inputs = {ascii(entities(lines + tail))};
    if (tail.find("abc") == std::string::npos) {  // the binary writer takes numbers only
      inputs.push_back(binary(entities(lines + tail), 2));
      inputs.push_back(binary(entities(lines + tail), 1));
    }
    for (const std::string& bytes : inputs) {
      Reading expected = readWith(bytes, 1);
      for (size_t piece : {1, 64, 1000}) expectSame(readWith(bytes, 4, piece), expected);
    }
  }
  // Bytes a text cannot hold, and an end in the middle of a pair, in a later piece.
  std::string text = ascii(entities(lines + "0 LINE\n10 1"));
  for (std::string bytes : {text.substr(0, text.size() - 22), text.substr(0, text.size() - 17),
                            text.substr(0, 3000) + "\x01\x02zz\n1\n" + text.substr(3000)}) {
    Reading expected = readWith(bytes, 1);
    EXPECT_FALSE(expected.ok);
    for (size_t piece : {1, 64, 1000}) expectSame(readWith(bytes, 4, piece), expected);
  }
}

TEST(Parallel, EveryPrefixFailsOrLoadsAsOnOneThread) {
  for (const std::string& whole : {ascii(kR2018), binary(kR2018, 2)}) {
    for (size_t n = 0; n <= whole.size(); ++n) {
      std::string_view prefix = std::string_view(whole).substr(0, n);
      Reading expected = readWith(prefix, 1);
      Reading got = readWith(prefix, 2, 97);
      ASSERT_EQ(got.ok, expected.ok) << n;
      ASSERT_EQ(got.message, expected.message) << n;
      ASSERT_EQ(got.lines, expected.lines) << n;
    }
  }
}

// Entities of every shape that reading ahead in pieces must hand over as one thread reads them:
// children that run across pieces (VERTEX, ATTRIB), an entity ended without its SEQEND, damaged
// entities and notes (warnings), paper space, unsupported kinds (their summary), strays, and text
// decoded by the code page the header names.
std::string seamListing(int repeats, bool textValues) {
  std::string body;
  for (int i = 0; i < repeats; ++i) {
    const std::string n = std::to_string(i);
    body += "0 3DFACE\n5 A" + n +
            "\n8 Fa\xE7"
            "ades\n10 " +
            n + "\n20 0\n30 0\n11 1\n21 0\n31 0\n12 1\n22 1\n32 " + n + "\n";
    body += "0 POLYLINE\n5 B" + n + "\n8 Meshes\n66 1\n70 64\n71 3\n72 1\n";
    for (int v = 0; v < 3; ++v)
      body += "0 VERTEX\n5 C" + n + std::to_string(v) + "\n8 Meshes\n10 " + std::to_string(v) +
              "\n20 " + n + "\n30 1\n70 192\n";
    body += "0 VERTEX\n8 Meshes\n70 128\n71 1\n72 2\n73 " + std::string(i % 5 == 3 ? "9" : "3") +
            "\n0 SEQEND\n8 Meshes\n";
    body += "0 LINE\n5 D" + n + "\n67 1\n10 0\n20 0\n11 " + n + "\n21 1\n";
    if (i % 3 == 0)
      body += "0 POLYLINE\n5 E" + n + "\n70 8\n0 VERTEX\n70 32\n10 1\n0 VERTEX\n70 32\n10 2\n";
    body += "0 INSERT\n5 F" + n + "\n66 1\n2 Box\n10 " + n +
            "\n0 ATTRIB\n1 a\n0 ATTRIB\n1 b\n0 SEQEND\n";
    if (i % 4 == 1)
      body += textValues ? "0 CIRCLE\n5 G" + n + "\n10 1\n20 1.2.3\n40 1\n"
                         : "0 CIRCLE\n5 G" + n + "x\n10 1\n20 2\n40 1\n";
    if (i % 4 == 2) body += "0 LWPOLYLINE\n5 H" + n + "\n90 3\n10 0\n20 0\n10 1\n20 1\n";
    body += "0 WIPEOUT\n5 J" + n + "\n";
    if (i % 6 == 5) body += "0 SEQEND\n0 VERTEX\n10 1\n";
    body += "0 TEXT\n5 K" + n + "\n8 Notes\n10 1\n40 2\n1 \xC0\xE1\xE2 " + n + "\n";
    body += "0 MESH\n5 L" + n +
            "\n92 3\n10 0\n20 0\n30 0\n10 1\n20 0\n30 0\n10 0\n20 1\n30 0\n93 4\n90 3\n90 0\n90 "
            "1\n90 2\n";
  }
  return "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1015\n9 $DWGCODEPAGE\n3 ANSI_1251\n0 ENDSEC\n"
         "0 SECTION\n2 BLOCKS\n0 BLOCK\n5 20\n2 Box\n10 0\n20 0\n30 0\n"
         "0 3DFACE\n10 0\n20 0\n30 0\n11 1\n0 ENDBLK\n0 ENDSEC\n"
         "0 SECTION\n2 ENTITIES\n" +
         body + "0 ENDSEC\n0 SECTION\n2 OBJECTS\n0 DICTIONARY\n5 C\n0 ENDSEC\n0 EOF\n";
}

TEST(Parallel, EntitiesReadAheadInPiecesAreHandedOverAsOneThreadReadsThem) {
  const std::pair<std::string, std::string> drawings[] = {
      {"ASCII", ascii(seamListing(12, true))},
      {"ASCII with CR LF", ascii(seamListing(12, true), "\r\n")},
      {"binary, 1-byte codes", binary(seamListing(12, false), 1)},
      {"binary, 2-byte codes", binary(seamListing(12, false), 2)},
  };
  for (const auto& [name, bytes] : drawings) {
    SCOPED_TRACE(name);
    Reading expected = readWith(bytes, 1);
    ASSERT_TRUE(expected.ok) << expected.message;
    ASSERT_GT(expected.warnings.size(), 15u);
    for (size_t piece : {1, 2, 3, 7, 16, 61, 200, 1000, 4096}) {
      SCOPED_TRACE(piece);
      for (int jobs : {2, 3, 8}) expectSame(readWith(bytes, jobs, piece), expected);
    }
  }
}

// The warnings of many pieces count together: the thousandth says that no more are shown.
TEST(Parallel, WarningsOfManyPiecesStopAtTheSameThousandth) {
  std::string body;
  for (int i = 0; i < 1500; ++i) body += "0 VERTEX\n10 1\n0 POINT\n10 " + std::to_string(i) + "\n";
  for (const std::string& bytes : {ascii(entities(body)), binary(entities(body), 2)}) {
    Reading expected = readWith(bytes, 1);
    ASSERT_EQ(expected.warnings.size(), 1000u);
    for (size_t piece : {64, 1000}) expectSame(readWith(bytes, 4, piece), expected);
  }
}

// A second ENTITIES section after a HEADER that changes the code page decodes by the new one.
TEST(Parallel, ALaterSectionReadsWithTheCodePageOfItsTime) {
  std::string first, second;
  for (int i = 0; i < 100; ++i) {
    first += "0 TEXT\n8 L\xE9\n1 \xE9t\xE9\n";
    second += "0 TEXT\n8 L\xE9\n1 \xE9t\xE9\n";
  }
  const std::string bytes =
      ascii("0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1015\n0 ENDSEC\n0 SECTION\n2 ENTITIES\n" + first +
            "0 ENDSEC\n0 SECTION\n2 HEADER\n9 $DWGCODEPAGE\n3 ANSI_1253\n0 ENDSEC\n"
            "0 SECTION\n2 ENTITIES\n" +
            second + "0 ENDSEC\n0 EOF\n");
  Reading expected = readWith(bytes, 1);
  ASSERT_TRUE(expected.ok) << expected.message;
  ASSERT_NE(expected.lines.front(), expected.lines.back());
  for (size_t piece : {16, 300}) expectSame(readWith(bytes, 3, piece), expected);
}

TEST(Parallel, SmallInputsAreReadOnFewerThreads) {
  constexpr uint64_t kKiB = 1024, kMiB = 1024 * kKiB;
  struct Case {
    uint64_t inputBytes;
    int threads, chosen;
  };
  for (const Case& c : std::vector<Case>{
           {0, 16, 1},
           {1 * kMiB - 1, 16, 1},  // below 1 MiB: the caller's thread alone
           {1 * kMiB, 16, 2},
           {3426277, 16, 6},
           {8 * kMiB - 1, 16, 15},
           {8 * kMiB, 16, 16},
           {344 * kMiB, 16, 16},
           {344 * kMiB, 3, 3},
           {3426277, 1, 1},
           {3426277, 0, 1},  // no count given reads on one thread, never on none
       }) {
    SCOPED_TRACE(::testing::Message() << c.inputBytes << " bytes, " << c.threads << " threads");
    EXPECT_EQ(chooseReaderThreads(c.inputBytes, c.threads), c.chosen);
  }
}

TEST(Parallel, PiecesAreSizedFromTheInputAndTheThreads) {
  constexpr uint64_t kKiB = 1024, kMiB = 1024 * kKiB;
  struct Case {
    uint64_t inputBytes;
    int threads;
    size_t pieceBytes;
  };
  for (const Case& c : std::vector<Case>{
           {0, 16, 64 * kKiB},          // tiny: one piece, read on the caller's thread
           {64 * kKiB, 16, 64 * kKiB},  // still one piece
           {3426277, 16, 64 * kKiB},    // a share of 52 KiB is raised to the floor
           {8 * kMiB, 16, 128 * kKiB},  // four pieces for each thread
           {8 * kMiB + 64 * 4096, 16, 132 * kKiB},
           {8 * kMiB, 2, 256 * kKiB},    // a share above the ceiling
           {16 * kMiB, 16, 256 * kKiB},  // from here on the ceiling
           {344 * kMiB, 16, 256 * kKiB},
           {2 * kMiB, 4, 128 * kKiB},
           {2 * kMiB, 1, 256 * kKiB},  // one thread reads no pieces
       }) {
    SCOPED_TRACE(::testing::Message() << c.inputBytes << " bytes, " << c.threads << " threads");
    EXPECT_EQ(choosePieceBytes(c.inputBytes, c.threads), c.pieceBytes);
  }
}

// A drawing of a few MiB is read on the threads and in the pieces chosen for it, different for
// each thread count; every count reads what one thread reads, from memory and from a file.
TEST(Parallel, MidSizedDrawingsReadTheSameInThePiecesChosenForThem) {
  std::string body;
  for (int i = 0; i < 30000; ++i) {
    body += "0 3DFACE\n5 " + std::to_string(100 + i) + "\n8 0\n10 " + std::to_string(i) +
            ".25\n20 0\n30 0\n11 1\n21 0\n31 0.5\n12 1\n22 1\n32 0\n13 0\n23 1\n33 " +
            std::to_string(i % 7) + "\n70 0\n";
    if (i % 1000 == 0) body += "999 a comment\n0 VERTEX\n10 1\n";  // a warning now and then
  }
  const std::string bytes = ascii(entities(body));
  ASSERT_GT(chooseReaderThreads(bytes.size(), 16), 4);
  ASSERT_GT(bytes.size(), 2u * choosePieceBytes(bytes.size(), 16));
  const Reading expected = readWith(bytes, 1);
  ASSERT_TRUE(expected.ok) << expected.message;
  ASSERT_EQ(expected.warnings.size(), 30u);
  testsupport::TempDir dir("dxf_parallel_test");
  const std::string path = dir / "mid-sized.dxf";
  std::ofstream(path, std::ios::binary) << bytes;
  RecordingSink one;
  std::string message;
  ASSERT_TRUE(succeeded(readDxfFile(path, one, {.jobs = 1}), message)) << message;
  EXPECT_EQ(one.lines, expected.lines);
  ASSERT_EQ(one.warnings.size(), 30u);
  EXPECT_EQ(one.warnings[1], path + ":32045: warning: VERTEX without a POLYLINE, ignored");
  for (int jobs : {2, 3, 5, 16}) {
    SCOPED_TRACE(jobs);
    expectSame(readWith(bytes, jobs), expected);
    RecordingSink many;
    ASSERT_TRUE(succeeded(readDxfFile(path, many, {.jobs = jobs}), message)) << message;
    EXPECT_EQ(many.lines, one.lines);
    EXPECT_EQ(many.warnings, one.warnings);
  }
}

TEST(Parallel, FilesReadTheSameOnAnyNumberOfThreads) {
  testsupport::TempDir dir("dxf_parallel_test");
  for (const auto& [name, bytes] : fixtures()) {
    SCOPED_TRACE(name);
    std::string path = dir / "drawing.dxf";
    std::ofstream(path, std::ios::binary) << bytes;
    RecordingSink one;
    std::string message;
    ASSERT_TRUE(succeeded(readDxfFile(path, one, {.jobs = 1}), message)) << message;
    for (int jobs : {2, 16}) {
      RecordingSink many;
      ASSERT_TRUE(succeeded(readDxfFile(path, many, {.jobs = jobs, .pieceBytes = 13}), message))
          << message;
      EXPECT_EQ(many.lines, one.lines);
      EXPECT_EQ(many.warnings, one.warnings);
    }
  }
}

}  // namespace
}  // namespace cad::test
