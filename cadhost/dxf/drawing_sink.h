// What the DXF reader hands over: each record of a drawing, in file order, to a sink that stores
// it. The host runtime's database implements this; reader tests use a recording sink.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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
  bool paperSpace = false;           // group 67 = 1
  SourcePos where;
};

enum class PolylineKind : uint8_t { Polyline2d, Polyline3d, PolygonMesh, PolyFaceMesh };

struct PolylineHeader {
  PolylineKind kind = PolylineKind::Polyline2d;
  int flags = 0;              // group 70 as stored (1 closed / closed in M, 32 closed in N, ...)
  int m = 0;                  // group 71 as stored (polygon mesh M; polyface vertex count)
  int n = 0;                  // group 72 as stored (polygon mesh N; polyface face count)
  Point3 extrusion{0, 0, 1};  // groups 210/220/230
  double elevation = 0;       // Z of the dummy point (2D polylines)
};

struct PolylineVertex {
  Point3 position;  // groups 10/20/30 as stored (OCS for 2D polylines, else world)
  int flags = 0;    // group 70: 64 polygon mesh vertex, 192 polyface vertex, 128 face record
  int refs[4] = {0, 0, 0, 0};  // groups 71..74 as stored (1-based, signed), 0 when absent
  uint64_t handle = 0;
  SourcePos where;
};

struct InsertData {
  std::u16string_view blockName;             // group 2
  Point3 insertion;                          // 10/20/30, OCS
  Point3 scale{1, 1, 1};                     // 41/42/43
  double rotationDeg = 0;                    // 50
  int columns = 1, rows = 1;                 // 70/71 (MINSERT)
  double columnSpacing = 0, rowSpacing = 0;  // 44/45
  Point3 extrusion{0, 0, 1};
};

class DrawingSink {
 public:
  virtual ~DrawingSink() = default;

  // HEADER section, e.g. ("$ACADVER", u"AC1032"), ("$INSUNITS", 4), ("$EXTMIN", {0, 0, 0}).
  virtual void setTextVariable(std::string_view name, std::u16string_view value) = 0;
  virtual void setIntVariable(std::string_view name, int64_t value) = 0;
  virtual void setPointVariable(std::string_view name, const Point3& value) = 0;

  // TABLES section. A negative colour means the layer is off.
  virtual void addLayer(std::u16string_view name, int colour, bool frozen) = 0;

  // BLOCKS section: every entity between beginBlock and endBlock belongs to that block.
  virtual void beginBlock(std::u16string_view name, const Point3& base, uint64_t handle) = 0;
  virtual void endBlock() = 0;

  // Entities: to the open block, else to paper space when common.paperSpace, else to model space.
  // A 3D face's corners are world coordinates; corner 4 is corner 3 when the file omits it.
  virtual void addFace(const EntityCommon& common, const Point3 (&corners)[4],
                       int invisibleEdges) = 0;
  // SOLID and TRACE: corners as stored, in the entity's own coordinate system (OCS of extrusion).
  virtual void addSolid(const EntityCommon& common, bool isTrace, const Point3 (&corners)[4],
                        const Point3& extrusion, double thickness) = 0;
  // POLYLINE with its VERTEX records; endPolyline comes at SEQEND, or at the next entity when a
  // file omits SEQEND.
  virtual void beginPolyline(const EntityCommon& common, const PolylineHeader& header) = 0;
  virtual void addVertex(const PolylineVertex& vertex) = 0;
  virtual void endPolyline() = 0;
  virtual void addLine(const EntityCommon& common, const Point3& start, const Point3& end) = 0;
  virtual void addPoint(const EntityCommon& common, const Point3& at) = 0;
  virtual void addCircle(const EntityCommon& common, const Point3& centre, double radius,
                         const Point3& extrusion) = 0;
  virtual void addArc(const EntityCommon& common, const Point3& centre, double radius,
                      double startDeg, double endDeg, const Point3& extrusion) = 0;
  virtual void addEllipse(const EntityCommon& common, const Point3& centre, const Point3& majorAxis,
                          double ratio, double startParam, double endParam,
                          const Point3& extrusion) = 0;
  // LWPOLYLINE: each vertex as (x, y, bulge) in OCS at the given elevation.
  virtual void addLwPolyline(const EntityCommon& common, int flags, double elevation,
                             std::span<const Point3> xyBulge, const Point3& extrusion) = 0;
  virtual void addInsert(const EntityCommon& common, const InsertData& insert) = 0;
  virtual void addText(const EntityCommon& common, bool isMText, const Point3& at, double height,
                       std::u16string_view text) = 0;
  // MESH (subdivision mesh): level-0 vertices and the face list as stored (count, then 0-based
  // indices, per face).
  virtual void addSubDMesh(const EntityCommon& common, std::span<const Point3> vertices,
                           std::span<const int32_t> faceList) = 0;
  // Any other entity type; common.dxfType names it.
  virtual void addOther(const EntityCommon& common) = 0;

  // Something a real writer does that is not fatal, as a full message:
  // "part.dxf:412: warning: POLYLINE #2F: 71 says 8 vertices, 6 found".
  virtual void addWarning(std::string_view message) = 0;
};

}  // namespace cad
