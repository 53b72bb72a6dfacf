// Where each kind of entity keeps its numbers in a DrawingStore: one struct a kind, with the
// function that stores them (database.cpp calls it) and the accessors that read them back (the
// views, the entity copier, EXPLODE's plan). Nothing else knows an offset into the coordinates.
//
// An entity record's `data` is the offset of its first coordinate in `coords` for the kinds with
// fixed numbers (3D face, solid and trace, line, point, circle and arc, ellipse), and an index
// into `polys` for the polylines and polyface, polygon and LWPOLYLINE meshes.
#pragma once

#include "cadhost/runtime/drawing_store.h"

#include <cstdint>

namespace cadrt {

// Appends a point's three coordinates; returns the offset of the first.
inline uint32_t storePoint(DrawingStore& s, const cad::Point3& p) {
  const auto at = static_cast<uint32_t>(s.coords.size());
  s.coords.append({p.x, p.y, p.z});
  return at;
}

// 3DFACE: corners 0, 1, 2 and 3, three coordinates each. A triangle (4th corner equal to the
// 3rd) stores three corners and flag::kTriangle; the invisible-edge bits live in the flags.
struct StoredFace {
  static constexpr uint32_t kMaxCoords = 12;

  // Stores the corners; returns the offset and sets `triangle`.
  static uint32_t store(DrawingStore& s, const cad::Face& face, bool& triangle) {
    const cad::Point3(&c)[4] = face.corners;
    const auto at = static_cast<uint32_t>(s.coords.size());
    triangle = c[3].x == c[2].x && c[3].y == c[2].y && c[3].z == c[2].z;
    s.coords.append({c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z});
    if (!triangle) storePoint(s, c[3]);
    return at;
  }
  static uint8_t flags(bool triangle, int invisibleEdges) {
    return static_cast<uint8_t>((triangle ? flag::kTriangle : 0) |
                                ((invisibleEdges & 0xF) << flag::kEdgeShift));
  }

  static bool triangle(const EntityRecord& r) { return (r.flags & flag::kTriangle) != 0; }
  static uint32_t coords(const EntityRecord& r) { return triangle(r) ? 9 : kMaxCoords; }
  // Corner 3 of a triangle is its corner 2.
  static cad::Point3 corner(const DrawingStore& s, const EntityRecord& r, int index) {
    if (index == 3 && triangle(r)) index = 2;
    return s.point(r.data + 3 * static_cast<uint32_t>(index));
  }
  static int invisibleEdges(const EntityRecord& r) { return (r.flags >> flag::kEdgeShift) & 0xF; }
};

// SOLID and TRACE: corners 0..3 in the entity's OCS, then its extrusion and thickness, which a
// plain one (extrusion (0, 0, 1), thickness 0: flag::kPlainSolid) does not store.
struct StoredSolid {
  static constexpr uint32_t kExtrusion = 12, kThickness = 15, kMaxCoords = 16;

  // Stores the numbers; returns the offset and sets `plain`.
  static uint32_t store(DrawingStore& s, const cad::Solid& solid, bool& plain) {
    const auto at = static_cast<uint32_t>(s.coords.size());
    for (const cad::Point3& c : solid.corners) storePoint(s, c);
    const cad::Point3& e = solid.extrusion;
    plain = e.x == 0 && e.y == 0 && e.z == 1 && solid.thickness == 0;
    if (!plain) {
      storePoint(s, e);
      s.coords.push_back(solid.thickness);
    }
    return at;
  }

  static uint8_t flags(bool plain) { return plain ? flag::kPlainSolid : 0; }

  static bool plain(const EntityRecord& r) { return (r.flags & flag::kPlainSolid) != 0; }
  static cad::Point3 corner(const DrawingStore& s, const EntityRecord& r, int index) {
    return s.point(r.data + 3 * static_cast<uint32_t>(index));
  }
  static cad::Point3 extrusion(const DrawingStore& s, const EntityRecord& r) {
    return plain(r) ? cad::Point3{0, 0, 1} : s.point(r.data + kExtrusion);
  }
  static double thickness(const DrawingStore& s, const EntityRecord& r) {
    return plain(r) ? 0.0 : s.coords[r.data + kThickness];
  }
};

// LINE: start, end.
struct StoredLine {
  static constexpr uint32_t kCoords = 6;
  static uint32_t store(DrawingStore& s, const cad::Line& line) {
    const uint32_t at = storePoint(s, line.start);
    storePoint(s, line.end);
    return at;
  }
  static cad::Point3 start(const DrawingStore& s, const EntityRecord& r) { return s.point(r.data); }
  static cad::Point3 end(const DrawingStore& s, const EntityRecord& r) {
    return s.point(r.data + 3);
  }
};

// POINT: its position.
struct StoredPointEntity {
  static constexpr uint32_t kCoords = 3;
  static uint32_t store(DrawingStore& s, const cad::Point& point) {
    return storePoint(s, point.at);
  }
  static cad::Point3 at(const DrawingStore& s, const EntityRecord& r) { return s.point(r.data); }
};

// CIRCLE and ARC: centre (OCS), radius, extrusion; an arc then its start and end angles in
// degrees.
struct StoredCircle {
  static constexpr uint32_t kRadius = 3, kExtrusion = 4, kStartDeg = 7, kEndDeg = 8;
  static constexpr uint32_t kCircleCoords = 7, kArcCoords = 9;

  static uint32_t store(DrawingStore& s, const cad::Circle& circle) {
    const uint32_t at = storePoint(s, circle.centre);
    s.coords.push_back(circle.radius);
    storePoint(s, circle.extrusion);
    return at;
  }
  static uint32_t store(DrawingStore& s, const cad::Arc& arc) {
    const uint32_t at = storePoint(s, arc.centre);
    s.coords.push_back(arc.radius);
    storePoint(s, arc.extrusion);
    s.coords.append({arc.startDeg, arc.endDeg});
    return at;
  }

  static cad::Point3 centre(const DrawingStore& s, const EntityRecord& r) {
    return s.point(r.data);
  }
  static double radius(const DrawingStore& s, const EntityRecord& r) {
    return s.coords[r.data + kRadius];
  }
  static cad::Point3 extrusion(const DrawingStore& s, const EntityRecord& r) {
    return s.point(r.data + kExtrusion);
  }
  // Arcs only.
  static double startDeg(const DrawingStore& s, const EntityRecord& r) {
    return s.coords[r.data + kStartDeg];
  }
  static double endDeg(const DrawingStore& s, const EntityRecord& r) {
    return s.coords[r.data + kEndDeg];
  }
};

// ELLIPSE: centre (WCS), major axis, ratio, start and end parameters, extrusion.
struct StoredEllipse {
  static constexpr uint32_t kMajorAxis = 3, kRatio = 6, kStart = 7, kEnd = 8, kExtrusion = 9;
  static constexpr uint32_t kCoords = 12;

  static uint32_t store(DrawingStore& s, const cad::Ellipse& ellipse) {
    const uint32_t at = storePoint(s, ellipse.centre);
    storePoint(s, ellipse.majorAxis);
    s.coords.append({ellipse.ratio, ellipse.startParam, ellipse.endParam});
    storePoint(s, ellipse.extrusion);
    return at;
  }

  static cad::Point3 centre(const DrawingStore& s, const EntityRecord& r) {
    return s.point(r.data);
  }
  static cad::Point3 majorAxis(const DrawingStore& s, const EntityRecord& r) {
    return s.point(r.data + kMajorAxis);
  }
  static double ratio(const DrawingStore& s, const EntityRecord& r) {
    return s.coords[r.data + kRatio];
  }
  static double startParam(const DrawingStore& s, const EntityRecord& r) {
    return s.coords[r.data + kStart];
  }
  static double endParam(const DrawingStore& s, const EntityRecord& r) {
    return s.coords[r.data + kEnd];
  }
  static cad::Point3 extrusion(const DrawingStore& s, const EntityRecord& r) {
    return s.point(r.data + kExtrusion);
  }
};

// POLYLINE (2D, 3D, polygon mesh, polyface mesh) and LWPOLYLINE: a PolyRecord. A 2D polyline and
// an LWPOLYLINE keep their extrusion and elevation at `extra`. POLYLINE vertices are entries (a
// vertex position's offset in coords, or a face record's index into faceRefs with
// kFaceRecordBit); an LWPOLYLINE's vertices are x, y, bulge triples in coords from `firstEntry`.
struct StoredPoly {
  // Extrusion and elevation.
  static constexpr uint32_t kExtraCoords = 4;

  static const PolyRecord& of(const DrawingStore& s, const EntityRecord& r) {
    return s.polys[r.data];
  }
  // Stores the extrusion and elevation; returns their offset (for `extra`).
  static uint32_t storeExtra(DrawingStore& s, const cad::Point3& extrusion, double elevation) {
    const uint32_t at = storePoint(s, extrusion);
    s.coords.push_back(elevation);
    return at;
  }
  static cad::Point3 extrusion(const DrawingStore& s, const PolyRecord& p) {
    return s.point(p.extra);
  }
  static double elevation(const DrawingStore& s, const PolyRecord& p) {
    return s.coords[p.extra + 3];
  }

  // POLYLINE entries, 0-based.
  static uint32_t entry(const DrawingStore& s, const PolyRecord& p, uint32_t index) {
    return s.entries[p.firstEntry + index];
  }
  static bool isFaceRecord(uint32_t entry) { return (entry & kFaceRecordBit) != 0; }
  static cad::Point3 position(const DrawingStore& s, uint32_t entry) { return s.point(entry); }
  // Vertex number `k` (0..3) of a face record entry, negative for an invisible edge.
  static int16_t faceRef(const DrawingStore& s, uint32_t entry, int k) {
    return s.faceRefs[size_t(entry & ~kFaceRecordBit) * 4 + static_cast<size_t>(k)];
  }
  // An entry of a drawing part appended to another drawing whose coordinates and face records
  // already end at `coordBase` and `faceRecordBase`.
  static uint32_t movedEntry(uint32_t entry, uint32_t coordBase, uint32_t faceRecordBase) {
    return isFaceRecord(entry) ? ((entry & ~kFaceRecordBit) + faceRecordBase) | kFaceRecordBit
                               : entry + coordBase;
  }
  // The value of a new face record entry: the index of the four references about to be stored.
  static uint32_t storeFaceRefs(DrawingStore& s, const int (&refs)[4]) {
    const auto index = static_cast<uint32_t>(s.faceRefs.size() / 4);
    for (int r : refs) s.faceRefs.push_back(static_cast<int16_t>(r));
    return index | kFaceRecordBit;
  }

  // LWPOLYLINE vertex `index`: x, y and bulge.
  static cad::Point3 xyBulge(const DrawingStore& s, const PolyRecord& p, uint32_t index) {
    return s.point(p.firstEntry + 3 * index);
  }
};

// TEXT and MTEXT: a TextRecord (its placement as read, and its characters).
struct StoredText {
  static const TextRecord& of(const DrawingStore& s, const EntityRecord& r) {
    return s.texts[r.data];
  }
};

// MESH: its vertices from `firstCoord`, three coordinates each.
struct StoredSubDMesh {
  static const SubDMeshRecord& of(const DrawingStore& s, const EntityRecord& r) {
    return s.subDMeshes[r.data];
  }
  static cad::Point3 vertex(const DrawingStore& s, const SubDMeshRecord& m, uint32_t index) {
    return s.point(m.firstCoord + 3 * index);
  }
};

}  // namespace cadrt
