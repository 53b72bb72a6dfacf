// Entity kinds, header, tables and blocks, read from ASCII and from binary (both code widths).
#include "tests/dxf/dxf_test_util.h"

#include <gtest/gtest.h>

namespace cad::test {
namespace {

// An R2018-style drawing with one entity of every kind the reader knows.
constexpr std::string_view kR2018 = R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1032
9 $DWGCODEPAGE
3 ANSI_1252
9 $HANDSEED
5 FFFF
9 $INSUNITS
70 4
9 $EXTMIN
10 -1.5
20 -2
30 0
9 $EXTMAX
10 10
20 20
30 5.25
0 ENDSEC
0 SECTION
2 CLASSES
0 CLASS
1 ACDBDICTIONARYWDFLT
2 AcDbDictionaryWithDefault
90 0
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 LAYER
5 2
70 3
0 LAYER
5 10
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 0
70 0
62 7
6 Continuous
0 LAYER
5 11
2 Hidden
70 1
62 -3
0 LAYER
5 12
2 NoColour
70 0
0 ENDTAB
0 TABLE
2 LTYPE
0 LTYPE
2 Continuous
70 0
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
5 20
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 Box
70 0
10 1
20 2
30 3
3 Box
1
0 3DFACE
5 21
8 0
10 0
20 0
30 0
11 1
21 0
31 0
12 1
22 1
32 0
0 ENDBLK
5 22
8 0
0 ENDSEC
0 SECTION
2 ENTITIES
0 3DFACE
5 2F
330 1F
100 AcDbEntity
8 Faces
62 1
100 AcDbFace
10 0
20 0
30 0
11 1
21 0
31 0
12 1
22 1
32 0
13 0
23 1
33 0
70 5
0 SOLID
5 30
100 AcDbEntity
8 0
100 AcDbTrace
10 0
20 0
30 3
11 1
21 0
31 3
12 0
22 1
32 3
13 1
23 1
33 3
39 0.5
210 0
220 0
230 -1
0 TRACE
5 31
8 0
10 0
20 0
11 2
21 0
12 0
22 1
0 POLYLINE
5 40
100 AcDbEntity
8 Mesh
100 AcDbPolyFaceMesh
66 1
10 0
20 0
30 0
70 64
71 4
72 2
0 VERTEX
5 41
100 AcDbEntity
8 Mesh
100 AcDbVertex
100 AcDbPolyFaceMeshVertex
10 0
20 0
30 0
70 192
0 VERTEX
5 42
8 Mesh
10 1
20 0
30 0
70 192
0 VERTEX
5 43
8 Mesh
10 1
20 1
30 0
70 192
0 VERTEX
5 44
8 Mesh
10 0
20 1
30 1
70 192
0 VERTEX
5 45
8 Mesh
100 AcDbFaceRecord
10 0
20 0
30 0
70 128
71 1
72 -2
73 3
0 VERTEX
5 46
8 Mesh
62 3
10 0
20 0
30 0
70 128
71 1
72 3
73 4
74 -4
0 SEQEND
5 47
8 Mesh
0 POLYLINE
5 50
8 Grid
66 1
10 0
20 0
30 0
70 49
71 2
72 2
0 VERTEX
5 51
10 0
20 0
30 0
70 64
0 VERTEX
5 52
10 0
20 1
30 0
70 64
0 VERTEX
5 53
10 1
20 0
30 0
70 64
0 VERTEX
5 54
10 1
20 1
30 1
70 64
0 SEQEND
5 55
0 POLYLINE
5 60
10 0
20 0
30 2.5
70 1
210 0
220 0
230 1
0 VERTEX
5 61
10 1
20 2
42 0.5
0 SEQEND
5 62
0 POLYLINE
5 63
70 8
0 VERTEX
5 64
10 1
20 2
30 3
70 32
0 SEQEND
5 65
0 LINE
5 70
8 0
10 1
20 2
30 3
11 4
21 5
31 6
0 POINT
5 71
8 0
10 7
20 8
30 9
0 CIRCLE
5 72
8 0
10 1
20 1
30 0
40 2.5
0 ARC
5 73
8 0
10 0
20 0
30 0
40 1
50 0
51 90
210 0
220 0
230 -1
0 ELLIPSE
5 74
8 0
10 0
20 0
30 0
11 2
21 0
31 0
210 0
220 0
230 1
40 0.5
0 LWPOLYLINE
5 75
100 AcDbEntity
8 0
100 AcDbPolyline
90 3
70 1
38 1.5
10 0
20 0
10 1
20 0
42 1
10 1
20 1
0 INSERT
5 76
8 0
2 Box
10 5
20 6
30 0
41 2
42 2
43 2
50 30
0 MINSERT
5 77
8 0
100 AcDbMInsertBlock
2 Box
10 0
20 50
70 3
71 2
44 5
45 7
0 TEXT
5 78
8 0
10 1
20 2
30 0
40 2.5
1 Hello
0 MTEXT
5 79
8 0
10 3
20 4
30 0
40 1
3 first part 
1 last part
0 MESH
5 7A
100 AcDbEntity
8 0
92 99
100 AcDbSubDMesh
71 2
72 0
91 0
92 4
10 0
20 0
30 0
10 1
20 0
30 0
10 1
20 1
30 0
10 0
20 1
30 0
93 5
90 4
90 0
90 1
90 2
90 3
94 0
95 0
90 0
0 HATCH
5 7B
8 Faces
10 0
20 0
0 LINE
5 7C
67 1
8 0
10 0
20 0
30 0
11 1
21 1
31 1
0 ENDSEC
0 EOF
)";

constexpr std::string_view kR2018Expected = R"($ACADVER=AC1032
$DWGCODEPAGE=ANSI_1252
$INSUNITS=4
$EXTMIN=(-1.5,-2,0)
$EXTMAX=(10,20,5.25)
layer 0 colour 7
layer Hidden colour -3 frozen
layer NoColour colour 7
block Box (1,2,3) #20
3DFACE #21 [0] (0,0,0)(1,0,0)(1,1,0)(1,1,0) edges 0
endblock
3DFACE #2F [Faces] c1 (0,0,0)(1,0,0)(1,1,0)(0,1,0) edges 5
SOLID #30 [0] (0,0,3)(1,0,3)(0,1,3)(1,1,3) n (0,0,-1) t 0.5
TRACE #31 [0] (0,0,0)(2,0,0)(0,1,0)(0,1,0) n (0,0,1) t 0 trace
POLYLINE #40 [Mesh] pface flags 64 m 4 n 2 elev 0 n (0,0,1)
  vertex #41 (0,0,0) flags 192
  vertex #42 (1,0,0) flags 192
  vertex #43 (1,1,0) flags 192
  vertex #44 (0,1,1) flags 192
  vertex #45 (0,0,0) flags 128 refs 1 -2 3 0
  vertex #46 (0,0,0) flags 128 refs 1 3 4 -4
endpolyline
POLYLINE #50 [Grid] mesh flags 49 m 2 n 2 elev 0 n (0,0,1)
  vertex #51 (0,0,0) flags 64
  vertex #52 (0,1,0) flags 64
  vertex #53 (1,0,0) flags 64
  vertex #54 (1,1,1) flags 64
endpolyline
POLYLINE #60 [0] 2d flags 1 m 0 n 0 elev 2.5 n (0,0,1)
  vertex #61 (1,2,0) flags 0
endpolyline
POLYLINE #63 [0] 3d flags 8 m 0 n 0 elev 0 n (0,0,1)
  vertex #64 (1,2,3) flags 32
endpolyline
LINE #70 [0] (1,2,3)(4,5,6)
POINT #71 [0] (7,8,9)
CIRCLE #72 [0] (1,1,0) r 2.5 n (0,0,1)
ARC #73 [0] (0,0,0) r 1 0..90 n (0,0,-1)
ELLIPSE #74 [0] (0,0,0) major (2,0,0) ratio 0.5 0..6.283185307179586 n (0,0,1)
LWPOLYLINE #75 [0] flags 1 elev 1.5 (0,0,0) (1,0,1) (1,1,0) n (0,0,1)
INSERT #76 [0] Box at (5,6,0) scale (2,2,2) rot 30 grid 1x1 0/0 n (0,0,1)
MINSERT #77 [0] Box at (0,50,0) scale (1,1,1) rot 0 grid 3x2 5/7 n (0,0,1)
TEXT #78 [0] (1,2,0) h 2.5 "Hello"
MTEXT #79 [0] (3,4,0) h 1 "first part last part"
MESH #7A [0] (0,0,0)(1,0,0)(1,1,0)(0,1,0) faces 4 0 1 2 3
HATCH #7B [Faces] other
LINE #7C [0] paper (0,0,0)(1,1,1)
)";

TEST(Entities, EveryKindFromAsciiR2018) {
  ReadResult r = readBytes(ascii(kR2018));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(withoutPositions(r.sink), kR2018Expected);
  ASSERT_EQ(r.sink.warnings.size(), 1u);
  EXPECT_EQ(r.sink.warnings[0], "t.dxf:807: warning: 1 HATCH entity kept as unsupported");
  // Positions are the lines of the records' 0 groups.
  EXPECT_EQ(r.sink.lines[11].substr(0, 34), "3DFACE #2F [Faces] c1 @179 (0,0,0)");
}

TEST(Entities, CrLfReadsTheSame) {
  ReadResult r = readBytes(ascii(kR2018, "\r\n"));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(withoutPositions(r.sink), kR2018Expected);
}

TEST(Entities, BinaryWithEitherCodeWidthReadsTheSame) {
  for (int width : {1, 2}) {
    SCOPED_TRACE(width);
    std::string bytes = binary(kR2018, width);
    ReadResult r = readBytes(bytes);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(withoutPositions(r.sink), kR2018Expected);
    ASSERT_EQ(r.sink.warnings.size(), 1u);
    // Binary positions are byte offsets of the record's group code.
    size_t at = bytes.find(width == 1 ? std::string("\0HATCH\0", 7) : std::string("\0\0HATCH\0", 8));
    EXPECT_EQ(r.sink.warnings[0], "t.dxf:offset " + std::to_string(at) +
                                      ": warning: 1 HATCH entity kept as unsupported");
  }
}

// R12 as old programs write it: no subclass markers, no handles, 66 on POLYLINE, 2D SOLID corners
// with the elevation in 38, a code page, and an INSERT with attributes.
constexpr std::string_view kR12 = R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1009
9 $DWGCODEPAGE
3 ansi_1252
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 LAYER
70 1
0 LAYER
2 WALLS
70 64
62 5
6 CONTINUOUS
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
8 0
2 DOOR
70 2
10 0
20 0
30 0
0 ATTDEF
8 0
10 0
20 0
30 0
40 1
1 D1
2 TAG
0 ENDBLK
8 0
0 ENDSEC
0 SECTION
2 ENTITIES
0 SOLID
8 WALLS
10 0
20 0
11 1
21 0
12 0
22 1
13 1
23 1
38 4
0 3DFACE
8 WALLS
10 0
20 0
30 0
11 1
21 0
31 0
12 1
22 1
32 0
13 1
23 1
33 0
0 POLYLINE
8 WALLS
66 1
10 0
20 0
30 0
70 64
71 3
72 1
0 VERTEX
8 WALLS
10 0
20 0
30 0
70 192
0 VERTEX
8 WALLS
10 1
20 0
30 0
70 192
0 VERTEX
8 WALLS
10 0
20 1
30 0
70 192
0 VERTEX
8 WALLS
10 0
20 0
30 0
70 128
71 1
72 2
73 -3
0 SEQEND
8 WALLS
0 INSERT
8 0
66 1
2 DOOR
10 3
20 4
30 0
0 ATTRIB
8 0
10 3
20 4
30 0
40 1
1 D1
2 TAG
70 0
0 SEQEND
8 0
0 ENDSEC
0 EOF
)";

constexpr std::string_view kR12Expected = R"($ACADVER=AC1009
$DWGCODEPAGE=ansi_1252
layer WALLS colour 5
block DOOR (0,0,0) #0
ATTDEF [0] other
endblock
SOLID [WALLS] (0,0,4)(1,0,4)(0,1,4)(1,1,4) n (0,0,1) t 0
3DFACE [WALLS] (0,0,0)(1,0,0)(1,1,0)(1,1,0) edges 0
POLYLINE [WALLS] pface flags 64 m 3 n 1 elev 0 n (0,0,1)
  vertex #0 (0,0,0) flags 192
  vertex #0 (1,0,0) flags 192
  vertex #0 (0,1,0) flags 192
  vertex #0 (0,0,0) flags 128 refs 1 2 -3 0
endpolyline
INSERT [WALLS] DOOR at (3,4,0) scale (1,1,1) rot 0 grid 1x1 0/0 n (0,0,1)
)";

TEST(Entities, R12AsciiAndBinary) {
  for (int width : {0, 1, 2}) {
    SCOPED_TRACE(width);
    ReadResult r = readBytes(width == 0 ? ascii(kR12) : binary(kR12, width));
    ASSERT_TRUE(r.ok) << r.message;
    std::string expected(kR12Expected);
    // The INSERT is on layer 0; the R12 fixture's record reuses the cached layer decode.
    expected.replace(expected.find("INSERT [WALLS]"), 14, "INSERT [0]");
    EXPECT_EQ(withoutPositions(r.sink), expected);
    ASSERT_EQ(r.sink.warnings.size(), 1u);
    EXPECT_NE(r.sink.warnings[0].find("1 ATTDEF entity kept as unsupported"), std::string::npos);
  }
}

struct VariationCase {
  const char* name;
  std::string input;      // raw DXF text
  const char* expected;   // entity lines, without positions
  const char* warning;    // the one expected warning, or nullptr
};

std::string wrap(std::string_view body) { return "  0\nSECTION\n  2\nENTITIES\n" + std::string(body) + "  0\nENDSEC\n  0\nEOF\n"; }

const VariationCase kVariations[] = {
    {"codes padded every way, values with blanks and tabs",
     wrap("0\n3DFACE\n     8\nL1\n10  \n 1.5 \n\t20\n\t2\t\n30\n3\n 70\n     1\n"),
     "3DFACE [L1] (1.5,2,3)(0,0,0)(0,0,0)(0,0,0) edges 1\n", nullptr},
    {"record type with trailing blanks",
     wrap("  0\nPOINT  \n 10\n1\n"), "POINT [0] (1,0,0)\n", nullptr},
    {"999 comments before the first section and inside a record",
     "999\nwritten by hand\n" + wrap("  0\nPOINT\n999\na comment\n 10\n1\n"),
     "POINT [0] (1,0,0)\n", nullptr},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + wrap("  0\nPOINT\n 10\n1\n"), "POINT [0] (1,0,0)\n",
     nullptr},
    {"empty string values", wrap("  0\nTEXT\n  8\n\n  1\n\n 10\n1\n"), "TEXT [] (1,0,0) h 0 \"\"\n", nullptr},
    {"integers written as reals",
     wrap("  0\nPOLYLINE\n 70\n64.0\n 71\n0.0\n 72\n0.0\n  0\nSEQEND\n"),
     "POLYLINE [0] pface flags 64 m 0 n 0 elev 0 n (0,0,1)\nendpolyline\n", nullptr},
    {"codes in reverse order",
     wrap(ascii("0 3DFACE\n33 9\n23 8\n13 7\n32 6\n22 5\n12 4\n31 3\n21 2\n11 1\n30 0.5\n20 0.25\n10 0.125")),
     "3DFACE [0] (0.125,0.25,0.5)(1,2,3)(4,5,6)(7,8,9) edges 0\n", nullptr},
    {"numbers in the forms writers use",
     wrap(ascii("0 LINE\n10 +1.5\n20 .5\n30 5.\n11 1e+2\n21 -0.0\n31 1E-3")),
     "LINE [0] (1.5,0.5,5)(100,-0,0.001)\n", nullptr},
    {"reactor, dictionary and XDATA groups are not entity fields",
     wrap(ascii("0 POINT\n102 {ACAD_REACTORS\n330 1F\n10 99\n102 }\n10 1\n1001 APP\n1010 5\n1070 3")),
     "POINT [0] (1,0,0)\n", nullptr},
    {"groups after an embedded object belong to it",
     wrap(ascii("0 MTEXT\n10 1\n1 text\n101 Embedded Object\n10 99\n1 other")),
     "MTEXT [0] (1,0,0) h 0 \"text\"\n", nullptr},
    {"minimal file: only ENTITIES, no EOF line end", "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n 10\n1\n  0\nENDSEC\n  0\nEOF",
     "POINT [0] (1,0,0)\n", nullptr},
    {"bytes after EOF are ignored", wrap("  0\nPOINT\n 10\n1\n") + "\x1a\0\0garbage",
     "POINT [0] (1,0,0)\n", nullptr},
    {"VERTEX without SEQEND ends at the next entity",
     wrap(ascii("0 POLYLINE\n5 A\n70 8\n0 VERTEX\n10 1\n70 32\n0 POINT")),
     "POLYLINE #A [0] 3d flags 8 m 0 n 0 elev 0 n (0,0,1)\n  vertex #0 (1,0,0) flags 32\nendpolyline\nPOINT [0] (0,0,0)\n",
     "t.dxf:17: warning: POLYLINE #A: no SEQEND, ended by POINT"},
    {"stray VERTEX", wrap(ascii("0 VERTEX\n5 B\n10 1")), "",
     "t.dxf:5: warning: VERTEX #B without a POLYLINE, ignored"},
    {"stray SEQEND", wrap(ascii("0 SEQEND")), "", "t.dxf:5: warning: SEQEND without a POLYLINE or INSERT, ignored"},
    {"polyface counts that disagree with the records",
     wrap(ascii("0 POLYLINE\n5 2F\n70 64\n71 8\n72 1\n0 VERTEX\n70 192\n0 VERTEX\n70 128\n71 1\n72 1\n73 1\n0 SEQEND")),
     "POLYLINE #2F [0] pface flags 64 m 8 n 1 elev 0 n (0,0,1)\n  vertex #0 (0,0,0) flags 192\n"
     "  vertex #0 (0,0,0) flags 128 refs 1 1 1 0\nendpolyline\n",
     "t.dxf:5: warning: POLYLINE #2F: 71 says 8 vertices, 1 found"},
    {"polygon mesh whose vertex count is not M x N",
     wrap(ascii("0 POLYLINE\n5 3\n70 16\n71 2\n72 2\n0 VERTEX\n70 64\n0 SEQEND")),
     "POLYLINE #3 [0] mesh flags 16 m 2 n 2 elev 0 n (0,0,1)\n  vertex #0 (0,0,0) flags 64\nendpolyline\n",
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
    {"long string values have no length limit",
     wrap("  0\nTEXT\n  1\n" + std::string(5000, 'x') + "\n"),
     nullptr, nullptr},
};

TEST(Entities, Variations) {
  for (const VariationCase& c : kVariations) {
    SCOPED_TRACE(c.name);
    ReadResult r = readBytes(c.input);
    ASSERT_TRUE(r.ok) << r.message;
    if (c.expected) {
      EXPECT_EQ(withoutPositions(r.sink), c.expected);
    } else {
      ASSERT_EQ(r.sink.texts.size(), 2u);
      EXPECT_EQ(r.sink.texts[0].size(), 5000u);
    }
    if (c.warning) {
      ASSERT_EQ(r.sink.warnings.size(), 1u);
      EXPECT_EQ(r.sink.warnings[0], c.warning);
    } else {
      EXPECT_TRUE(r.sink.warnings.empty()) << r.sink.warnings[0];
    }
  }
}

TEST(Entities, OneBytBinaryEscapesXdataCodes) {
  // 1001 and 1040 need the 0xFF escape in 1-byte files; a reader without it loses the pair stream.
  std::string bytes = binary(entities("0 POINT\n10 1\n1001 APP\n1040 2.5\n1071 7\n0 LINE\n11 3"), 1);
  ASSERT_NE(bytes.find("\xff\xe9\x03"), std::string::npos);
  ReadResult r = readBytes(bytes);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(withoutPositions(r.sink), "POINT [0] (1,0,0)\nLINE [0] (0,0,0)(3,0,0)\n");
}

TEST(Entities, BinaryKeepsFullPrecision) {
  std::string bytes = binary(entities("0 POINT\n10 512345.678\n20 5401234.567\n30 0.1"), 2);
  RecordingSink sink;
  std::string message;
  ASSERT_TRUE(readDxfBytes(bytes, "t.dxf", sink, message)) << message;
  EXPECT_EQ(withoutPositions(sink), "POINT [0] (512345.678,5401234.567,0.1)\n");
}

TEST(Entities, PaperSpaceLayerAndColourOfFaceRecords) {
  ReadResult r = readBytes(ascii(entities(
      "0 POLYLINE\n8 A\n67 1\n70 64\n71 1\n72 1\n0 VERTEX\n8 A\n70 192\n0 VERTEX\n8 B\n62 3\n70 128\n71 1\n0 SEQEND")));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(withoutPositions(r.sink),
            "POLYLINE [A] paper pface flags 64 m 1 n 1 elev 0 n (0,0,1)\n"
            "  vertex #0 (0,0,0) flags 192\n  vertex #0 (0,0,0) flags 128 refs 1 0 0 0\nendpolyline\n");
}

}  // namespace
}  // namespace cad::test
