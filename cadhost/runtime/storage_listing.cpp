// A listing of everything a database stores, for tests that compare two ways of building one.
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/testing.h"
#include "platform/text/utf_convert.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace cadrt::testing {
namespace {

// Doubles by their bits, so that -0 and 0, or two NaNs, never pass for each other.
std::string bits(double v) {
  char buf[24];
  // Sixteen hex digits and the terminator fit the buffer; 1.0 gives 3ff0000000000000.
  std::snprintf(buf, sizeof buf, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
  return buf;
}
std::string point(const cad::Point3& p) { return bits(p.x) + "," + bits(p.y) + "," + bits(p.z); }
std::string utf8(const std::u16string& s) { return ConvertUtf16ToUtf8(s); }
// Smaller integers widen to int64_t, so flags print as numbers, not characters. A 64-bit handle
// with its top bit set prints as negative but stays distinct.
std::string num(int64_t v) { return std::to_string(v); }

// Appended piece by piece: g++ 12 warns falsely on "literal" + temporary string.
template <class... Parts>
std::string cat(const Parts&... parts) {
  // The fold appends the parts from left to right. Numbers must go through num() or bits() first,
  // because += on a string would take an integer as a single character.
  std::string s;
  ((s += parts), ...);
  return s;
}

}  // namespace

// Walks the store one table after another and writes a line for each element, with a leading word
// that tells the tables apart. Arrays keep their stored order and offsets are printed raw, so the
// same shapes stored in another order give a different listing.
std::string listStorage(const Database& db) {
  const DrawingStore& s = db.store();
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };
  for (const EntityRecord& r : s.records)
    line(cat("record ", num(r.data), " #", num(r.handle), " layer ", num(r.layer), " kind ",
             num(static_cast<int>(r.kind)), " flags ", num(r.flags)));
  for (double c : s.coords) line(cat("coord ", bits(c)));
  for (const PolyRecord& p : s.polys)
    line(cat("poly ", num(p.firstEntry), " ", num(p.entryCount), " ", num(p.extra), " ", num(p.m),
             "x", num(p.n), " ", num(p.numVertices), "/", num(p.numFaces), " flags ",
             num(p.flags)));
  // Printed raw, with kFaceRecordBit still set on face records, so a face record and a vertex
  // offset with the same low bits differ.
  for (uint32_t e : s.entries) line(cat("entry ", num(e)));
  for (int16_t f : s.faceRefs) line(cat("faceref ", num(f)));
  for (const InsertRecord& i : s.inserts) {
    const cad::Insert& d = i.data;
    line(cat("insert ", utf8(i.blockName), " ", point(d.insertion), " ", point(d.scale), " ",
             bits(d.rotationDeg), " ", num(d.columns), "x", num(d.rows), " ", bits(d.columnSpacing),
             " ", bits(d.rowSpacing), " ", point(d.extrusion),
             (d.attributesFollow ? " attributes " : " "), num(d.attributeCount),
             (i.outer ? " placed" : "")));
  }
  for (const TextRecord& t : s.texts)
    line(cat("text ", point(t.data.at), " ", point(t.data.alignment), " ", point(t.data.direction),
             " ", bits(t.data.height), " ", bits(t.data.widthFactor), " ", bits(t.data.width), " ",
             bits(t.data.rotationDeg), " ", bits(t.data.obliqueDeg), " ", bits(t.data.lineSpacing),
             " ", num(t.data.horizontal), " ", num(t.data.vertical), " ", num(t.data.attachment),
             " ", num(t.data.generation), " ", point(t.data.extrusion), " ", utf8(t.text)));
  // The face list goes on the mesh's own line as stored: a triangle held as 3, 0, 1, 2 ends the
  // line with " 3 0 1 2".
  for (const SubDMeshRecord& m : s.subDMeshes) {
    std::string faces;
    for (int32_t v : m.faceList) faces += cat(" ", num(v));
    line(cat("mesh ", num(m.firstCoord), " ", num(m.vertexCount), " level ",
             num(m.subdivisionLevel), faces));
  }
  for (const std::string& t : s.otherTypes) line(cat("type ", t));
  // Copied out and sorted by entity, then handle, so the listing does not depend on the order in
  // which the container yields its pairs.
  std::vector<std::pair<uint32_t, uint64_t>> wide(s.wideHandles.begin(), s.wideHandles.end());
  std::sort(wide.begin(), wide.end());
  for (const auto& [entity, handle] : wide) line(cat("wide ", num(entity), " #", num(handle)));
  // 256 is by layer, the default, so only entities with another colour get a line. The index ties
  // the line to its record.
  for (uint32_t i = 0; i < s.records.size(); ++i)
    if (s.colourOf(i) != 256) line(cat("colour ", num(i), " ", num(s.colourOf(i))));
  // Negative means no true colour; 0 is black, a real value, and is listed.
  for (uint32_t i = 0; i < s.records.size(); ++i)
    if (s.trueColourOf(i) >= 0) line(cat("true colour ", num(i), " ", num(s.trueColourOf(i))));
  for (const std::u16string& l : s.layerNames) line(cat("layer name ", utf8(l)));
  for (const LayerInfo& l : s.layers)
    line(cat("layer ", utf8(l.name), " ", num(l.colour), (l.off ? " off" : ""),
             (l.frozen ? " frozen" : ""),
             (l.trueColour >= 0 ? " true colour " + num(l.trueColour) : std::string())));
  if (const auto& v = s.activeViewport)
    line(cat("viewport ", point(v->direction), " ", point(v->target), " ", bits(v->centreX), " ",
             bits(v->centreY), " ", bits(v->height), " ", bits(v->aspect), " ", bits(v->lensLength),
             " ", bits(v->twistDeg), " ", num(v->viewMode)));
  for (const BlockInfo& b : s.blocks)
    line(cat("block ", utf8(b.name), " ", point(b.base), " #", num(b.handle), " ",
             num(b.entityCount)));
  // A variant holds one alternative at a time, so at most one of these three tests fills v.
  for (const auto& [name, value] : s.header) {
    std::string v;
    if (const auto* t = std::get_if<std::u16string>(&value)) v = utf8(*t);
    if (const auto* i = std::get_if<int64_t>(&value)) v = num(*i);
    if (const auto* p = std::get_if<cad::Point3>(&value)) v = point(*p);
    line(cat("header ", name, " ", v));
  }
  for (const std::string& w : s.warnings) line(cat("warning ", w));
  if (s.extents) line(cat("extents ", point(s.extents->min), " ", point(s.extents->max)));
  // Written without a condition, so even an empty store lists one line. These values are the
  // store's running state, not drawing content, and a difference here alone makes two listings
  // unequal.
  line(cat("last entity ", num(s.lastEntity), ", last layer ", num(s.lastLayer),
           (s.inBlock ? ", in a block" : "")));
  return out;
}

}  // namespace cadrt::testing
