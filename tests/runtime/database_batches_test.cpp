// A drawing read on several threads, whose entities reach the database in batches stored on the
// reader's threads, is the drawing read on one: the same storage, array entry for array entry.
#include "cadhost/runtime/runtime.h"
#include "cadhost/runtime/testing.h"
#include "tests/dxf/dxf_fixture.h"
#include "tests/dxf/dxf_sample_drawings.h"
#include "testsupport/files.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using cad::test::ascii;
using cad::test::binary;

std::string storageOf(const std::string& bytes, int jobs, size_t pieceBytes = 0) {
  cadrt::Database db("t.dxf");
  std::string message;
  const bool ok = cadrt::readDrawingBytes(db, bytes, message, jobs, pieceBytes);
  return (ok ? "ok\n" : "failed: " + message + "\n") + cadrt::testing::listStorage(db);
}

// Entities of every kind the database stores, on many layers (some first met late), in both
// spaces, with handles beyond 32 bits, unsupported kinds, damaged entities and children that run
// across pieces.
std::string manyKinds(int repeats, bool textValues) {
  std::string body;
  for (int i = 0; i < repeats; ++i) {
    const std::string n = std::to_string(i);
    const std::string layer = "\n8 L" + std::to_string(i % 7 == 6 ? i : i % 3) + "\n";
    body += "0 3DFACE\n5 1" + n + "FFFFFFFF" + layer + "10 " + n +
            "\n20 0\n30 0\n11 1\n21 0\n31 0\n12 1\n22 1\n32 -0\n" +
            (i % 2 ? "13 2\n23 2\n33 2\n70 5\n" : "");
    body += "0 SOLID\n5 S" + n + layer + "10 0\n20 0\n11 1\n21 0\n12 0\n22 1\n" +
            (i % 3 ? "39 2\n230 -1\n" : "");
    body += "0 TRACE\n67 1\n10 1\n20 1\n11 2\n21 2\n12 3\n22 3\n13 4\n23 4\n";
    body += "0 POLYLINE\n5 P" + n + layer + "66 1\n70 64\n71 3\n72 1\n";
    for (int v = 0; v < 3; ++v)
      body += "0 VERTEX\n10 " + std::to_string(v) + "\n20 " + n + "\n30 1\n70 192\n";
    body += "0 VERTEX\n70 128\n71 1\n72 -2\n73 3\n0 SEQEND\n";
    body += "0 POLYLINE\n5 M" + n + "\n70 16\n71 2\n72 2\n";
    for (int v = 0; v < 4; ++v) body += "0 VERTEX\n70 64\n10 " + std::to_string(v) + "\n";
    body += "0 SEQEND\n";
    body += "0 POLYLINE\n70 1\n30 2\n210 0\n220 1\n230 0\n0 VERTEX\n10 1\n0 VERTEX\n10 2\n";
    if (i % 4 == 0) body += "0 POLYLINE\n70 8\n0 VERTEX\n10 1\n0 VERTEX\n10 3\n30 3\n0 SEQEND\n";
    body += "0 LWPOLYLINE\n90 2\n38 1.5\n10 0\n20 0\n42 0.5\n10 " + n + "\n20 1\n";
    // Colours other than by layer first come late, so that a piece meets them after others.
    body += "0 LINE\n5 D" + n + "\n67 " + std::to_string(i % 2) + "\n10 0\n20 0\n11 " + n + "\n" +
            (i > 3 && i % 2 ? "62 " + std::to_string(i) + "\n" : "");
    body += "0 POINT\n10 " + n + "\n20 1\n0 CIRCLE\n10 1\n40 " + n + "\n230 -1\n";
    body += "0 ARC\n10 1\n40 2\n50 10\n51 " + n + "\n0 ELLIPSE\n11 2\n40 0.5\n";
    body += "0 INSERT\n2 Box\n10 " + n + "\n41 2\n0 MINSERT\n2 Box\n70 2\n71 3\n44 1\n45 2\n";
    body += "0 INSERT\n66 1\n2 Box\n0 ATTRIB\n1 a\n0 SEQEND\n";
    body += "0 TEXT\n10 1\n40 2\n1 T" + n + "\n0 MTEXT\n10 2\n1 M" + n + "\n";
    body +=
        "0 MESH\n92 3\n10 0\n20 0\n30 0\n10 1\n20 0\n30 0\n10 0\n20 1\n30 0\n"
        "93 4\n90 3\n90 0\n90 1\n90 2\n";
    body += "0 WIPEOUT\n5 W" + n + "\n0 HATCH\n8 Hatches\n";
    if (i % 5 == 2)
      body += textValues ? "0 LINE\n10 1\n20 1.2.3\n" : "0 LINE\n5 " + n + "zz\n10 1\n";
  }
  return "0 SECTION\n2 TABLES\n0 TABLE\n2 LAYER\n0 LAYER\n2 L1\n62 -3\n0 LAYER\n2 L2\n70 1\n"
         "0 ENDTAB\n0 ENDSEC\n0 SECTION\n2 BLOCKS\n0 BLOCK\n5 20\n2 Box\n10 0\n20 0\n30 0\n"
         "0 3DFACE\n10 0\n20 0\n30 0\n11 1\n0 LINE\n11 1\n0 ENDBLK\n0 ENDSEC\n"
         "0 SECTION\n2 ENTITIES\n" +
         body + "0 ENDSEC\n0 EOF\n";
}

TEST(Batches, ADrawingReadOnThreadsIsStoredAsOnOne) {
  std::vector<std::pair<std::string, std::string>> drawings = {
      {"ASCII", ascii(manyKinds(12, true))},
      {"binary", binary(manyKinds(12, false), 2)},
      {"R2018", ascii(cad::test::kR2018)},
      {"R12", ascii(cad::test::kR12)},
  };
  for (const char* folder : {"/samples", "/tests/corpus"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(VANTRIL_SOURCE_DIR + std::string(folder))) {
      if (entry.path().extension() == ".dxf")
        drawings.emplace_back(entry.path().string(), testsupport::readFile(entry.path()));
    }
  }
  for (const auto& [name, bytes] : drawings) {
    SCOPED_TRACE(name);
    const std::string expected = storageOf(bytes, 1);
    ASSERT_EQ(expected.substr(0, 3), "ok\n") << expected.substr(0, 200);
    if (name == "ASCII") {
      EXPECT_NE(expected.find("\ncolour "), std::string::npos);
    }
    for (size_t piece : {1, 3, 16, 61, 256, 4096}) {
      SCOPED_TRACE(piece);
      for (int jobs : {2, 5}) EXPECT_EQ(storageOf(bytes, jobs, piece), expected);
    }
  }
}

// A drawing that ends in damage fails on threads as on one, after storing the same entities.
TEST(Batches, DamageAfterManyPiecesFailsWithTheSameMessage) {
  const std::string good = manyKinds(6, true);
  const std::string bytes = ascii(good.substr(0, good.size() - 18) + "0 LINE\n10 1\n");
  const std::string expected = storageOf(bytes, 1);
  ASSERT_EQ(expected.substr(0, 7), "failed:") << expected.substr(0, 200);
  for (size_t piece : {16, 500}) EXPECT_EQ(storageOf(bytes, 4, piece), expected);
}

}  // namespace
