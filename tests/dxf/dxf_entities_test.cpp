// Entity kinds, header, tables and blocks, read from ASCII and from binary (both code widths).
#include "tests/dxf/dxf_sample_drawings.h"
#include "tests/dxf/dxf_test_util.h"

#include <gtest/gtest.h>

namespace cad::test {
namespace {

TEST(Entities, EveryKindFromAsciiR2018) {
  ReadResult r = readBytes(ascii(kR2018));
  ASSERT_TRUE(r.ok) << r.message;
  // Positions are taken out before comparing, so that one expected text serves for ASCII, CR LF
  // and both binary widths, whose positions differ.
  EXPECT_EQ(withoutPositions(r.sink), kR2018Expected);
  // Fatal, because the next line indexes the vector.
  ASSERT_EQ(r.sink.warnings.size(), 1u);
  EXPECT_EQ(r.sink.warnings[0], "t.dxf:807: warning: 1 HATCH entity kept as unsupported");
  // Positions are the lines of the records' 0 groups.
  EXPECT_EQ(r.sink.lines[11].substr(0, 34), "3DFACE #2F [Faces] c1 @179 (0,0,0)");
}

// A carriage return left at the end of a value would show in the layer and block names, or keep a
// record type from being recognised.
TEST(Entities, CrLfReadsTheSame) {
  ReadResult r = readBytes(ascii(kR2018, "\r\n"));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(withoutPositions(r.sink), kR2018Expected);
}

TEST(Entities, BinaryWithEitherCodeWidthReadsTheSame) {
  for (int width : {1, 2}) {
    SCOPED_TRACE(width);
    // The width is the number of bytes of a group code. The contents are the same listing as for
    // ASCII, so a difference comes from the binary path.
    std::string bytes = binary(kR2018, width);
    ReadResult r = readBytes(bytes);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(withoutPositions(r.sink), kR2018Expected);
    ASSERT_EQ(r.sink.warnings.size(), 1u);
    // Binary positions are byte offsets of the record's group code.
    size_t at =
        bytes.find(width == 1 ? std::string("\0HATCH\0", 7) : std::string("\0\0HATCH\0", 8));
    // The bytes searched for begin with the group code 0 itself, so the offset is that of the code
    // and not of the word HATCH. Their lengths are given because they start with zeros: 1 + 5 + 1
    // = 7 for one-byte codes and 2 + 5 + 1 = 8 for two-byte codes, the last byte ending the
    // string.
    EXPECT_EQ(r.sink.warnings[0], "t.dxf:offset " + std::to_string(at) +
                                      ": warning: 1 HATCH entity kept as unsupported");
  }
}

// Binary records are read in runs of pairs the record stores as coordinates or does not read at
// all; every other pair (one it reads, one that ends the record or changes how it is read) reads
// as from ASCII.
TEST(Entities, BinaryRunsReadAsAscii) {
  // A string in the middle of the coordinates. In binary its end is known only by its closing zero
  // byte, so a run that steps over it wrongly would lose the 20 group that follows.
  const std::string longXdata = "1000 " + std::string(40, 'x') + "\n";
  // Each listing breaks a run of coordinates with another kind of pair, and the coordinates after
  // the break must still arrive. In the first row the 10 99 lies inside the 102 braces, so x stays
  // 1 and the 20 2 after them still counts: (1,2,0). In the second, what follows 101 is the
  // embedded object's, so neither 99 nor "other" gets in. The TEXT with 72 4 has no 11 group and
  // takes its insertion point for the alignment. In the last row 16711935 is FF00FF hexadecimal,
  // and the later 62 does not replace it.
  const struct {
    std::string listing;
    const char* expected;
  } cases[] = {
      {"0 POINT\n10 1\n330 1F\n102 {ACAD_REACTORS\n330 1F\n10 99\n102 }\n20 2\n1001 APP\n1010 "
       "5\n1070 3",
       "POINT [0] (1,2,0)\n"},
      {"0 MTEXT\n10 1\n20 2\n1 text\n101 Embedded Object\n10 99\n1 other",
       "MTEXT [0] (1,2,0) h 0 \"text\"\n"},
      {"0 TEXT\n10 1\n20 2\n1 hello\n30 3\n40 2.5", "TEXT [0] (1,2,3) h 2.5 \"hello\"\n"},
      {"0 TEXT\n10 1\n1 t\n11 4\n21 5\n41 0.8\n50 30\n51 15\n71 2\n72 1\n73 2\n230 -1",
       "TEXT [0] (1,0,0) h 0 \"t\" rot 30 wf 0.8 oblique 15 gen 2 align 1/2 (4,5,0) n (0,0,-1)\n"},
      {"0 TEXT\n10 1\n20 2\n72 4\n1 middle", "TEXT [0] (1,2,0) h 0 \"middle\" align 4/0 (1,2,0)\n"},
      {"0 MTEXT\n10 1\n11 0\n21 1\n41 20\n44 1.5\n50 45\n71 5\n1 a\\Pb",
       "MTEXT [0] (1,0,0) h 0 \"a\\Pb\" rot 45 dir (0,1,0) width 20 spacing 1.5 attach 5\n"},
      {"0 POINT\n10 1\n" + longXdata + "20 2\n" + longXdata, "POINT [0] (1,2,0)\n"},
      {"0 POINT\n10 1\n0 POINT\n10 2", "POINT [0] (1,0,0)\nPOINT [0] (2,0,0)\n"},
      {"0 POINT\n10 1\n5 2F\n20 2\n8 L\n30 3", "POINT #2F [L] (1,2,3)\n"},
      {"0 POINT\n10 1\n70 5\n20 2\n62 3\n30 3\n67 1", "POINT [0] c3 paper (1,2,3)\n"},
      {"0 POINT\n10 1\n420 16711935\n20 2\n62 3", "POINT [0] c3 rgb FF00FF (1,2,0)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listing);
    // ASCII is checked against the table first, so a wrong row fails here, before the binary
    // widths are tried.
    ReadResult fromAscii = readBytes(ascii(entities(c.listing)));
    ASSERT_TRUE(fromAscii.ok) << fromAscii.message;
    EXPECT_EQ(withoutPositions(fromAscii.sink), c.expected);
    for (int width : {1, 2}) {
      ReadResult r = readBytes(binary(entities(c.listing), width));
      ASSERT_TRUE(r.ok) << r.message;
      EXPECT_EQ(withoutPositions(r.sink), c.expected) << width;
      // Only the number of warnings is compared, as their positions are lines in one format and
      // byte offsets in the other.
      EXPECT_EQ(r.sink.warnings.size(), fromAscii.sink.warnings.size()) << width;
    }
  }
}

TEST(Entities, R12AsciiAndBinary) {
  // Width 0 stands for ASCII here.
  for (int width : {0, 1, 2}) {
    SCOPED_TRACE(width);
    ReadResult r = readBytes(width == 0 ? ascii(kR12) : binary(kR12, width));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(withoutPositions(r.sink), kR12Expected);
    ASSERT_EQ(r.sink.warnings.size(), 1u);
    // Searched for and not compared whole, because the position before it depends on the format.
    EXPECT_NE(r.sink.warnings[0].find("1 ATTDEF entity kept as unsupported"), std::string::npos);
  }
}

// The input is the file itself, blanks and line ends included. With expected nullptr the test
// checks only the length of the text; with warning nullptr there must be no warning.
struct VariationCase {
  const char* name;
  std::string input;     // raw DXF text
  const char* expected;  // entity lines, without positions
  const char* warning;   // the one expected warning, or nullptr
};

std::string wrap(std::string_view body) {
  return "  0\nSECTION\n  2\nENTITIES\n" + std::string(body) + "  0\nENDSEC\n  0\nEOF\n";
}

const VariationCase kVariations[] = {
    {"codes padded every way, values with blanks and tabs",
     wrap("0\n3DFACE\n     8\nL1\n10  \n 1.5 \n\t20\n\t2\t\n30\n3\n 70\n     1\n"),
     "3DFACE [L1] (1.5,2,3)(0,0,0)(0,0,0)(0,0,0) edges 1\n", nullptr},
    {"record type with trailing blanks", wrap("  0\nPOINT  \n 10\n1\n"), "POINT [0] (1,0,0)\n",
     nullptr},
    {"999 comments before the first section and inside a record",
     "999\nwritten by hand\n" + wrap("  0\nPOINT\n999\na comment\n 10\n1\n"), "POINT [0] (1,0,0)\n",
     nullptr},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + wrap("  0\nPOINT\n 10\n1\n"), "POINT [0] (1,0,0)\n",
     nullptr},
    {"empty string values", wrap("  0\nTEXT\n  8\n\n  1\n\n 10\n1\n"), "TEXT [] (1,0,0) h 0 \"\"\n",
     nullptr},
    {"integers written as reals",
     wrap("  0\nPOLYLINE\n 70\n64.0\n 71\n0.0\n 72\n0.0\n  0\nSEQEND\n"),
     "POLYLINE [0] pface flags 64 m 0 n 0 elev 0 n (0,0,1)\nendpolyline\n", nullptr},
    {"codes in reverse order",
     wrap(ascii("0 3DFACE\n33 9\n23 8\n13 7\n32 6\n22 5\n12 4\n31 3\n21 2\n11 1\n30 0.5\n20 "
                "0.25\n10 0.125")),
     "3DFACE [0] (0.125,0.25,0.5)(1,2,3)(4,5,6)(7,8,9) edges 0\n", nullptr},
    {"numbers in the forms writers use",
     wrap(ascii("0 LINE\n10 +1.5\n20 .5\n30 5.\n11 1e+2\n21 -0.0\n31 1E-3")),
     "LINE [0] (1.5,0.5,5)(100,-0,0.001)\n", nullptr},
    {"reactor, dictionary and XDATA groups are not entity fields",
     wrap(ascii(
         "0 POINT\n102 {ACAD_REACTORS\n330 1F\n10 99\n102 }\n10 1\n1001 APP\n1010 5\n1070 3")),
     "POINT [0] (1,0,0)\n", nullptr},
    {"groups after an embedded object belong to it",
     wrap(ascii("0 MTEXT\n10 1\n1 text\n101 Embedded Object\n10 99\n1 other")),
     "MTEXT [0] (1,0,0) h 0 \"text\"\n", nullptr},
    {"minimal file: only ENTITIES, no EOF line end",
     "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n1\n  0\nENDSEC\n  0\nEOF",
     "POINT [0] (1,0,0)\n", nullptr},
    {"bytes after EOF are ignored", wrap("  0\nPOINT\n 10\n1\n") + "\x1a\0\0garbage",
     "POINT [0] (1,0,0)\n", nullptr},
    {"VERTEX without SEQEND ends at the next entity",
     wrap(ascii("0 POLYLINE\n5 A\n70 8\n0 VERTEX\n10 1\n70 32\n0 POINT")),
     "POLYLINE #A [0] 3d flags 8 m 0 n 0 elev 0 n (0,0,1)\n  vertex #0 (1,0,0) flags "
     "32\nendpolyline\nPOINT [0] (0,0,0)\n",
     "t.dxf:17: warning: POLYLINE #A: no SEQEND, ended by POINT"},
    {"stray VERTEX", wrap(ascii("0 VERTEX\n5 B\n10 1")), "",
     "t.dxf:5: warning: VERTEX #B without a POLYLINE, ignored"},
    {"stray SEQEND", wrap(ascii("0 SEQEND")), "",
     "t.dxf:5: warning: SEQEND without a POLYLINE or INSERT, ignored"},
    {"polyface counts that disagree with the records",
     wrap(ascii("0 POLYLINE\n5 2F\n70 64\n71 8\n72 1\n0 VERTEX\n70 192\n0 VERTEX\n70 128\n71 1\n72 "
                "1\n73 1\n0 SEQEND")),
     "POLYLINE #2F [0] pface flags 64 m 1 n 1 elev 0 n (0,0,1)\n  vertex #0 (0,0,0) flags 192\n"
     "  vertex #0 (0,0,0) flags 128 refs 1 1 1 0\nendpolyline\n",
     "t.dxf:5: warning: POLYLINE #2F: 71 says 8 vertices, 1 found"},
    // Said at the first face that refers to a vertex the mesh does not have (the sign of a
    // reference only hides an edge), with how many more do.
    {"polyface faces that refer to vertices it does not have",
     wrap(ascii("0 POLYLINE\n5 2A\n70 64\n71 2\n72 3\n0 VERTEX\n70 192\n0 VERTEX\n70 192\n"
                "0 VERTEX\n70 128\n71 1\n72 -2\n73 2\n0 VERTEX\n70 128\n71 1\n72 -99\n73 2\n"
                "0 VERTEX\n70 128\n71 3\n72 1\n73 2\n0 SEQEND")),
     "POLYLINE #2A [0] pface flags 64 m 2 n 3 elev 0 n (0,0,1)\n"
     "  vertex #0 (0,0,0) flags 192\n  vertex #0 (0,0,0) flags 192\n"
     "  vertex #0 (0,0,0) flags 128 refs 1 -2 2 0\n  vertex #0 (0,0,0) flags 128 refs 1 -99 2 0\n"
     "  vertex #0 (0,0,0) flags 128 refs 3 1 2 0\nendpolyline\n",
     "t.dxf:33: warning: POLYLINE #2A: face 2 refers to vertex 99 of 2 (and 1 more faces refer "
     "to missing vertices)"},
    {"a polyface face that refers to one missing vertex",
     wrap(ascii("0 POLYLINE\n5 2A\n70 64\n71 1\n72 1\n0 VERTEX\n70 192\n"
                "0 VERTEX\n70 128\n71 1\n72 1\n73 1\n74 7\n0 SEQEND")),
     "POLYLINE #2A [0] pface flags 64 m 1 n 1 elev 0 n (0,0,1)\n"
     "  vertex #0 (0,0,0) flags 192\n  vertex #0 (0,0,0) flags 128 refs 1 1 1 7\nendpolyline\n",
     "t.dxf:19: warning: POLYLINE #2A: face 1 refers to vertex 7 of 1"},
    {"polygon mesh whose vertex count is not M x N",
     wrap(ascii("0 POLYLINE\n5 3\n70 16\n71 2\n72 2\n0 VERTEX\n70 64\n0 SEQEND")),
     "POLYLINE #3 [0] mesh flags 16 m 2 n 2 elev 0 n (0,0,1)\n  vertex #0 (0,0,0) flags "
     "64\nendpolyline\n",
     "t.dxf:5: warning: POLYLINE #3: 71 x 72 says 2 x 2 vertices, 1 found"},
    {"LWPOLYLINE whose 90 disagrees", wrap(ascii("0 LWPOLYLINE\n90 3\n10 1\n20 2")),
     "LWPOLYLINE [0] flags 0 elev 0 (1,2,0) n (0,0,1)\n",
     "t.dxf:5: warning: LWPOLYLINE: 90 says 3 vertices, 1 found"},
    {"missing optional groups take their defaults",
     wrap(ascii("0 INSERT\n2 B\n0 ELLIPSE\n0 CIRCLE")),
     "INSERT [0] B at (0,0,0) scale (1,1,1) rot 0 grid 1x1 0/0 n (0,0,1)\n"
     "ELLIPSE [0] (0,0,0) major (0,0,0) ratio 1 0..6.283185307179586 n (0,0,1)\n"
     "CIRCLE [0] (0,0,0) r 0 n (0,0,1)\n",
     nullptr},
    {"true colour: the low 24 bits, whatever a writer puts above them",
     wrap(ascii("0 LINE\n420 4279383126\n0 LINE\n420 -16777216\n0 LINE\n420 0")),
     "LINE [0] rgb 123456 (0,0,0)(0,0,0)\nLINE [0] rgb 0 (0,0,0)(0,0,0)\n"
     "LINE [0] rgb 0 (0,0,0)(0,0,0)\n",
     nullptr},
    {"long string values have no length limit",
     wrap("  0\nTEXT\n  1\n" + std::string(5000, 'x') + "\n"), nullptr, nullptr},
};

TEST(Entities, Variations) {
  for (const VariationCase& c : kVariations) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(c.input);
    ASSERT_TRUE(r.ok) << r.message;
    if (c.expected) {
      EXPECT_EQ(withoutPositions(r.sink), c.expected);
    } else {
      // The row without expected text: 5000 characters are checked by their number and not spelled
      // out.
      ASSERT_EQ(r.sink.texts.size(), 2u);
      EXPECT_EQ(r.sink.texts[0].size(), 5000u);
    }
    if (c.warning) {
      // An exact count, so that a second warning about the same damage fails too; it also guards
      // the index below.
      ASSERT_EQ(r.sink.warnings.size(), 1u);
      EXPECT_EQ(r.sink.warnings[0], c.warning);
    } else {
      // The message is evaluated only when the check fails, that is when there is a first warning
      // to show.
      EXPECT_TRUE(r.sink.warnings.empty()) << r.sink.warnings[0];
    }
  }
}

TEST(Entities, HeaderVariablesAfterAStrayEndsecAreRead) {
  // Both endings must give the same contents and a single warning: the stray part is ended either
  // by its own ENDSEC or by the 0 SECTION that entities() starts with.
  struct Case {
    const char* name;
    const char* afterStray;
  } cases[] = {
      {"closed by a second ENDSEC", "9 $INSUNITS\n70 4\n0 ENDSEC\n"},
      {"running into the next section", "9 $INSUNITS\n70 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult r =
        readBytes(ascii(std::string("0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1009\n0 ENDSEC\n") +
                        c.afterStray + entities("0 POINT\n10 1")));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(withoutPositions(r.sink), "$ACADVER=AC1009\n$INSUNITS=4\nPOINT [0] (1,0,0)\n");
    ASSERT_EQ(r.sink.warnings.size(), 1u);
    EXPECT_EQ(r.sink.warnings[0],
              "t.dxf:11: warning: header variables after the 0 ENDSEC of the HEADER section, read "
              "as such");
  }
}

TEST(Entities, OneByteBinaryEscapesXdataCodes) {
  // 1001 and 1040 need the 0xFF escape in 1-byte files; a reader without it loses the pair stream.
  std::string bytes =
      binary(entities("0 POINT\n10 1\n1001 APP\n1040 2.5\n1071 7\n0 LINE\n11 3"), 1);
  // Makes sure that the escape is in the input at all, or the test would prove nothing. 1001 is
  // 03E9 hexadecimal, written low byte first after the FF.
  ASSERT_NE(bytes.find("\xff\xe9\x03"), std::string::npos);
  ReadResult r = readBytes(bytes);
  ASSERT_TRUE(r.ok) << r.message;
  // The LINE after the XDATA shows that the reader is still in step: it arrives as a record of its
  // own with the x of its 11 group, and the POINT took nothing from the XDATA.
  EXPECT_EQ(withoutPositions(r.sink), "POINT [0] (1,0,0)\nLINE [0] (0,0,0)(3,0,0)\n");
}

TEST(Entities, BinaryKeepsFullPrecision) {
  // 512345.678 has nine significant digits, more than a float holds, so a value that passed
  // through single precision anywhere would come out changed.
  std::string bytes = binary(entities("0 POINT\n10 512345.678\n20 5401234.567\n30 0.1"), 2);
  RecordingSink sink;
  std::string message;
  ASSERT_TRUE(succeeded(readDxfBytes(bytes, "t.dxf", sink), message)) << message;
  EXPECT_EQ(withoutPositions(sink), "POINT [0] (512345.678,5401234.567,0.1)\n");
}

// The record type and the layer are looked at again only when their bytes change: types and
// layers of one length that differ in any single byte are told apart.
TEST(Entities, TypesAndLayersThatDifferInOneByte) {
  // The lengths lie on both sides of 8 and 16 bytes, and the differing byte takes each place in
  // turn, 210 files in all. A comparison that takes several bytes at a time and misses some at the
  // end would mix up two names here.
  for (size_t length = 1; length <= 20; ++length) {
    for (size_t at = 0; at < length; ++at) {
      const std::string a(length, 'Q');
      std::string b = a;
      // For length 3 and place 1, a is QQQ and b is QRQ.
      b[at] = 'R';
      SCOPED_TRACE(b);
      // Four records: a on layer a, b on layer b, a on layer a again, then a on layer b. The third
      // returns to names seen before, and in the last the layer changes while the type stays, so a
      // layer remembered along with the type would be wrong. No kind of entity has such a name, so
      // each is recorded as "other".
      ReadResult r = readBytes(ascii(entities("0 " + a + "\n8 " + a + "\n0 " + b + "\n8 " + b +
                                              "\n0 " + a + "\n8 " + a + "\n0 " + a + "\n8 " + b)));
      ASSERT_TRUE(r.ok) << r.message;
      EXPECT_EQ(withoutPositions(r.sink), a + " [" + a + "] other\n" + b + " [" + b + "] other\n" +
                                              a + " [" + a + "] other\n" + a + " [" + b +
                                              "] other\n");
    }
  }
}

TEST(Entities, WarningsStopAtAThousand) {
  std::string body;
  // 200 more than are shown; the reading itself must still succeed.
  for (int i = 0; i < 1200; ++i) body += "0 SEQEND\n";
  ReadResult r = readBytes(ascii(entities(body)));
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(r.sink.warnings.size(), 1000u);
  // The last warning shown carries the note that more are left out. Its line is that of the 1000th
  // SEQEND: 5 + 2 x 999 = 2003.
  EXPECT_EQ(r.sink.warnings.back(),
            "t.dxf:2003: warning: SEQEND without a POLYLINE or INSERT, ignored (further warnings "
            "are not shown)");
}

TEST(Entities, PaperSpaceLayerAndColourOfFaceRecords) {
  // The face record has a layer and a colour of its own, B and 3, and the expected vertex lines
  // carry neither; the layer and the paper space flag come with the POLYLINE. The references the
  // record does not give (72 to 74) are 0.
  ReadResult r =
      readBytes(ascii(entities("0 POLYLINE\n8 A\n67 1\n70 64\n71 1\n72 1\n0 VERTEX\n8 A\n70 192\n0 "
                               "VERTEX\n8 B\n62 3\n70 128\n71 1\n0 SEQEND")));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(
      withoutPositions(r.sink),
      "POLYLINE [A] paper pface flags 64 m 1 n 1 elev 0 n (0,0,1)\n"
      "  vertex #0 (0,0,0) flags 192\n  vertex #0 (0,0,0) flags 128 refs 1 0 0 0\nendpolyline\n");
}

}  // namespace
}  // namespace cad::test

namespace cad::test {
namespace {

// The start view: the first *ACTIVE entry of the VPORT table, in any case; other entries and a
// damaged active entry give none. A layer's true colour comes after its entry.
TEST(Tables, TheFirstActiveViewportAndLayersTrueColours) {
  // The second row tells which entry was taken: the first active one has no 40 group, so its
  // height is nan, and the 7 of the second active one or the 9 of "Saved" would show if either
  // were used. In the row with the damaged entry, 40 x is not a number, and the whole entry is
  // dropped with a warning instead of being delivered in part. 4227264 is 4080C0 hexadecimal; the
  // colour is a line of its own after layer L and must not carry over to M, which has no 420.
  const struct {
    const char* what;
    std::string tables;
    const char* expected;
  } cases[] = {
      {"every field",
       "0 TABLE\n2 VPORT\n0 VPORT\n2 *Active\n12 5\n22 6\n16 1\n26 -1\n36 1\n17 2\n27 3\n37 "
       "4\n40 50\n41 1.5\n42 35\n51 10\n71 1\n0 ENDTAB\n",
       "viewport dir (1,-1,1) target (2,3,4) centre 5,6 height 50 aspect 1.5 lens 35 twist 10 mode "
       "1\n"},
      {"defaults, after a named entry, before a second active one",
       "0 TABLE\n2 VPORT\n0 VPORT\n2 Saved\n40 9\n0 VPORT\n2 *ACTIVE\n0 VPORT\n2 *ACTIVE\n40 "
       "7\n0 ENDTAB\n",
       "viewport dir (0,0,1) target (0,0,0) centre 0,0 height nan aspect 1 lens 50 twist 0 mode "
       "0\n"},
      {"a damaged one", "0 TABLE\n2 VPORT\n0 VPORT\n2 *ACTIVE\n40 x\n0 ENDTAB\n", ""},
      {"a layer's true colour after its entry",
       "0 TABLE\n2 LAYER\n0 LAYER\n2 L\n62 -1\n420 4227264\n0 LAYER\n2 M\n62 2\n0 ENDTAB\n",
       "layer L colour -1\nlayer L rgb 4080C0\nlayer M colour 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadResult r = readBytes(ascii("0 SECTION\n2 TABLES\n" + c.tables + "0 ENDSEC\n0 EOF"));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(withoutPositions(r.sink), c.expected);
    // The first character of the expected text decides: a row that expects output expects no
    // warning, and a row that expects none expects exactly one, so that nothing is dropped
    // silently.
    EXPECT_EQ(r.sink.warnings.size(), *c.expected ? 0u : 1u);
  }
}

}  // namespace
}  // namespace cad::test
