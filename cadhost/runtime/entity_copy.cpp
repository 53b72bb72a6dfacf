// The parts of exploded entities: block entities placed in the world, mesh faces as 3D faces.
// Source data is copied out of the storage before each append, since appending may move it.
#include "cadhost/runtime/entity_copy.h"

#include "cadhost/dxf/dxf_values.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/stored_entities.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace cadrt {
namespace {

// Degrees in one radian: multiply to get degrees, divide to get radians, so pi / 2 * kDegrees is
// 90.
constexpr double kDegrees = 180 / std::numbers::pi;

// The plane of an OCS entity after m: its new extrusion keeps the turning sense of the entity's
// X and Y axes (a mirrored circle gets the opposite normal, as CAD programs store it).
Vec3 placedNormal(const Affine& ocsToPlaced, const Vec3& fallback) {
  // For a mirror in X the columns are (-1, 0, 0) and (0, 1, 0), and their cross product gives (0,
  // 0, -1).
  return normalised(cross(ocsToPlaced.col[0], ocsToPlaced.col[1]), normalised(fallback));
}

}  // namespace

// Each call uses up a handle and counts one created entity, so call it once per entity appended.
// The colours come from m_look, which copy and the explode methods set first. The DXF type is held
// as a view and must outlive the append.
cad::EntityCommon EntityCopier::common(std::string_view dxfType, uint16_t layer) {
  cad::EntityCommon c;
  c.dxfType = dxfType;
  c.handle = m_nextHandle++;
  c.layer = m_db.store().layerNames[layer];  // layers are never added here, so the view stays
  c.colour = m_look.colour;
  c.trueColour = m_look.trueColour;
  ++m_created;
  return c;
}

// Takes corners already in their final place; nothing is transformed here. Bit k of invisibleEdges
// hides the edge that starts at corner k, and a triangle passes its third corner twice.
void EntityCopier::addFace(uint16_t layer, const cad::Point3& a, const cad::Point3& b,
                           const cad::Point3& c, const cad::Point3& d, int invisibleEdges) {
  m_db.addEntity(common("3DFACE", layer), cad::Face{{a, b, c, d}, invisibleEdges});
}

// Appends the curve centre + u cos t + v sin t, with t from start to end in radians. The two
// vectors are the placed axes with the radius worked in, so an uneven scale may leave them unequal
// or no longer perpendicular; that decides between a circle or arc and an ellipse.
void EntityCopier::addConic(uint16_t layer, bool keepEllipse, bool fullCurve,
                            const cad::Point3& centre, const Vec3& u, const Vec3& v, double start,
                            double end) {
  // Only the first two columns count for the normal; the third is a filler.
  const Vec3 n = placedNormal(Affine{{u, v, {0, 0, 1}}, {}}, {0, 0, 1});
  const double uu = dot(u, u), vv = dot(v, v), uv = dot(u, v);
  // Relative to the squared axis lengths, so the test for a circle gives the same answer at any
  // drawing scale.
  const double tolerance = 1e-12 * (uu + vv);
  if (!keepEllipse && std::abs(uu - vv) <= tolerance && std::abs(uv) <= tolerance) {
    // Still a circle: its angles turn by the angle of u in the new OCS.
    const Affine frame = ocsFrame(n);
    // If u lands on the Y axis of the new OCS, the turn is pi / 2 and an arc from 0 to 90 degrees
    // becomes one from 90 to 180. Adding is enough even for a mirrored arc, since n keeps the
    // turning sense.
    const double turn = std::atan2(dot(u, frame.col[1]), dot(u, frame.col[0]));
    // A circle's or arc's centre is stored in its OCS, whereas the ellipse below takes its centre
    // and major axis in world coordinates.
    const cad::Point3 at = worldToOcs(centre, n);
    if (fullCurve)
      m_db.addEntity(common("CIRCLE", layer), cad::Circle{at, std::sqrt(uu), n});
    else
      m_db.addEntity(common("ARC", layer), cad::Arc{at, std::sqrt(uu), (start + turn) * kDegrees,
                                                    (end + turn) * kDegrees, n});
    return;
  }
  // The principal axes of the image: t0 makes the two axes perpendicular.
  double t0 = 0.5 * std::atan2(2 * uv, uu - vv);
  // For u = (1, 0, 0) and v = (1, 1, 0), t0 is about 58.3 degrees and the axes come out about
  // 1.618 and 0.618 long, a ratio of 0.382.
  Vec3 major = add(scaled(u, std::cos(t0)), scaled(v, std::sin(t0)));
  Vec3 minor = add(scaled(u, -std::sin(t0)), scaled(v, std::cos(t0)));
  // Keeps the ratio at 1 or below. Going a quarter turn further makes the old minor axis the major
  // one and the old major axis, negated, the minor one, so t0 still matches the axes.
  if (length(minor) > length(major)) {
    t0 += std::numbers::pi / 2;
    const Vec3 oldMajor = major;
    major = minor;
    minor = scaled(oldMajor, -1);
  }
  const double majorLength = length(major);
  // A curve shrunk to a point has no major length to divide by and gets ratio 1.
  const double ratio = majorLength > 0 ? length(minor) / majorLength : 1;
  // Parameters are counted from the new major axis, hence the subtraction of t0 below; starting a
  // full curve at t0 makes it run from 0 to 2 pi.
  if (fullCurve) start = t0, end = t0 + 2 * std::numbers::pi;
  m_db.addEntity(common("ELLIPSE", layer),
                 cad::Ellipse{centre, major, ratio, start - t0, end - t0, n});
}

EntityCopier::Look EntityCopier::lookOf(uint32_t entity) const {
  const DrawingStore& s = m_db.store();
  return {s.colourOf(entity), s.trueColourOf(entity)};
}

// Appends one block entity as m places it. The reference's layer and look serve only for what the
// entity leaves open; nested references are copied as references, not opened up.
void EntityCopier::copy(uint32_t entity, const Affine& m, uint16_t referenceLayer,
                        Look referenceLook) {
  const DrawingStore& s = m_db.store();
  // A copy, not a reference: the append below may move the records.
  const EntityRecord r = s.records[entity];
  // An entity on layer index 0 takes the layer of the reference; others keep their own.
  const uint16_t layer = r.layer == 0 ? referenceLayer : r.layer;
  const Look own = lookOf(entity);
  // Colour 0 is by block and takes the reference's look, unless the entity has a true colour of
  // its own. Colour 256 stays by layer and so follows the layer chosen above.
  m_look = own.colour == 0 && own.trueColour < 0 ? referenceLook : own;
  switch (r.kind) {
    case Kind::Face:
      return addFace(layer, m.apply(StoredFace::corner(s, r, 0)),
                     m.apply(StoredFace::corner(s, r, 1)), m.apply(StoredFace::corner(s, r, 2)),
                     m.apply(StoredFace::corner(s, r, 3)), StoredFace::invisibleEdges(r));
    case Kind::Solid:
    case Kind::Trace:
      return copySolid(r, m, layer);
    case Kind::PolyFaceMesh:
    case Kind::PolygonMesh:
    case Kind::Polyline2d:
    case Kind::Polyline3d:
      return copyPolyline(r, m, layer);
    case Kind::LwPolyline:
      return copyLwPolyline(r, m, layer);
    case Kind::Line:
      return m_db.addEntity(common("LINE", layer), cad::Line{m.apply(StoredLine::start(s, r)),
                                                             m.apply(StoredLine::end(s, r))});
    case Kind::Point:
      return m_db.addEntity(common("POINT", layer),
                            cad::Point{m.apply(StoredPointEntity::at(s, r))});
    case Kind::Circle:
    case Kind::Arc: {
      // The stored centre and angles are in the OCS, so its frame is applied first and m after it.
      const Affine placed = compose(m, ocsFrame(StoredCircle::extrusion(s, r)));
      const double radius = StoredCircle::radius(s, r);
      const bool full = r.kind == Kind::Circle;
      return addConic(layer, false, full, placed.apply(StoredCircle::centre(s, r)),
                      scaled(placed.col[0], radius), scaled(placed.col[1], radius),
                      full ? 0 : StoredCircle::startDeg(s, r) / kDegrees,
                      full ? 0 : StoredCircle::endDeg(s, r) / kDegrees);
    }
    case Kind::Ellipse: {
      const cad::Point3 major = StoredEllipse::majorAxis(s, r);
      // The minor axis is not stored. With extrusion (0, 0, 1), major axis (2, 0, 0) and ratio 0.5
      // it is (0, 1, 0).
      const Vec3 minor = scaled(cross(normalised(StoredEllipse::extrusion(s, r)), major),
                                StoredEllipse::ratio(s, r));
      // An ellipse remains an ELLIPSE even if m makes it round, and its axes are moved as vectors,
      // without the translation.
      return addConic(layer, true, false, m.apply(StoredEllipse::centre(s, r)),
                      m.applyToVector(major), m.applyToVector(minor),
                      StoredEllipse::startParam(s, r), StoredEllipse::endParam(s, r));
    }
    case Kind::Insert:
    case Kind::MInsert:
      return copyInsert(r, m, layer);
    case Kind::Text:
    case Kind::MText:
      return copyText(r, m, layer);
    case Kind::SubDMesh: {
      // The mesh stays a mesh: vertices move, while the face list and level carry over because
      // vertex order is unchanged.
      const SubDMeshRecord mesh = StoredSubDMesh::of(s, r);
      m_points.clear();
      for (uint32_t i = 0; i < mesh.vertexCount; ++i)
        m_points.push_back(m.apply(StoredSubDMesh::vertex(s, mesh, i)));
      return m_db.addEntity(common("MESH", layer),
                            cad::SubDMesh{m_points, mesh.faceList, mesh.subdivisionLevel});
    }
    case Kind::Other: {
      // common keeps only a view of the type, so it points at this copy and not into the storage.
      // No geometry is held for such an entity, so m has no effect on it.
      const std::string type = s.otherTypes[r.data];
      return m_db.addEntity(common(type, layer), cad::OtherEntity{});
    }
  }
}

void EntityCopier::copySolid(const EntityRecord& r, const Affine& m, uint16_t layer) {
  const DrawingStore& s = m_db.store();
  const Vec3 extrusion = StoredSolid::extrusion(s, r);
  const Affine placed = compose(m, ocsFrame(extrusion));
  const Vec3 n = placedNormal(placed, m.applyToVector(extrusion));
  // The corners stay where the placement puts them in the world; only their OCS changes.
  cad::Solid solid;
  // Each corner goes from the old OCS to the world and then into the OCS of n.
  for (int i = 0; i < 4; ++i)
    solid.corners[i] = worldToOcs(placed.apply(StoredSolid::corner(s, r, i)), n);
  solid.extrusion = n;
  // Scaled by how far m stretches the extrusion along n, with the sign following a flipped normal:
  // under a mirror in X, thickness 5 becomes -5 along (0, 0, -1), which still rises to the same
  // side.
  solid.thickness = StoredSolid::thickness(s, r) * dot(placed.col[2], n);
  solid.isTrace = r.kind == Kind::Trace;
  m_db.addEntity(common(solid.isTrace ? "TRACE" : "SOLID", layer), solid);
}

// A text placed by m: its points where m puts them, its height and widths scaled as m stretches
// its up and along directions, its plane and direction turned with it.
void EntityCopier::copyText(const EntityRecord& r, const Affine& m, uint16_t layer) {
  const TextRecord record = StoredText::of(m_db.store(), r);  // appending may move the storage
  cad::Text t = record.data;
  // The stored data has no text, so the view is set anew; it points into record, which lives until
  // the append is done.
  t.text = record.text;
  const Vec3 n = normalised(t.extrusion);
  const Affine frame = ocsFrame(n);
  const double turn = std::isfinite(t.rotationDeg) ? t.rotationDeg / kDegrees : 0;
  Vec3 along = add(scaled(frame.col[0], std::cos(turn)), scaled(frame.col[1], std::sin(turn)));
  const Vec3& d = t.direction;
  // An MTEXT direction, when given, overrides the rotation. Its part along the normal is removed
  // so that it lies in the text plane.
  if (t.isMText && (d.x != 0 || d.y != 0 || d.z != 0))
    along = normalised(add(d, scaled(n, -dot(d, n))), along);
  const Vec3 up = cross(n, along);
  const Vec3 placedAlong = m.applyToVector(along), placedUp = m.applyToVector(up);
  const double stretchAlong = length(placedAlong), stretchUp = length(placedUp);
  const Vec3 placed =
      placedNormal(Affine{{placedAlong, placedUp, {0, 0, 1}}, {}}, m.applyToVector(n));
  const Affine placedFrame = ocsFrame(placed);
  const double placedTurn =
      std::atan2(dot(placedAlong, placedFrame.col[1]), dot(placedAlong, placedFrame.col[0]));
  // A placement that flattens the text leaves its height as it was rather than making it 0.
  if (stretchUp > 0 && std::isfinite(stretchUp)) t.height *= stretchUp;
  // Declared out here because t.text may view it until the entity is appended.
  std::u16string stretched;
  if (t.isMText) {
    t.at = m.apply(t.at);
    if (d.x != 0 || d.y != 0 || d.z != 0) t.direction = normalised(placedAlong, d);
    if (stretchAlong > 0 && std::isfinite(stretchAlong)) t.width *= stretchAlong;
    // An MTEXT has no width factor of its own: a stretch along its lines becomes a width code
    // around its content.
    const double factor = stretchUp > 0 ? stretchAlong / stretchUp : 1;
    // The height has already taken the upward stretch, so only the ratio is left to apply.
    // Stretched 2 along and 1 up, "ABC" becomes "{\W2x;ABC}"; an even scale gives 1 and leaves the
    // content alone.
    if (std::isfinite(factor) && factor > 0 && std::abs(factor - 1) > 1e-9) {
      char number[32];
      const auto end = std::to_chars(number, number + sizeof number, factor).ptr;
      stretched = u"{\\W";
      for (const char* c = number; c != end; ++c) stretched.push_back(char16_t(*c));
      stretched += u"x;";
      stretched += record.text;
      stretched += u"}";
      t.text = stretched;
    }
  } else {
    // TEXT points are in the OCS, unlike the MTEXT point above. Both conversions need the old
    // extrusion, so it is replaced only after them.
    t.at = worldToOcs(m.apply(ocsToWorld(t.at, t.extrusion)), placed);
    t.alignment = worldToOcs(m.apply(ocsToWorld(t.alignment, t.extrusion)), placed);
    // Stretched 3 along and 2 up, the height doubles and the width factor grows by 1.5, which
    // together give 3.
    if (stretchAlong > 0 && stretchUp > 0 && std::isfinite(stretchAlong / stretchUp))
      t.widthFactor *= stretchAlong / stretchUp;
  }
  t.rotationDeg = placedTurn * kDegrees;
  t.extrusion = placed;
  m_db.addEntity(common(t.isMText ? "MTEXT" : "TEXT", layer), t);
}

void EntityCopier::copyPolyline(const EntityRecord& r, const Affine& m, uint16_t layer) {
  const DrawingStore& s = m_db.store();
  const PolyRecord p = StoredPoly::of(s, r);
  cad::Polyline header;
  header.kind = r.kind == Kind::PolyFaceMesh  ? cad::PolylineKind::PolyFaceMesh
                : r.kind == Kind::PolygonMesh ? cad::PolylineKind::PolygonMesh
                : r.kind == Kind::Polyline3d  ? cad::PolylineKind::Polyline3d
                                              : cad::PolylineKind::Polyline2d;
  header.flags = p.flags;
  header.m = p.m;
  header.n = p.n;
  header.numVertices = p.numVertices;
  header.numFaces = p.numFaces;
  Affine placed = m;
  double elevation = 0;
  if (r.kind == Kind::Polyline2d) {
    const Vec3 extrusion = StoredPoly::extrusion(s, p);
    elevation = StoredPoly::elevation(s, p);
    placed = compose(m, ocsFrame(extrusion));
    header.extrusion = placedNormal(placed, m.applyToVector(extrusion));
    // Any point of the plane gives the same z along the new normal, so the one above the OCS
    // origin will do. A mirror in X turns elevation 5 into -5.
    header.elevation = worldToOcs(placed.apply({0, 0, elevation}), header.extrusion).z;
  }
  m_vertices.clear();
  for (uint32_t i = 0; i < p.entryCount; ++i) {
    const uint32_t e = StoredPoly::entry(s, p, i);
    cad::PolylineVertex v;
    // Face records refer to vertices by number, so they need no placing; keeping the entries in
    // order keeps those numbers right.
    if (StoredPoly::isFaceRecord(e)) {
      v.flags = 128;
      for (int k = 0; k < 4; ++k) v.refs[k] = StoredPoly::faceRef(s, e, k);
    } else if (r.kind == Kind::Polyline2d) {
      const cad::Point3 at = StoredPoly::position(s, e);
      v.position = worldToOcs(placed.apply({at.x, at.y, elevation}), header.extrusion);
    } else {
      // Vertex flags (group 70) are not stored and are rebuilt from the kind: 32 for a 3D
      // polyline, 64 for a polygon mesh, 64 + 128 for a polyface vertex.
      v.flags = r.kind == Kind::PolyFaceMesh ? 192 : r.kind == Kind::PolygonMesh ? 64 : 32;
      v.position = m.apply(StoredPoly::position(s, e));
    }
    m_vertices.push_back(v);
  }
  header.vertices = m_vertices;
  m_db.addEntity(common("POLYLINE", layer), header);
}

void EntityCopier::copyLwPolyline(const EntityRecord& r, const Affine& m, uint16_t layer) {
  const DrawingStore& s = m_db.store();
  const PolyRecord p = StoredPoly::of(s, r);
  const Vec3 extrusion = StoredPoly::extrusion(s, p);
  const double elevation = StoredPoly::elevation(s, p);
  const Affine placed = compose(m, ocsFrame(extrusion));
  const Vec3 n = placedNormal(placed, m.applyToVector(extrusion));
  m_points.clear();
  for (uint32_t i = 0; i < p.entryCount; ++i) {
    // x and y are in the OCS; z carries the bulge, not a height.
    const cad::Point3 v = StoredPoly::xyBulge(s, p, i);
    const cad::Point3 at = worldToOcs(placed.apply({v.x, v.y, elevation}), n);
    m_points.push_back({at.x, at.y, v.z});  // the bulge keeps its sign: n keeps the turning
  }
  m_db.addEntity(
      common("LWPOLYLINE", layer),
      cad::LwPolyline{p.flags, worldToOcs(placed.apply({0, 0, elevation}), n).z, m_points, n});
}

void EntityCopier::copyInsert(const EntityRecord& r, const Affine& m, uint16_t layer) {
  DrawingStore& s = m_db.store();
  // Copied whole, since the append adds to the same array; data.blockName then views this copy.
  const InsertRecord ref = s.inserts[r.data];
  cad::Insert data = ref.data;
  data.blockName = ref.blockName;
  m_db.addEntity(common("INSERT", layer), data);
  // Has to follow the append directly: the new reference is taken to be the last record.
  InsertRecord& copied = s.inserts.back();
  // The reference's own data stays unplaced. An earlier placement acts first and m after it: if
  // outer moves by 10 in X and m doubles, the origin ends at 20.
  copied.outer = ref.outer ? compose(m, *ref.outer) : m;
}

// Works in two passes, as faces name vertices by position among the vertex entries alone: first
// the vertex offsets are gathered, then each face record is resolved through them.
void EntityCopier::explodePolyFaceMesh(uint32_t entity, std::vector<std::string>& warnings) {
  DrawingStore& s = m_db.store();
  const EntityRecord r = s.records[entity];
  m_look = lookOf(entity);
  const PolyRecord p = StoredPoly::of(s, r);
  m_offsets.clear();
  for (uint32_t i = 0; i < p.entryCount; ++i) {
    const uint32_t e = StoredPoly::entry(s, p, i);
    if (!StoredPoly::isFaceRecord(e)) m_offsets.push_back(e);
  }
  const auto vertexCount = static_cast<int>(m_offsets.size());
  size_t skipped = 0;
  for (uint32_t i = 0; i < p.entryCount; ++i) {
    const uint32_t e = StoredPoly::entry(s, p, i);
    if (!StoredPoly::isFaceRecord(e)) continue;
    int refs[4];
    for (int k = 0; k < 4; ++k) refs[k] = StoredPoly::faceRef(s, e, k);
    // A fourth reference of 0 marks a triangle, as in (1, 2, 3, 0).
    const int corners = refs[3] == 0 ? 3 : 4;
    bool usable = true;
    // References count from 1 and a negative one hides an edge, so the size is checked without the
    // sign. One bad corner drops the whole face.
    for (int k = 0; k < corners; ++k)
      usable = usable && refs[k] != 0 && std::abs(refs[k]) <= vertexCount;
    if (!usable) {
      ++skipped;
      continue;
    }
    cad::Point3 at[4];
    int invisible = 0;
    for (int k = 0; k < corners; ++k) {
      at[k] = StoredPoly::position(s, m_offsets[size_t(std::abs(refs[k]) - 1)]);
      // With (1, -2, 3, 0) the second vertex is used and bit 1 is set, giving 2; with (1, 2, -3,
      // 0) bits 2 and 3 are set, giving 12.
      if (refs[k] < 0) invisible |= 1 << k;
    }
    if (corners == 3) {
      at[3] = at[2];
      // A 3D face draws a triangle's closing edge from its 4th corner (the 3rd repeated).
      if (refs[2] < 0) invisible |= 1 << 3;
    }
    addFace(r.layer, at[0], at[1], at[2], at[3], invisible);
  }
  if (skipped)
    warnings.push_back("POLYLINE #" + cad::dxf::handleText(s.handleOf(entity)) + ": " +
                       std::to_string(skipped) + (skipped == 1 ? " face record" : " face records") +
                       " with fewer than three usable corners skipped");
}

void EntityCopier::explodePolygonMesh(uint32_t entity) {
  m_look = lookOf(entity);
  DrawingStore& s = m_db.store();
  const EntityRecord r = s.records[entity];
  const PolyRecord p = StoredPoly::of(s, r);
  const int mSize = p.m, nSize = p.n;
  // A closed direction has as many faces as vertices, an open one has one fewer. A 4 by 3 mesh
  // gives 3 * 2 = 6 faces, or 8 when closed in M.
  const int mFaces = mSize < 2 ? 0 : (p.flags & 1) ? mSize : mSize - 1;
  const int nFaces = nSize < 2 ? 0 : (p.flags & 32) ? nSize : nSize - 1;
  // Vertices lie with n running fastest, and the remainders wrap a closed mesh round: in a 4 by 3
  // mesh, at(4, 1) is entry 1 again.
  const auto at = [&](int m, int n) {
    return StoredPoly::position(
        s, StoredPoly::entry(s, p, uint32_t((m % mSize) * nSize + (n % nSize))));
  };
  for (int m = 0; m < mFaces; ++m)
    for (int n = 0; n < nFaces; ++n)
      addFace(r.layer, at(m, n), at(m + 1, n), at(m + 1, n + 1), at(m, n + 1), 0);
}

// The face list is a run of faces, each a corner count followed by that many vertex indices from
// 0. Faces land on the mesh's own layer with its look.
void EntityCopier::explodeSubDMesh(uint32_t entity, std::vector<std::string>& warnings) {
  m_look = lookOf(entity);
  DrawingStore& s = m_db.store();
  const EntityRecord r = s.records[entity];
  const SubDMeshRecord mesh = StoredSubDMesh::of(s, r);
  const std::string label = "MESH #" + cad::dxf::handleText(s.handleOf(entity));
  if (mesh.subdivisionLevel > 0)
    warnings.push_back(label + ": shown smoothed in the drawing (level " +
                       std::to_string(mesh.subdivisionLevel) + "); its base cage was exploded");
  const auto vertex = [&](int32_t index) {
    return StoredSubDMesh::vertex(s, mesh, uint32_t(index));
  };
  size_t skipped = 0;
  const std::vector<int32_t>& list = mesh.faceList;
  size_t i = 0;
  while (i < list.size()) {
    const int32_t n = list[i];
    // A negative count, or one larger than what is left, makes the rest unreadable. Stopping
    // before i moves leaves it at the bad count for the warning below.
    if (n < 0 || uint64_t(n) > list.size() - i - 1) break;
    const int32_t* corner = list.data() + i + 1;
    // Moved on before the corners are checked, so a skipped face does not lose the start of the
    // next one.
    i += 1 + size_t(n);
    bool usable = n >= 3;
    for (int32_t k = 0; usable && k < n; ++k)
      usable = corner[k] >= 0 && uint32_t(corner[k]) < mesh.vertexCount;
    if (!usable) {
      ++skipped;
      continue;
    }
    // For a triangle corner[n - 1] is the third corner again, for four corners it is the fourth.
    if (n <= 4) {
      addFace(r.layer, vertex(corner[0]), vertex(corner[1]), vertex(corner[2]),
              vertex(corner[n - 1]), 0);
      continue;
    }
    // Larger faces become a fan of n - 2 triangles around the first corner: five corners give (0,
    // 1, 2), (0, 2, 3) and (0, 3, 4).
    for (int32_t k = 1; k + 1 < n; ++k)
      addFace(r.layer, vertex(corner[0]), vertex(corner[k]), vertex(corner[k + 1]),
              vertex(corner[k + 1]), 0);
  }
  if (i < list.size())
    warnings.push_back(label + ": face list breaks off at value " + std::to_string(i) +
                       "; the faces after it were not exploded");
  if (skipped)
    warnings.push_back(label + ": " + std::to_string(skipped) +
                       (skipped == 1 ? " face" : " faces") +
                       " with fewer than three usable corners skipped");
}

}  // namespace cadrt
