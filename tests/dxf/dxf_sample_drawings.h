// Two small but complete drawings shared by the reader tests: R2018 with every entity kind the
// reader knows, and R12 as old programs write it, each with the listing a RecordingSink makes.
#pragma once

#include <string_view>

namespace cad::test {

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

// The lines have no " @" positions, so they match what withoutPositions returns, not all().
// $HANDSEED, the class, the line type and each SEQEND leave no line. Left-out values show as
// defaults: a layer without 62 gets colour 7, a 3DFACE or TRACE with three corners repeats the
// third, and an ELLIPSE without parameters runs 0..2π. The 2D POLYLINE #60 turns its 30 into elev
// 2.5, while its vertex keeps z 0 and its bulge of 0.5 is not listed. In MESH, the 92 before the
// AcDbSubDMesh marker is not a vertex count; the 92 of 4 after it is.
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

// Without handles, entity heads have no "#" part, but block and vertex lines print #0 because they
// write the handle unconditionally. The SOLID corners have no 30 to 33, so the 38 of 4 becomes z 4
// on all four. Layer flag 64 leaves the frozen bit 1 clear, so WALLS is not marked frozen. The
// face record names three vertices, 1 2 -3, and its absent 74 shows as the final 0. The ATTDEF
// gives an "other" line inside the block, whereas the ATTRIB after the INSERT and the SEQEND that
// closes it give none.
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
INSERT [0] DOOR at (3,4,0) scale (1,1,1) rot 0 grid 1x1 0/0 n (0,0,1)
)";

}  // namespace cad::test
