// The entities the DXF reader hands over, one plain record per kind. The reader fills them from
// the kind's grammar (dxf_entity_kinds.cpp); the database stores them (cadhost/runtime). A record
// holds only what the drawing says, already checked against the host's limits: whatever reaches a
// sink can be stored as it is.
#pragma once

#include <cstdint>
#include <numbers>
#include <span>
#include <string_view>
#include <variant>

namespace cad {

struct Point3 {
  double x = 0, y = 0, z = 0;
};

// Where a record starts: the line of its "0" group in an ASCII file (1-based), or the byte offset
// of that group in a binary file.
struct SourcePos {
  uint64_t value = 0;
  bool isByteOffset = false;
};

// Fields every entity has. Views are valid only during the call that receives them.
struct EntityCommon {
  std::string_view dxfType;          // record type as written (trimmed), e.g. "3DFACE", "POLYLINE"
  uint64_t handle = 0;               // group 5 read as hex; 0 when the file gives none
  std::u16string_view layer = u"0";  // group 8, decoded to UTF-16
  int colour = 256;                  // group 62: 256 by layer, 0 by block
  int32_t trueColour = -1;           // group 420: 0x00RRGGBB, shown instead of colour; -1 none
  bool paperSpace = false;           // group 67 = 1
  SourcePos where;
};

// 3DFACE: corners in world coordinates; corner 4 is corner 3 when the file omits it.
struct Face {
  Point3 corners[4];
  int invisibleEdges = 0;  // group 70, bits 0..3
};

// SOLID and TRACE: corners as stored, in the entity's own coordinate system (OCS of extrusion).
struct Solid {
  Point3 corners[4];
  Point3 extrusion{0, 0, 1};
  double thickness = 0;
  double elevation = 0;  // group 38 of R12 files; already the Z of corners that give none
  bool isTrace = false;
};

enum class PolylineKind : uint8_t { Polyline2d, Polyline3d, PolygonMesh, PolyFaceMesh };

// One VERTEX record of a POLYLINE.
struct PolylineVertex {
  Point3 position;  // groups 10/20/30 as stored (OCS for 2D polylines, else world)
  int flags = 0;    // group 70: 64 polygon mesh vertex, 192 polyface vertex, 128 face record
  int refs[4] = {0, 0, 0, 0};  // groups 71..74 (1-based, signed, within -32768..32767), 0 if absent
  uint64_t handle = 0;
  SourcePos where;
};

// POLYLINE with all its VERTEX records. A polygon mesh's m and n fit 16 bits; a polyface has at
// most 32767 vertices and 32767 face records. For the other kinds m and n are 0.
struct Polyline {
  PolylineKind kind = PolylineKind::Polyline2d;
  int flags = 0;              // group 70 as stored (1 closed / closed in M, 32 closed in N, ...)
  int m = 0;                  // polygon mesh: group 71, M
  int n = 0;                  // polygon mesh: group 72, N
  Point3 extrusion{0, 0, 1};  // groups 210/220/230
  double elevation = 0;       // Z of the dummy point (2D polylines)
  std::span<const PolylineVertex> vertices;
  int numVertices = 0;  // polyface: vertex records (70 has the 64 bit)
  int numFaces = 0;     // polyface: face records (128 without 64)
};

struct Line {
  Point3 start, end;
};

struct Point {
  Point3 at;
};

struct Circle {
  Point3 centre;
  double radius = 0;
  Point3 extrusion{0, 0, 1};
};

struct Arc {
  Point3 centre;
  double radius = 0;
  double startDeg = 0, endDeg = 0;
  Point3 extrusion{0, 0, 1};
};

struct Ellipse {
  Point3 centre;
  Point3 majorAxis;
  double ratio = 1;
  double startParam = 0, endParam = 2 * std::numbers::pi;
  Point3 extrusion{0, 0, 1};
};

// LWPOLYLINE: each vertex as (x, y, bulge) in OCS at the given elevation.
struct LwPolyline {
  int flags = 0;
  double elevation = 0;
  std::span<const Point3> xyBulge;
  Point3 extrusion{0, 0, 1};
};

// INSERT and MINSERT (columns or rows above 1).
struct Insert {
  std::u16string_view blockName;             // group 2
  Point3 insertion;                          // 10/20/30, OCS
  Point3 scale{1, 1, 1};                     // 41/42/43
  double rotationDeg = 0;                    // 50
  int columns = 1, rows = 1;                 // 70/71 (MINSERT)
  double columnSpacing = 0, rowSpacing = 0;  // 44/45
  Point3 extrusion{0, 0, 1};
  bool attributesFollow = false;  // 66 = 1: ATTRIB records up to a SEQEND
  int attributeCount = 0;         // the ATTRIB records that followed (not kept)
};

// TEXT and MTEXT. A TEXT's points lie in its OCS (of extrusion), an MTEXT's in world coordinates.
struct Text {
  Point3 at;                  // 10: TEXT the start of its baseline, MTEXT its attachment point
  Point3 alignment;           // 11 TEXT: the point it is aligned to, unless left on the baseline
  Point3 direction;           // 11 MTEXT: the direction of its lines (none: from rotationDeg)
  double height = 0;          // 40
  double widthFactor = 1;     // 41 TEXT: widths scaled by it
  double width = 0;           // 41 MTEXT: the width of its box, where lines wrap (0: no wrapping)
  double rotationDeg = 0;     // 50 (MTEXT too: degrees, as writers write it)
  double obliqueDeg = 0;      // 51 TEXT: slant of the letters from upright
  double lineSpacing = 1;     // 44 MTEXT: a factor of the usual line distance
  int horizontal = 0;         // 72 TEXT: 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
  int vertical = 0;           // 73 TEXT: 0 baseline, 1 bottom, 2 middle, 3 top
  int attachment = 1;         // 71 MTEXT: 1 top left, 2 top centre ... 9 bottom right
  int generation = 0;         // 71 TEXT: 2 mirrored left to right, 4 upside down
  Point3 extrusion{0, 0, 1};  // 210
  std::u16string_view text;   // MTEXT: with its formatting codes, as written
  bool isMText = false;
};

// MESH (subdivision mesh): level-0 vertices and the face list as stored (count, then 0-based
// indices, per face).
struct SubDMesh {
  std::span<const Point3> vertices;
  std::span<const int32_t> faceList;
  int subdivisionLevel = 0;  // group 91: above 0 the drawing shows the cage smoothed
};

// Any other entity type; EntityCommon::dxfType names it.
struct OtherEntity {};

using EntityData = std::variant<Face, Solid, Polyline, Line, Point, Circle, Arc, Ellipse,
                                LwPolyline, Insert, Text, SubDMesh, OtherEntity>;

}  // namespace cad
