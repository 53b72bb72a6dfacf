// Damaged input: each is refused with one exact message naming file, line or byte offset, and
// what was expected; every prefix of a valid file is refused, only the whole file loads.
#include "tests/dxf/dxf_sample_drawings.h"
#include "tests/dxf/dxf_test_util.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace cad::test {
namespace {

struct DamagedCase {
  const char* name;
  std::string input;
  const char* message;
};

std::string manyPolyfaceVertices(int count) {
  std::string body = "0 POLYLINE\n5 2F\n70 64\n71 0\n72 0\n";
  for (int i = 0; i < count; ++i) body += "0 VERTEX\n10 1\n70 192\n";
  return ascii(entities(body + "0 SEQEND"));
}

const DamagedCase kAsciiCases[] = {
    {"a value that is no number", ascii(entities("0 LINE\n10 1\n20 1.2.3")),
     "house.dxf:10: error: expected a number for group 20, got \"1.2.3\""},
    {"an integer that is no number", ascii(entities("0 3DFACE\n70 abc")),
     "house.dxf:8: error: expected an integer for group 70, got \"abc\""},
    {"MSVC's NaN text", ascii(entities("0 POINT\n10 1.#QNAN")),
     "house.dxf:8: error: expected a number for group 10, got \"1.#QNAN\""},
    {"infinity", ascii(entities("0 POINT\n30 inf")),
     "house.dxf:8: error: expected a finite number for group 30, got \"inf\""},
    {"NaN", ascii(entities("0 POINT\n20 nan")),
     "house.dxf:8: error: expected a finite number for group 20, got \"nan\""},
    {"a number beyond double range", ascii(entities("0 POINT\n10 1e999")),
     "house.dxf:8: error: expected a finite number for group 10, got \"1e999\""},
    {"a 16-bit value out of range", ascii(entities("0 3DFACE\n62 70000")),
     "house.dxf:8: error: value 70000 of group 62 does not fit a 16-bit integer"},
    {"a group code that is text", "  0\nSECTION\n  2\nENTITIES\nhello\nworld\n",
     "house.dxf:5: error: expected a group code, got \"hello\""},
    {"garbage code line", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n\x01\x02zz\n1\n",
     "house.dxf:7: error: expected a group code, got \"\\x01\\x02zz\""},
    {"a group code out of range", ascii(entities("0 LINE\n5000 x")),
     "house.dxf:7: error: group code 5000 is out of range"},
    {"a bad handle", ascii(entities("0 LINE\n5 xyz")),
     "house.dxf:8: error: expected a hexadecimal handle for group 5, got \"xyz\""},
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
    {"polyface header count beyond 16 bits", ascii(entities("0 POLYLINE\n5 2F\n70 64\n71 70000")),
     "house.dxf:12: error: POLYLINE #2F: vertex count 70000 does not fit a 16-bit count"},
    {"polyface face count beyond 16 bits", ascii(entities("0 POLYLINE\n5 2F\n72 -40000\n70 64")),
     "house.dxf:10: error: POLYLINE #2F: face count -40000 does not fit a 16-bit count"},
    {"polygon mesh M beyond 16 bits", ascii(entities("0 POLYLINE\n5 30\n70 16\n71 40000\n72 2")),
     "house.dxf:12: error: POLYLINE #30: polygon mesh M vertex count 40000 does not fit a 16-bit "
     "count"},
    {"polygon mesh N beyond 16 bits", ascii(entities("0 POLYLINE\n5 30\n70 16\n71 2\n72 32768")),
     "house.dxf:14: error: POLYLINE #30: polygon mesh N vertex count 32768 does not fit a 16-bit "
     "count"},
    {"face record reference beyond 16 bits",
     ascii(entities(
         "0 POLYLINE\n5 2F\n70 64\n0 VERTEX\n70 192\n0 VERTEX\n70 128\n71 1\n72 40000\n73 1")),
     "house.dxf:22: error: POLYLINE #2F: face record reference 40000 does not fit a 16-bit index"},
    {"polyface with more than 32767 vertices", manyPolyfaceVertices(32768),
     "house.dxf:196617: error: POLYLINE #2F: polyface mesh has more than 32767 vertices"},
    {"MESH with fewer vertices than it says",
     ascii(entities("0 MESH\n5 9\n100 AcDbSubDMesh\n92 3\n10 0\n20 0\n30 0\n93 0")),
     "house.dxf:19: error: MESH #9: group 92 says 3 vertices, 1 found"},
    {"MESH with a short face list",
     ascii(entities("0 MESH\n100 AcDbSubDMesh\n92 0\n93 4\n90 3\n90 0\n94 0")),
     "house.dxf:17: error: MESH: group 93 says 4 face list values, 2 found before group 94"},
    {"LWPOLYLINE Y before X", ascii(entities("0 LWPOLYLINE\n90 1\n20 1")),
     "house.dxf:9: error: LWPOLYLINE: group 20 before the first vertex (group 10)"},
};

TEST(Damaged, AsciiInputsGiveTheirMessages) {
  for (const DamagedCase& c : kAsciiCases) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(c.input, "house.dxf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(Damaged, PolyfaceWithTheMostVerticesLoads) {
  ReadResult r = readBytes(manyPolyfaceVertices(32767));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.sink.lines.size(), 32767u + 2);
}

std::string binaryOf(std::string_view listing) { return binary(listing, 2); }

TEST(Damaged, BinaryInputsGiveByteOffsets) {
  const std::string valid = binaryOf(entities("0 POINT\n10 1"));
  // Sentinel 22, "0 SECTION" 2+8, "2 ENTITIES" 2+9, "0 POINT" 2+6 = 51: the 10 group starts there.
  const size_t pointX = 51;
  ASSERT_EQ(valid.substr(pointX, 2), std::string("\x0a\0", 2));

  std::string unknownCode = valid;
  unknownCode[pointX] = 85;
  std::string nanX = valid;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(&nanX[pointX + 2], &nan, 8);
  std::string noNul = binaryOf("0 SECTION\n2 ENTITIES\n0 POINT");
  noNul.pop_back();
  struct Case {
    const char* name;
    std::string input;
    const char* message;
  } cases[] = {
      {"a code of unknown width", unknownCode,
       "b.dxf:offset 51: error: binary group code 85 has no known value type"},
      {"a non-finite coordinate", nanX,
       "b.dxf:offset 53: error: expected a finite number for group 10, got NaN"},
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
}

// Every prefix of a valid file: only the whole file (give or take its final line end) loads, and
// none crashes (the sanitizer build checks memory safety).
void checkPrefixes(const std::string& whole, size_t shortestLoading) {
  for (size_t n = 0; n <= whole.size(); ++n) {
    ReadResult r = readBytes(std::string_view(whole).substr(0, n));
    if (n >= shortestLoading) {
      EXPECT_TRUE(r.ok) << n << ": " << r.message;
    } else {
      ASSERT_FALSE(r.ok) << "prefix of " << n << " of " << whole.size() << " bytes loaded";
      ASSERT_FALSE(r.message.empty());
    }
  }
}

TEST(Damaged, EveryPrefixOfAsciiFailsButTheWhole) {
  checkPrefixes(ascii(kR2018), ascii(kR2018).size() - 1);              // "EOF" without its LF loads
  checkPrefixes(ascii(kR12, "\r\n"), ascii(kR12, "\r\n").size() - 2);  // and without CR LF
}

TEST(Damaged, EveryPrefixOfBinaryFailsButTheWhole) {
  for (int width : {1, 2}) {
    std::string whole = binary(kR2018, width);
    checkPrefixes(whole, whole.size());
  }
}

}  // namespace
}  // namespace cad::test
