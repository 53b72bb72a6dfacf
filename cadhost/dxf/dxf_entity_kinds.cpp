// One place per entity kind: its record types, the groups that fill its record, and the checks
// that need the whole record. The host's limits are checked here and nowhere else.
#include "cadhost/dxf/dxf_entity_kinds.h"

#include "cadhost/dxf/dxf_values.h"

#include <string>

namespace cad::dxf {
namespace {

// Turns the groups of one record into a typed entity by table: a kind's start step makes the
// record, its rules put values into members or into the scratch, and its finish step settles what
// depends on several groups. POLYLINE and INSERT can stay open after that: their VERTEX or ATTRIB
// records report to the scratch of the entity before them, and a last step completes it. MESH
// sends each group through a positional function first. A failed check drops the entity, while a
// note keeps it and adds a warning.
constexpr int64_t kMax16 = 32767;

// Rules reach members by their offset from the address returned here, so it must be that of the
// new record itself. The emplace also discards the entity before, so none of its values show
// through where this record leaves a group out.
template <class R>
void* startRecord(EntityData& entity, std::string_view) {
  return &entity.emplace<R>();
}

// --- 3DFACE, SOLID, TRACE ------------------------------------------------------------------------

void finishFace(EntityData& entity, RecordScratch& s) {
  Face& f = std::get<Face>(entity);
  // A face given with three corners repeats the third as its fourth. One of 13, 23 or 33 is enough
  // to count as a fourth corner.
  if (!s.has(13) && !s.has(23) && !s.has(33)) f.corners[3] = f.corners[2];
}

void* startSolid(EntityData& entity, std::string_view type) {
  Solid& solid = entity.emplace<Solid>();
  // SOLID and TRACE share one row of the table and one record type; this flag keeps them apart.
  solid.isTrace = type == "TRACE";
  return &solid;
}

// Absence is judged by the seen bits, not by a zero value, since a z of 0 written in the file must
// win over the elevation.
void finishSolid(EntityData& entity, RecordScratch& s) {
  Solid& solid = std::get<Solid>(entity);
  // R12 files may give 2D corners and the elevation in 38.
  for (int i = 0; i < 4; ++i)
    if (!s.has(30 + i)) solid.corners[i].z = solid.elevation;
  // Runs after the elevation loop, so the copy brings the settled z along: with 38 = 5, no 30 to
  // 33 and no fourth corner, corners[2].z becomes 5 and corners[3] repeats it.
  if (!s.has(13) && !s.has(23) && !s.has(33)) solid.corners[3] = solid.corners[2];
}

// --- POLYLINE, VERTEX, SEQEND --------------------------------------------------------------------

// Scratch slots: POLYLINE 71/72 in wide[0..1], VERTEX 71..74 in wide[0..3].
void finishPolylineHeader(EntityData& entity, RecordScratch&) {
  Polyline& p = std::get<Polyline>(entity);
  // Several of these bits may be set, so the order of the tests decides: flags 24 (16 + 8) give a
  // polygon mesh, 65 (64 + 1) a polyface mesh, 1 a 2D polyline. finishPolyline branches on the
  // result.
  p.kind = (p.flags & 64)   ? PolylineKind::PolyFaceMesh
           : (p.flags & 16) ? PolylineKind::PolygonMesh
           : (p.flags & 8)  ? PolylineKind::Polyline3d
                            : PolylineKind::Polyline2d;
}

// The pointer holds only until the next emplace_back, which may move the elements, so one VERTEX
// must be filled before the next starts.
void* startVertex(RecordScratch& parent) { return &parent.vertices.emplace_back(); }

void finishVertex(RecordScratch& parent, RecordScratch& child) {
  // startVertex appended this element, so back() is the vertex whose groups were just read.
  PolylineVertex& v = parent.vertices.back();
  v.handle = child.handle;
  v.where = {child.recordPos, child.binary};
  for (int i = 0; i < 4; ++i) {
    // These are the VERTEX's own slots; the POLYLINE's 71/72 stay untouched in the parent's
    // scratch for finishPolyline. A slot that no group filled since the reset is 0.
    const int64_t r = child.wide[i];
    // The host keeps face-record references as 16-bit values; -32768 is one of them.
    if (r < -kMax16 - 1 || r > kMax16)
      child.fail(child.widePos[i],
                 "face record reference " + std::to_string(r) + " does not fit a 16-bit index");
    v.refs[i] = static_cast<int>(r);
  }
}

// A face that refers to a vertex the mesh does not have is dropped by those who convert the mesh,
// so the drawing says so once, at the first such face: "POLYLINE #2A: face 2 refers to vertex 99
// of 7", with how many more there are.
void noteMissingVertices(RecordScratch& s, const std::string& what, int64_t vertices) {
  int64_t face = 0, bad = 0;
  std::string first;
  uint64_t firstPos = 0;
  for (const PolylineVertex& v : s.vertices) {
    // A face record has 128 without 64. finishPolyline counts by the same test, so the face
    // numbers in the message run over the same records as its faceRecords.
    if ((v.flags & 64) || !(v.flags & 128)) continue;
    ++face;
    for (int r : v.refs) {
      // The sign is no part of the index, and 0 passes as naming no vertex: of the references 1,
      // -7, 99, 0 in a mesh of 7 vertices, only 99 is missing.
      const int64_t index = r < 0 ? -int64_t(r) : int64_t(r);
      if (index <= vertices) continue;
      if (bad++ == 0) {
        first = what + ": face " + std::to_string(face) + " refers to vertex " +
                std::to_string(index) + " of " + std::to_string(vertices);
        firstPos = v.where.value;
      }
      // One missing vertex is enough: bad counts faces, not references, as the wording of the
      // message needs.
      break;
    }
  }
  // The first face is already in the text, so 3 bad faces add "and 2 more".
  if (bad > 1)
    first += " (and " + std::to_string(bad - 1) + " more faces refer to missing vertices)";
  if (bad > 0) s.note(firstPos, first);
}

// Counts the records (71/72 are informative: writers put anything there), checks what the host can
// hold and says where the header disagrees.
void finishPolyline(EntityData& entity, RecordScratch& s) {
  Polyline& p = std::get<Polyline>(entity);
  const std::string what = recordLabel("POLYLINE", s.handle);
  const int64_t m = s.wide[0], n = s.wide[1];
  p.vertices = s.vertices;
  if (p.kind == PolylineKind::PolyFaceMesh) {
    int64_t coordVertices = 0, faceRecords = 0;
    bool warnedOrder = false;
    for (const PolylineVertex& v : s.vertices) {
      // 64 is tested first, so a record with both bits is a vertex. One with neither bit is
      // counted as neither.
      if (v.flags & 64) {
        if (faceRecords > 0 && !warnedOrder) {
          s.note(v.where.value, what + ": vertex after the face records");
          warnedOrder = true;
        }
        ++coordVertices;
      } else if (v.flags & 128) {
        ++faceRecords;
      }
    }
    if (m != coordVertices)
      s.note(s.recordPos, what + ": 71 says " + std::to_string(m) + " vertices, " +
                              std::to_string(coordVertices) + " found");
    if (n != faceRecords)
      s.note(s.recordPos, what + ": 72 says " + std::to_string(n) + " faces, " +
                              std::to_string(faceRecords) + " found");
    // Needs the final count: vertices may still follow a face record, so references cannot be
    // judged inside the loop above.
    noteMissingVertices(s, what, coordVertices);
    // The limit applies to the records found, not to what 71 says: 32767 vertices pass, 32768 drop
    // the entity.
    if (coordVertices > kMax16)
      s.fail(s.recordPos, "polyface mesh has " + std::to_string(coordVertices) +
                              " vertices, more than a 16-bit count holds");
    if (faceRecords > kMax16)
      s.fail(s.recordPos, "polyface mesh has " + std::to_string(faceRecords) +
                              " face records, more than a 16-bit count holds");
    // The counted numbers are stored, so a header that says 8 with 6 vertices found gives a note
    // and numVertices 6.
    p.numVertices = static_cast<int>(coordVertices);
    p.numFaces = static_cast<int>(faceRecords);
  } else if (p.kind == PolylineKind::PolygonMesh) {
    if (m * n != static_cast<int64_t>(s.vertices.size()))
      s.note(s.recordPos, what + ": 71 x 72 says " + std::to_string(m) + " x " + std::to_string(n) +
                              " vertices, " + std::to_string(s.vertices.size()) + " found");
    if (m < -kMax16 - 1 || m > kMax16 || n < -kMax16 - 1 || n > kMax16)
      s.fail(s.recordPos, "mesh size " + std::to_string(m) + " x " + std::to_string(n) +
                              " does not fit a 16-bit count");
    // The header's sizes are kept even when the vertex total disagrees, so whoever uses them must
    // not take their product for the number of vertices.
    p.m = static_cast<int>(m);
    p.n = static_cast<int>(n);
  }
}

// Position and flags go straight into the element that startVertex appended; 71 to 74 wait in the
// wide slots until finishVertex has checked their range.
const ChildGrammar kVertex{
    "VERTEX",
    {handle(), point(10, &PolylineVertex::position), int16(70, &PolylineVertex::flags), wide(71, 0),
     wide(72, 1), wide(73, 2), wide(74, 3)},
    startVertex,
    finishVertex,
    false,
};

// --- LWPOLYLINE ----------------------------------------------------------------------------------

void finishLwPolyline(EntityData& entity, RecordScratch& s) {
  LwPolyline& p = std::get<LwPolyline>(entity);
  // The z of each point is the bulge: the rule vertexList(10, 20, 42) puts group 42 there.
  p.xyBulge = s.points;
  // Without the has test, a record that lacks 90 would be noted as saying 0 vertices. The points
  // found are kept either way.
  if (s.has(90) && s.wide[0] != static_cast<int64_t>(s.points.size()))
    s.note(s.recordPos, recordLabel("LWPOLYLINE", s.handle) + ": 90 says " +
                            std::to_string(s.wide[0]) + " vertices, " +
                            std::to_string(s.points.size()) + " found");
}

// --- INSERT, MINSERT -----------------------------------------------------------------------------

void finishInsert(EntityData& entity, RecordScratch& s) {
  std::get<Insert>(entity).blockName = s.decode(0);
}

// Tells from group 66 whether ATTRIB records are to be counted for this INSERT.
bool insertHasAttributes(const EntityData& entity) {
  return std::get<Insert>(entity).attributesFollow;
}

// Attributes of the INSERT before them: counted (state[0]), not kept.
void countAttribute(RecordScratch& parent, RecordScratch&) { ++parent.state[0]; }

// reset clears state[0] and INSERT has no positional step that uses it, so it is free to be the
// counter: three ATTRIB records give attributeCount 3.
void finishInsertWithAttributes(EntityData& entity, RecordScratch& s) {
  std::get<Insert>(entity).attributeCount = static_cast<int>(s.state[0]);
}

const ChildGrammar kAttrib{"ATTRIB", {}, nullptr, countAttribute, true};

// --- TEXT, MTEXT ---------------------------------------------------------------------------------

void* startText(EntityData& entity, std::string_view type) {
  Text& t = entity.emplace<Text>();
  // finishText goes by this flag to choose the text slots and whether the alignment point needs a
  // default.
  t.isMText = type == "MTEXT";
  return &t;
}

void finishText(EntityData& entity, RecordScratch& s) {
  Text& t = std::get<Text>(entity);
  if (t.isMText) {
    // Group 3 appends to slot 1 and group 1 sets slot 0, so "AB", "CD" and a last "E" join as
    // "ABCDE" even if group 1 came first. Decoding waits for the joined bytes, so a character
    // split between two pieces is read whole.
    s.text[1] += s.text[0];  // 3 carries the leading 250-byte pieces, 1 the last one
    t.text = s.decode(1);
  } else {
    t.text = s.decode(0);
    // Aligned text without its second point is aligned to its first.
    if (!s.has(11) && !s.has(21) && !s.has(31)) t.alignment = t.at;
  }
}

// --- MESH ----------------------------------------------------------------------------------------

// Codes 90..92 repeat with different meanings, so MESH is read by position: state[0] is the part
// of the record, state[1] the vertex count of 92, state[2] the face list size of 93, state[3] 1
// once a subclass marker was seen.
enum MeshPart : int64_t { kBefore, kHeader, kVertices, kFaces, kDone };

// Handle, layer, colour, space: read wherever they stand. Past the header, 90..92 mean other things
// (overrides), so no other rule of the kind applies there.
bool isCommonGroup(int code) { return code == 5 || code == 8 || code == 62 || code == 67; }

// Returns true for a group it used or dropped, and false to leave it to the kind's rules. The part
// only moves forward, from kBefore to kDone.
bool readMeshGroup(EntityData&, RecordScratch& s, const Group& g) {
  const int code = g.code;
  int64_t& part = s.state[0];
  switch (part) {
    case kBefore:
      if (code == 100) {
        // Every subclass marker is taken here, but this one alone opens the header.
        if (trimmed(g.text) == "AcDbSubDMesh") part = kHeader;
        s.state[3] = 1;
        return true;
      }
      // A record without subclass markers opens its header at 71. Once a marker was seen, 71 has
      // no such meaning.
      if (code == 71 && s.state[3] == 0) {
        part = kHeader;
        return true;
      }
      return false;
    case kHeader:
      // Whatever is not 92 goes to the rules, which is how 91 reaches subdivisionLevel. After 92,
      // a 91 no longer gets there.
      if (code != 92) return false;
      s.state[1] = int32Value(g);
      if (s.state[1] < 0) s.fail(g.valuePos, "negative vertex count " + std::to_string(s.state[1]));
      part = kVertices;
      return true;
    case kVertices:
      if (code == 10) {
        // Checked before the push: with 92 = 8, the ninth group 10 fails.
        if (static_cast<int64_t>(s.points.size()) == s.state[1])
          s.fail(g.codePos,
                 "more vertices than the " + std::to_string(s.state[1]) + " that group 92 says");
        s.points.push_back({realValue(g), 0, 0});
        return true;
      }
      if (code == 20 || code == 30) {
        // back() must not be called on an empty vector, so a Y or Z needs an X before it.
        if (s.points.empty())
          s.fail(g.codePos,
                 "group " + std::to_string(code) + " before the first vertex (group 10)");
        (code == 20 ? s.points.back().y : s.points.back().z) = realValue(g);
        return true;
      }
      if (code == 93) {
        // Too many vertices already failed at group 10, so this catches too few.
        if (static_cast<int64_t>(s.points.size()) != s.state[1])
          s.fail(g.codePos, "group 92 says " + std::to_string(s.state[1]) + " vertices, " +
                                std::to_string(s.points.size()) + " found");
        s.state[2] = int32Value(g);
        if (s.state[2] < 0)
          s.fail(g.valuePos, "negative face list size " + std::to_string(s.state[2]));
        // kFaces ends only when a push reaches the size, which can never happen for 0, so an empty
        // list skips that part.
        part = s.state[2] == 0 ? kDone : kFaces;
        return true;
      }
      return !isCommonGroup(code);
    case kFaces:
      if (code == 90) {
        s.ints.push_back(int32Value(g));
        // With 93 = 5, the fifth 90 ends the list; a later 90 belongs to the overrides and is
        // dropped below.
        if (static_cast<int64_t>(s.ints.size()) == s.state[2]) part = kDone;
        return true;
      }
      if (isCommonGroup(code)) return false;
      // fail throws, so control never runs on into the default case.
      s.fail(g.codePos, "group 93 says " + std::to_string(s.state[2]) + " face list values, " +
                            std::to_string(s.ints.size()) + " found before group " +
                            std::to_string(code));
    default:
      return !isCommonGroup(code);  // edges, creases and overrides are not kept
  }
}

// The record may end in any part, so the counts are checked once more. Ending after the last
// vertex without a 93 is accepted, with an empty face list.
void finishMesh(EntityData& entity, RecordScratch& s) {
  if (s.state[0] == kVertices && static_cast<int64_t>(s.points.size()) != s.state[1])
    s.fail(s.recordPos, "group 92 says " + std::to_string(s.state[1]) + " vertices, " +
                            std::to_string(s.points.size()) + " found");
  if (s.state[0] == kFaces)
    s.fail(s.recordPos, "group 93 says " + std::to_string(s.state[2]) + " face list values, " +
                            std::to_string(s.ints.size()) + " found");
  SubDMesh& mesh = std::get<SubDMesh>(entity);
  mesh.vertices = s.points;
  mesh.faceList = s.ints;
}

// --- the table -----------------------------------------------------------------------------------

// Built when the program starts, so that reading a drawing allocates nothing for it.
// The commonest kind of large drawings first: the lookup goes down this list.
const std::vector<KindGrammar> kKinds = [] {
  std::vector<KindGrammar> k;
  k.push_back({{"3DFACE"},
               {entityCommon(), point(10, &Face::corners, 0), point(11, &Face::corners, 1),
                point(12, &Face::corners, 2), point(13, &Face::corners, 3),
                int16(70, &Face::invisibleEdges)},
               startRecord<Face>,
               finishFace});
  k.push_back(
      {{"SOLID", "TRACE"},
       {entityCommon(), point(10, &Solid::corners, 0), point(11, &Solid::corners, 1),
        point(12, &Solid::corners, 2), point(13, &Solid::corners, 3), real(38, &Solid::elevation),
        real(39, &Solid::thickness), point(210, &Solid::extrusion)},
       startSolid,
       finishSolid});
  // The nullptrs hold places: there is no positional step, and a null childrenFollow means that
  // VERTEX records always belong to it.
  k.push_back({{"POLYLINE"},
               {entityCommon(), int16(70, &Polyline::flags), wide(71, 0), wide(72, 1),
                real(30, &Polyline::elevation), point(210, &Polyline::extrusion)},
               startRecord<Polyline>,
               finishPolylineHeader,
               nullptr,
               &kVertex,
               nullptr,
               finishPolyline});
  // No finish step is needed: each member depends on one group alone, and a group left out keeps
  // the default.
  k.push_back({{"LINE"},
               {entityCommon(), point(10, &Line::start), point(11, &Line::end)},
               startRecord<Line>});
  k.push_back({{"POINT"}, {entityCommon(), point(10, &Point::at)}, startRecord<Point>});
  k.push_back({{"CIRCLE"},
               {entityCommon(), point(10, &Circle::centre), real(40, &Circle::radius),
                point(210, &Circle::extrusion)},
               startRecord<Circle>});
  k.push_back({{"ARC"},
               {entityCommon(), point(10, &Arc::centre), real(40, &Arc::radius),
                real(50, &Arc::startDeg), real(51, &Arc::endDeg), point(210, &Arc::extrusion)},
               startRecord<Arc>});
  k.push_back({{"ELLIPSE"},
               {entityCommon(), point(10, &Ellipse::centre), point(11, &Ellipse::majorAxis),
                real(40, &Ellipse::ratio), real(41, &Ellipse::startParam),
                real(42, &Ellipse::endParam), point(210, &Ellipse::extrusion)},
               startRecord<Ellipse>});
  k.push_back({{"LWPOLYLINE"},
               {entityCommon(), int16(70, &LwPolyline::flags), real(38, &LwPolyline::elevation),
                point(210, &LwPolyline::extrusion), wide(90, 0), vertexList(10, 20, 42)},
               startRecord<LwPolyline>,
               finishLwPolyline});
  // point() steps the code by 10, but the scales stand at 41, 42 and 43, so each axis has its own
  // rule.
  k.push_back({{"INSERT", "MINSERT"},
               {entityCommon(), text(2, 0), point(10, &Insert::insertion),
                coordinate(41, &Insert::scale, 0), coordinate(42, &Insert::scale, 1),
                coordinate(43, &Insert::scale, 2), real(50, &Insert::rotationDeg),
                int16(70, &Insert::columns), int16(71, &Insert::rows),
                real(44, &Insert::columnSpacing), real(45, &Insert::rowSpacing),
                point(210, &Insert::extrusion), flag(66, &Insert::attributesFollow)},
               startRecord<Insert>,
               finishInsert,
               nullptr,
               &kAttrib,
               insertHasAttributes,
               finishInsertWithAttributes});
  k.push_back(
      {{"TEXT"},
       {entityCommon(), point(10, &Text::at), point(11, &Text::alignment), real(40, &Text::height),
        real(41, &Text::widthFactor), real(50, &Text::rotationDeg), real(51, &Text::obliqueDeg),
        int16(71, &Text::generation), int16(72, &Text::horizontal), int16(73, &Text::vertical),
        point(210, &Text::extrusion), text(1, 0)},
       startText,
       finishText});
  // Shares its record with TEXT but not its row, since a code can have only one rule: 11 is the
  // alignment point there and the direction here, 41 the width factor there and the width here.
  k.push_back(
      {{"MTEXT"},
       {entityCommon(), point(10, &Text::at), point(11, &Text::direction), real(40, &Text::height),
        real(41, &Text::width), real(44, &Text::lineSpacing), real(50, &Text::rotationDeg),
        int16(71, &Text::attachment), point(210, &Text::extrusion), text(1, 0), appendText(3, 1)},
       startText,
       finishText});
  k.push_back({{"MESH"},
               {entityCommon(), int32(91, &SubDMesh::subdivisionLevel)},
               startRecord<SubDMesh>,
               finishMesh,
               readMeshGroup});
  // Last: every other type.
  k.push_back({{}, {entityCommon()}, startRecord<OtherEntity>});
  return k;
}();

}  // namespace

const KindGrammar& grammarOf(std::string_view type) {
  const std::vector<KindGrammar>& table = kKinds;
  for (const KindGrammar& k : table)
    for (std::string_view t : k.types)
      if (t == type) return k;
  // The row for other types must stay last, as it is found by position here and in isOtherKind.
  // Its type list is empty, so the loop never matches it.
  return table.back();
}

// Compares addresses, so it needs the reference that grammarOf returned; a copy of the row would
// not match.
bool isOtherKind(const KindGrammar& kind) { return &kind == &kKinds.back(); }

const ChildGrammar* childGrammarOf(std::string_view type) {
  return type == kVertex.type ? &kVertex : type == kAttrib.type ? &kAttrib : nullptr;
}

}  // namespace cad::dxf
