// Damaged input. Broken structure is refused with one exact message naming file, line or byte
// offset, and what was expected; every prefix of a valid file is refused, only the whole file
// loads. A bad value costs only its entity, which is dropped with a warning.
#include "cadhost/dxf/dxf_values.h"
#include "tests/dxf/dxf_sample_drawings.h"
#include "tests/dxf/dxf_test_util.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace cad::test {
namespace {

// Feeds damaged DXF bytes, kept in memory, to the reader and compares the outcome with exact text.
// Tables pair an input with its message, and each test loops over a table, names the case with
// SCOPED_TRACE and calls readBytes. Broken structure must give ok == false and a message. A bad
// value must leave ok true, put a warning in the sink and leave the dropped record out of the
// sink's listing. Positions in the expected text are worked out from the input by hand, so adding
// or removing a group in an input moves them.
struct DamagedCase {
  const char* name;
  // A std::string and not a char pointer because inputs may hold NUL bytes: the DWG case passes
  // its length of 12 so that the four NULs and two bytes after AC1032 survive.
  std::string input;
  const char* message;
};

// Builds a whole ASCII file, while polyfaceOf below returns only a body to be wrapped later. The
// 71 and 72 counts in the header stay 0 whatever count is, so the number of vertices can be
// learned only from the VERTEX records.
std::string manyPolyfaceVertices(int count) {
  std::string body = "0 POLYLINE\n5 2F\n70 64\n71 0\n72 0\n";
  for (int i = 0; i < count; ++i) body += "0 VERTEX\n10 1\n70 192\n";
  return ascii(entities(body + "0 SEQEND"));
}

const DamagedCase kAsciiCases[] = {
    {"a group code that is text", "  0\nSECTION\n  2\nENTITIES\nhello\nworld\n",
     "house.dxf:5: error: expected a group code, got \"hello\""},
    {"garbage code line", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n\x01\x02zz\n1\n",
     "house.dxf:7: error: expected a group code, got \"\\x01\\x02zz\""},
    {"a group code out of range", ascii(entities("0 LINE\n5000 x")),
     "house.dxf:7: error: group code 5000 is out of range"},
    {"truncated after a group code", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n",
     "house.dxf:7: error: unexpected end of file after group code 10, expected its value"},
    {"end of file inside a section", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1\n",
     "house.dxf:9: error: unexpected end of file in the ENTITIES section, expected 0 ENDSEC"},
    {"missing ENDSEC", ascii("0 SECTION\n2 ENTITIES\n0 LINE\n0 EOF"),
     "house.dxf:7: error: the ENTITIES section has no 0 ENDSEC before 0 EOF"},
    {"missing EOF", ascii("0 SECTION\n2 ENTITIES\n0 ENDSEC"),
     "house.dxf:7: error: unexpected end of file, expected 0 EOF"},
    {"an entity outside any section", ascii("0 LINE\n0 EOF"),
     "house.dxf:2: error: expected SECTION or EOF, got \"LINE\""},
    {"a section without a name", ascii("0 SECTION\n8 x"),
     "house.dxf:3: error: expected group 2 with the section name, got group 8"},
    {"a header that runs into an entity",
     ascii("0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1009\n0 LINE"),
     "house.dxf:10: error: expected 0 ENDSEC to end the HEADER section, got \"LINE\""},
    {"a BLOCK without ENDBLK", ascii("0 SECTION\n2 BLOCKS\n0 BLOCK\n2 B1\n0 LINE\n0 ENDSEC\n0 EOF"),
     "house.dxf:11: error: block \"B1\" has no ENDBLK"},
    {"a BLOCK in ENTITIES", ascii(entities("0 BLOCK\n2 B1")),
     "house.dxf:5: error: BLOCK record outside the BLOCKS section"},
    {"a DWG renamed to .dxf", std::string("AC1032\0\0\0\0\x01\x02", 12),
     "house.dxf:1: error: this is a DWG drawing (version AC1032), not a DXF file"},
    {"an empty file", "", "house.dxf:1: error: the file is empty"},
    {"a text file", "Vantril exports meshes\nto OBJ files\n",
     "house.dxf:1: error: not a DXF file: its first line is \"Vantril exports meshes\", where a "
     "DXF "
     "file has a group code"},
    {"a blank first line", "\n  0\nSECTION\n",
     "house.dxf:1: error: not a DXF file: its first line is \"\", where a DXF file has a group "
     "code"},
};

TEST(Damaged, AsciiInputsGiveTheirMessages) {
  for (const DamagedCase& c : kAsciiCases) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(c.input, "house.dxf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
  }
}

// Code lines as writers pad them and every other way: the same code or the same message, whether
// the line is the usual right-aligned one or not.
TEST(Damaged, AsciiCodeLinesEveryWay) {
  const struct {
    const char* line;
    const char* message;  // nullptr: the line reads as code 10
  } cases[] = {
      {"10", nullptr},
      {" 10", nullptr},
      {"       10", nullptr},
      {"010", nullptr},
      {"00010", nullptr},
      {"10\r", nullptr},
      {" 10 ", nullptr},
      {"\t10", nullptr},
      {"10\t", nullptr},
      {"10 \r", nullptr},
      {"10\r\r", nullptr},
      {"1072", "house.dxf:7: error: group code 1072 is out of range"},
      {"10710", "house.dxf:7: error: group code 10710 is out of range"},
      {"-1", "house.dxf:7: error: group code -1 is out of range"},
      {"99999999999", "house.dxf:7: error: expected a group code, got \"99999999999\""},
      {"1 0", "house.dxf:7: error: expected a group code, got \"1 0\""},
      {"10x", "house.dxf:7: error: expected a group code, got \"10x\""},
      {"+10", "house.dxf:7: error: expected a group code, got \"+10\""},
      {"", "house.dxf:7: error: expected a group code, got \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The line under test is followed by the value 7, so a line that reads as code 10 gives a
    // POINT with X = 7. Y and Z are absent and read as 0.
    ReadResult r = readBytes("  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n" + std::string(c.line) +
                                 "\n7\n  0\nENDSEC\n  0\nEOF\n",
                             "house.dxf");
    if (c.message) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, c.message);
    } else {
      ASSERT_TRUE(r.ok) << r.message;
      EXPECT_EQ(withoutPositions(r.sink), "POINT [0] (7,0,0)\n");
    }
  }
}

// Number texts as writers put them and every other way: plain ones and padded ones read the same,
// a bad one is named with its exact text.
TEST(Damaged, AsciiNumbersEveryWay) {
  // The edges of number reading. Too small a magnitude is no error: 1e-400 becomes 0, and -1e-400
  // becomes 0 without its sign, while a written -0 keeps it. Too large a magnitude is refused as
  // not finite. The 20-digit integer comes back as 12345678901234567168 because doubles of that
  // size are 2048 apart. One leading plus is accepted, but not a second sign after it.
  const struct {
    const char* text;
    const char* x;  // the POINT's X as read, or nullptr: the text is bad
    // Only the middle of the warning; the test adds the position and entity name in front and ";
    // entity skipped" behind. The quoted text keeps its padding, as the single blank shows.
    const char* message;
  } cases[] = {
      {"1.5", "1.5", nullptr},
      {"-1.5", "-1.5", nullptr},
      {" 1.5", "1.5", nullptr},
      {"1.5 ", "1.5", nullptr},
      {"\t1.5\t", "1.5", nullptr},
      {"+1.5", "1.5", nullptr},
      {"+1e3", "1000", nullptr},
      {"1E3", "1000", nullptr},
      {".5", "0.5", nullptr},
      {"5.", "5", nullptr},
      {"-0", "-0", nullptr},
      {"1e-400", "0", nullptr},
      {"-1e-400", "0", nullptr},
      {"12345678901234567890", "12345678901234567168", nullptr},
      {"", nullptr, "expected a number for group 10, got \"\""},
      {" ", nullptr, "expected a number for group 10, got \" \""},
      {"1.5x", nullptr, "expected a number for group 10, got \"1.5x\""},
      {"1 5", nullptr, "expected a number for group 10, got \"1 5\""},
      {"+-1", nullptr, "expected a number for group 10, got \"+-1\""},
      {"++1", nullptr, "expected a number for group 10, got \"++1\""},
      {"0x10", nullptr, "expected a number for group 10, got \"0x10\""},
      {"nan", nullptr, "expected a finite number for group 10, got \"nan\""},
      {"-inf", nullptr, "expected a finite number for group 10, got \"-inf\""},
      {"1e999", nullptr, "expected a finite number for group 10, got \"1e999\""},
      {"-1e999", nullptr, "expected a finite number for group 10, got \"-1e999\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ReadResult r = readBytes("  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n" +
                                 std::string(c.text) + "\n  0\nENDSEC\n  0\nEOF\n",
                             "house.dxf");
    // The read succeeds even for a bad number, since the groups around it are intact. This is what
    // separates a bad value from a bad code line in the previous test.
    ASSERT_TRUE(r.ok) << r.message;
    if (c.x) {
      EXPECT_EQ(withoutPositions(r.sink), "POINT [0] (" + std::string(c.x) + ",0,0)\n");
      EXPECT_TRUE(r.sink.warnings.empty());
    } else {
      EXPECT_EQ(withoutPositions(r.sink), "");
      ASSERT_EQ(r.sink.warnings.size(), 1u);
      EXPECT_EQ(r.sink.warnings[0],
                "house.dxf:8: warning: POINT: " + std::string(c.message) + "; entity skipped");
    }
  }
}

// A bad value spoils its entity only: the entity is dropped with a warning naming the line of the
// value and the entity's handle (when it has a good one), and the POINT after it still loads.
struct SpoiledCase {
  const char* name;
  std::string body;     // entities before "0 POINT / 5 AA / 10 7"
  // False for damage that is only reported: the entity then stays in the listing in front of the
  // POINT, together with the warning.
  bool dropped;         // the entity is not in the drawing
  const char* warning;  // the one expected warning, or nullptr
};

// Vertices carry 70 192 and face records 70 128, which is how the two kinds of VERTEX are told
// apart. Each face names vertex 1 three times, so its references are valid as soon as there is one
// vertex, and a large faceRecords tests the count of faces alone.
std::string polyfaceOf(int vertices, int faceRecords) {
  std::string body = "0 POLYLINE\n5 2F\n70 64\n71 0\n72 0\n";
  for (int i = 0; i < vertices; ++i) body += "0 VERTEX\n10 1\n70 192\n";
  for (int i = 0; i < faceRecords; ++i) body += "0 VERTEX\n70 128\n71 1\n72 1\n73 1\n";
  return body + "0 SEQEND\n";
}

const SpoiledCase kSpoiledCases[] = {
    {"a value that is no number", "0 LINE\n5 2F\n10 1\n20 1.2.3\n", true,
     "house.dxf:12: warning: LINE #2F: expected a number for group 20, got \"1.2.3\"; entity "
     "skipped"},
    {"a handle after the bad value still names the entity", "0 3DFACE\n70 abc\n5 31\n", true,
     "house.dxf:8: warning: 3DFACE #31: expected an integer for group 70, got \"abc\"; entity "
     "skipped"},
    {"MSVC's NaN text", "0 POINT\n10 1.#QNAN\n", true,
     "house.dxf:8: warning: POINT: expected a number for group 10, got \"1.#QNAN\"; entity "
     "skipped"},
    {"infinity", "0 POINT\n30 inf\n", true,
     "house.dxf:8: warning: POINT: expected a finite number for group 30, got \"inf\"; entity "
     "skipped"},
    {"a number beyond double range", "0 CIRCLE\n40 1e999\n", true,
     "house.dxf:8: warning: CIRCLE: expected a finite number for group 40, got \"1e999\"; entity "
     "skipped"},
    {"a 16-bit value out of range", "0 3DFACE\n62 70000\n", true,
     "house.dxf:8: warning: 3DFACE: value 70000 of group 62 does not fit a 16-bit integer; entity "
     "skipped"},
    {"a 32-bit value out of range", "0 MESH\n91 3000000000\n", true,
     "house.dxf:8: warning: MESH: value 3000000000 of group 91 does not fit a 32-bit integer; "
     "entity skipped"},
    {"an integer beyond 64 bits", "0 3DFACE\n70 99999999999999999999\n", true,
     "house.dxf:8: warning: 3DFACE: value 99999999999999999999 of group 70 does not fit a 64-bit "
     "integer; entity skipped"},
    {"a handle that is not hexadecimal", "0 LINE\n5 xyz\n", true,
     "house.dxf:8: warning: LINE: expected a hexadecimal handle for group 5, got \"xyz\"; entity "
     "skipped"},
    {"an unsupported entity with a bad colour", "0 HATCH\n5 40\n62 x\n", true,
     "house.dxf:10: warning: HATCH #40: expected an integer for group 62, got \"x\"; entity "
     "skipped"},
    {"a bad value in a VERTEX drops its POLYLINE",
     "0 POLYLINE\n5 2F\n70 8\n0 VERTEX\n10 1\n0 VERTEX\n5 31\n20 y\n0 SEQEND\n", true,
     "house.dxf:20: warning: POLYLINE #2F: expected a number for group 20, got \"y\"; entity "
     "skipped"},
    {"polyface header counts beyond 16 bits are only informative",
     "0 POLYLINE\n5 2F\n70 64\n71 1\n72 40000\n0 VERTEX\n70 192\n0 VERTEX\n70 128\n71 1\n72 "
     "1\n73 1\n0 SEQEND\n",
     false, "house.dxf:5: warning: POLYLINE #2F: 72 says 40000 faces, 1 found"},
    {"face record reference -32768 is a 16-bit value",
     "0 POLYLINE\n70 64\n71 1\n72 1\n0 VERTEX\n70 192\n0 VERTEX\n70 128\n71 1\n72 -32768\n73 "
     "1\n0 SEQEND\n",
     false, "house.dxf:17: warning: POLYLINE: face 1 refers to vertex 32768 of 1"},
    {"face record reference beyond 16 bits",
     "0 POLYLINE\n5 2F\n70 64\n0 VERTEX\n70 192\n0 VERTEX\n70 128\n71 1\n72 40000\n73 1\n0 "
     "SEQEND\n",
     true,
     "house.dxf:22: warning: POLYLINE #2F: face record reference 40000 does not fit a 16-bit "
     "index; entity skipped"},
    {"polygon mesh M beyond 16 bits",
     "0 POLYLINE\n5 30\n70 16\n71 40000\n72 2\n0 VERTEX\n70 64\n0 SEQEND\n", true,
     "house.dxf:5: warning: POLYLINE #30: mesh size 40000 x 2 does not fit a 16-bit count; entity "
     "skipped"},
    {"polygon mesh N beyond 16 bits", "0 POLYLINE\n5 30\n70 16\n71 2\n72 -32769\n0 SEQEND\n", true,
     "house.dxf:5: warning: POLYLINE #30: mesh size 2 x -32769 does not fit a 16-bit count; "
     "entity skipped"},
    {"polyface with more vertices than the host counts", polyfaceOf(32768, 0), true,
     "house.dxf:5: warning: POLYLINE #2F: polyface mesh has 32768 vertices, more than a 16-bit "
     "count holds; entity skipped"},
    {"polyface with more face records than the host counts", polyfaceOf(3, 32768), true,
     "house.dxf:5: warning: POLYLINE #2F: polyface mesh has 32768 face records, more than a "
     "16-bit count holds; entity skipped"},
    {"MESH with fewer vertices than it says",
     "0 MESH\n5 9\n100 AcDbSubDMesh\n92 3\n10 0\n20 0\n30 0\n93 0\n", true,
     "house.dxf:19: warning: MESH #9: group 92 says 3 vertices, 1 found; entity skipped"},
    {"MESH with a short face list", "0 MESH\n100 AcDbSubDMesh\n92 0\n93 4\n90 3\n90 0\n94 0\n",
     true,
     "house.dxf:17: warning: MESH: group 93 says 4 face list values, 2 found before group 94; "
     "entity skipped"},
    {"LWPOLYLINE Y before X", "0 LWPOLYLINE\n90 1\n20 1\n", true,
     "house.dxf:9: warning: LWPOLYLINE: group 20 before the first vertex (group 10); entity "
     "skipped"},
};

TEST(Damaged, ABadValueCostsOnlyItsEntity) {
  // The POINT that follows shows that the reader finds the next entity again after skipping the
  // damaged one.
  const std::string kept = "POINT #AA [0] (7,0,0)\n";
  for (const SpoiledCase& c : kSpoiledCases) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(ascii(entities(c.body + "0 POINT\n5 AA\n10 7")), "house.dxf");
    ASSERT_TRUE(r.ok) << r.message;
    const std::string listing = withoutPositions(r.sink);
    if (c.dropped) {
      // Equality, not a search for the POINT: no part of the dropped entity may have reached the
      // sink, not even the vertices read before its bad value.
      EXPECT_EQ(listing, kept);
    } else {
      // The POINT must still come last, and the listing must be longer than the POINT alone, which
      // shows that the damaged entity was kept.
      EXPECT_TRUE(listing.ends_with(kept) && listing.size() > kept.size()) << listing;
    }
    if (c.warning) {
      // Exactly one warning, so a value that is refused must not set off further complaints about
      // the same entity.
      ASSERT_EQ(r.sink.warnings.size(), 1u) << r.sink.warnings[0];
      EXPECT_EQ(r.sink.warnings[0], c.warning);
    } else {
      EXPECT_TRUE(r.sink.warnings.empty()) << r.sink.warnings[0];
    }
  }
}

// The unit that is lost depends on where the bad value stands: a header variable, a table entry or
// a whole block. Each damaged record here has a good one after it, $EXTMIN, layer Good and block
// Fine, and those must still load.
TEST(Damaged, RecordsOfTablesAndBlocksKeepTheirDamageToThemselves) {
  // R12 dimension styles keep an arrow block name in group 5; the host reads no group of them.
  const std::string drawing = ascii(
      "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1009\n9 $INSUNITS\n70 four\n9 $EXTMIN\n10 1\n20 "
      "2\n30 3\n0 ENDSEC\n"
      "0 SECTION\n2 TABLES\n0 TABLE\n2 DIMSTYLE\n70 1\n0 DIMSTYLE\n2 STANDARD\n5 BOXBLANK\n0 "
      "ENDTAB\n0 TABLE\n2 LAYER\n0 LAYER\n2 Bad\n62 red\n0 LAYER\n2 Good\n62 3\n0 ENDTAB\n0 "
      "ENDSEC\n"
      "0 SECTION\n2 BLOCKS\n0 BLOCK\n2 Broken\n10 x\n0 LINE\n0 ENDBLK\n0 BLOCK\n2 Fine\n0 "
      "POINT\n0 ENDBLK\n0 ENDSEC\n"
      "0 SECTION\n2 ENTITIES\n0 POINT\n10 7\n0 ENDSEC\n0 EOF");
  ReadResult r = readBytes(drawing, "old.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  // Neither $INSUNITS nor layer Bad appears. Block Broken is gone together with the LINE inside
  // it, which must not turn up as a loose entity.
  EXPECT_EQ(withoutPositions(r.sink),
            "$ACADVER=AC1009\n$EXTMIN=(1,2,3)\nlayer Good colour 3\nblock Fine (0,0,0) #0\n"
            "POINT [0] (0,0,0)\nendblock\nPOINT [0] (7,0,0)\n");
  const std::vector<std::string> expected = {
      "old.dxf:12: warning: $INSUNITS: expected an integer for group 70, got \"four\"; variable "
      "skipped",
      "old.dxf:50: warning: LAYER \"Bad\": expected an integer for group 62, got \"red\"; table "
      "entry skipped",
      "old.dxf:70: warning: BLOCK \"Broken\": expected a number for group 10, got \"x\"; block "
      "skipped with its entities",
  };
  EXPECT_EQ(r.sink.warnings, expected);
}

// The accepting side of the 16-bit limit: 32767 is the largest signed 16-bit value, and the table
// of spoiled entities has 32768 refused. The sink's listing must hold as many lines as there are
// vertices, plus two.
TEST(Damaged, PolyfaceWithTheMostVerticesLoads) {
  ReadResult r = readBytes(manyPolyfaceVertices(32767));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.sink.lines.size(), 32767u + 2);
}

// Two is the size of a group code in bytes, which the offsets in the next test depend on.
std::string binaryOf(std::string_view listing) { return binary(listing, 2); }

TEST(Damaged, BinaryInputsGiveByteOffsets) {
  const std::string valid = binaryOf(entities("0 POINT\n10 1"));
  // Sentinel 22, "0 SECTION" 2+8, "2 ENTITIES" 2+9, "0 POINT" 2+6 = 51: the 10 group starts there.
  const size_t pointX = 51;
  // Guards the hand-counted offset: the code 10 is stored low byte first, as 0a 00. If the sample
  // layout changes, the test stops here instead of damaging some other byte.
  ASSERT_EQ(valid.substr(pointX, 2), std::string("\x0a\0", 2));

  std::string unknownCode = valid;
  // Overwrites the low byte only; the high byte is already 0, so the code becomes 85. Without a
  // known value type the reader can't tell how many bytes to skip, which is why this is an error
  // and not a warning.
  unknownCode[pointX] = 85;
  std::string nanX = valid;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The value follows its two-byte code, so the NaN goes to offset 53, the offset the warning
  // below must name.
  std::memcpy(&nanX[pointX + 2], &nan, 8);
  std::string noNul = binaryOf("0 SECTION\n2 ENTITIES\n0 POINT");
  // The last byte is the NUL that ends "POINT". Its code starts at 22+10+11 = 43, so the
  // unterminated string starts at 45.
  noNul.pop_back();
  struct Case {
    const char* name;
    std::string input;
    const char* message;
  } cases[] = {
      {"a code of unknown width", unknownCode,
       "b.dxf:offset 51: error: binary group code 85 has no known value type"},
      {"a double cut short", valid.substr(0, pointX + 5),
       "b.dxf:offset 53: error: unexpected end of file in the value of group 10"},
      {"a string without NUL", noNul,
       "b.dxf:offset 45: error: unexpected end of file in the string value of group 0"},
      {"a code cut short", valid.substr(0, pointX + 1),
       "b.dxf:offset 51: error: unexpected end of file in a group code"},
      {"no first group", std::string("AutoCAD Binary DXF\r\n\x1a\0SECTION", 29),
       "b.dxf:offset 22: error: binary DXF does not start with a group 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(c.input, "b.dxf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
  }
  // A non-finite coordinate is a bad value: its entity goes, named by byte offset.
  ReadResult r = readBytes(nanX, "b.dxf");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.sink.lines.size(), 0u);
  ASSERT_EQ(r.sink.warnings.size(), 1u);
  EXPECT_EQ(r.sink.warnings[0],
            "b.dxf:offset 53: warning: POINT: expected a finite number for group 10, got NaN; "
            "entity skipped");
}

// The coordinates after the first of a run are read without a Group each: a bad one anywhere in
// the run is named at its own offset, its entity alone is lost, and a number the record does not
// read (39 of a 3DFACE) or any other group between them changes nothing.
TEST(Damaged, BinaryCoordinatesAnywhereInARun) {
  // Group 33, the last Z of the face, is left out on purpose. The intact face writes it after a
  // 70, so that it is read apart from the run.
  const char* const codes[] = {"10", "20", "30", "11", "21", "31", "12", "22", "32", "13", "23"};
  const std::string kept = "POINT #AA [0] (7,0,0)\n";
  // Both sizes of group code, one byte and two, since the offsets inside a run depend on it.
  for (int width : {1, 2}) {
    SCOPED_TRACE(width);
    std::string face = "0 3DFACE\n5 2F\n";
    for (size_t i = 0; i < std::size(codes); ++i)
      face += std::string(codes[i]) + " " + std::to_string(i + 1) + (i == 4 ? "\n39 5\n" : "\n");
    face += "70 3\n33 12\n";
    ReadResult whole = readBytes(binary(entities(face + "0 POINT\n5 AA\n10 7"), width), "b.dxf");
    ASSERT_TRUE(whole.ok) << whole.message;
    EXPECT_EQ(withoutPositions(whole.sink),
              "3DFACE #2F [0] (1,2,3)(4,5,6)(7,8,9)(10,11,12) edges 3\n" + kept);
    EXPECT_TRUE(whole.sink.warnings.empty());
    // Sentinel 22, then "0 SECTION", "2 ENTITIES", "0 3DFACE" and "5 2F": the first coordinate's
    // code starts there; each coordinate is a code and 8 bytes.
    const size_t firstCode = 22 + (width + 8) + (width + 9) + (width + 7) + (width + 3);
    for (size_t bad = 0; bad < std::size(codes); ++bad) {
      for (const char* value : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(std::string(codes[bad]) + " " + value);
        // Unlike the intact face, this one has nothing between its coordinates; the fixed stride
        // used for the expected offset relies on that.
        std::string listing = "0 3DFACE\n5 2F\n";
        for (size_t i = 0; i < std::size(codes); ++i)
          listing += std::string(codes[i]) + " " + (i == bad ? value : "1") + "\n";
        ReadResult r = readBytes(binary(entities(listing + "0 POINT\n5 AA\n10 7"), width), "b.dxf");
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(withoutPositions(r.sink), kept);
        // Skips the coordinates before the bad one and then its own code. For group 21, index 4,
        // with two-byte codes this gives 57 + 4*10 + 2 = 99.
        const size_t valueAt = firstCode + bad * (width + 8) + width;
        ASSERT_EQ(r.sink.warnings.size(), 1u);
        EXPECT_EQ(r.sink.warnings[0], "b.dxf:offset " + std::to_string(valueAt) +
                                          ": warning: 3DFACE #2F: expected a finite number for "
                                          "group " +
                                          codes[bad] + ", got " +
                                          (value[0] == 'n' ? "NaN" : "infinity") +
                                          "; entity skipped");
      }
    }
  }
}

// Every prefix of a valid file: only the whole file (give or take its final line end) loads, and
// none crashes (the sanitizer build checks memory safety).
void checkPrefixes(const std::string& whole, size_t shortestLoading) {
  for (size_t n = 0; n <= whole.size(); ++n) {
    ReadResult r = readBytes(std::string_view(whole).substr(0, n));
    if (n >= shortestLoading) {
      EXPECT_TRUE(r.ok) << n << ": " << r.message;
    } else {
      // Stops at the first wrong prefix, because one mistake in the reader could otherwise be
      // reported for thousands of lengths.
      ASSERT_FALSE(r.ok) << "prefix of " << n << " of " << whole.size() << " bytes loaded";
      ASSERT_FALSE(r.message.empty());
    }
  }
}

TEST(Damaged, EveryPrefixOfAsciiFailsButTheWhole) {
  // The margins are the size of the final line end. With CR LF the two shorter lengths end in
  // "EOF" and in "EOF" with a lone CR, and both must load.
  checkPrefixes(ascii(kR2018), ascii(kR2018).size() - 1);              // "EOF" without its LF loads
  checkPrefixes(ascii(kR12, "\r\n"), ascii(kR12, "\r\n").size() - 2);  // and without CR LF
}

TEST(Damaged, EveryPrefixOfBinaryFailsButTheWhole) {
  for (int width : {1, 2}) {
    std::string whole = binary(kR2018, width);
    // No margin here: the last byte is the NUL that closes the string EOF, and without it that
    // string is cut short.
    checkPrefixes(whole, whole.size());
  }
}

// Handles: hexadecimal in either case, up to 16 significant digits, empty as 0; anything else is
// a bad value with the exact text.
TEST(Damaged, HandlesAreHexadecimalUpToSixteenDigits) {
  const struct {
    const char* text;
    uint64_t value;
  } good[] = {{"2F", 0x2F},
              {"abcDEF", 0xABCDEF},
              {" 1a \r", 0x1A},
              {"", 0},
              {"0000000000000000000000001", 1},
              {"FFFFFFFFFFFFFFFF", std::numeric_limits<uint64_t>::max()},
              {"0123456789", 0x123456789}};
  for (const auto& c : good) {
    dxf::Group g;
    g.code = 5;
    g.text = c.text;
    EXPECT_EQ(dxf::handleValue(g), c.value) << c.text;
  }
  for (const char* bad :
       {"xyz", "10000000000000000", "-1", "+1", "0x1F", "1G", "@", "`", "1 2", "g", "\xc3\xa9"}) {
    dxf::Group g;
    // A different code from the 5 used above, to show that the message takes the code from the
    // group. The position is set by hand and must come back unchanged in the exception.
    g.code = 330;
    g.text = bad;
    g.valuePos = 12;
    // Caught by hand because both the text and the position of the exception are checked; the
    // ADD_FAILURE after the call reports a text that was accepted.
    try {
      dxf::handleValue(g);
      ADD_FAILURE() << bad << " read as a handle";
    } catch (const dxf::BadValue& e) {
      EXPECT_EQ(e.text,
                "expected a hexadecimal handle for group 330, got " + dxf::quotedForMessage(bad));
      EXPECT_EQ(e.pos, 12u);
    }
  }
}

}  // namespace
}  // namespace cad::test
