// How a record's groups are described: a table of group codes and what each fills, read by one
// loop in the parser. Entity kinds are described with these in dxf_entity_kinds.cpp.
#pragma once

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/entity_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace cad::dxf {

class TextDecoder;

// What a group's value becomes. Members of the record are reached by their offset; the other
// fills go to the record's scratch (RecordScratch), where the kind's finish step picks them up.
enum class Fill : uint8_t {
  Real,   // double member, finite
  Int16,  // int member within -32768..32767
  Int32,  // int member within the 32-bit range
  Flag,   // bool member: the 16-bit value is 1
  Wide,   // scratch.wide[slot]: a 64-bit integer whose limits the kind checks as a whole
  Text,   // scratch.text[slot]: the raw bytes (decoded by the kind, once it knows it needs them)
  AppendText,  // scratch.text[slot] += the raw bytes
  ListX,       // scratch.points: starts a vertex with this X
  ListY,       // scratch.points: Y of the last vertex
  ListZ,       // scratch.points: Z of the last vertex (LWPOLYLINE: the bulge)
  Handle,      // scratch.handle (hexadecimal)
  Layer,       // scratch.layer: the raw bytes of group 8
  Colour,      // scratch.colour (16-bit)
  TrueColour,  // scratch.trueColour (24 bits of 0x00RRGGBB)
  PaperSpace,  // scratch.paperSpace: the 16-bit value is 1
};

struct GroupRule {
  int code = 0;
  Fill fill = Fill::Real;
  uint8_t slot = 0;
  uint32_t offset = 0;   // of the member in the record (lists: the code that starts a vertex)
  uint64_t seenBit = 0;  // its bit in RecordScratch::seen (set by RuleSet; 0 past the 64th rule)
};

// The rules of one record type, with an index by group code so that the parser finds a group's
// rule with one load.
class RuleSet {
 public:
  RuleSet(std::initializer_list<std::vector<GroupRule>> parts);

  // The rule of `code`, or nullptr when the record does not read that group.
  const GroupRule* find(int code) const {
    if (code < 0 || code > kMaxGroupCode) return nullptr;
    uint8_t i = index_[static_cast<size_t>(code)];
    return i == 0 ? nullptr : &rules_[i - 1];
  }
  // Index of the rule of `code` (for RecordScratch::seen and rule()), or -1.
  int ruleIndex(int code) const {
    if (code < 0 || code > kMaxGroupCode) return -1;
    return static_cast<int>(index_[static_cast<size_t>(code)]) - 1;
  }
  const GroupRule& rule(int index) const { return rules_[static_cast<size_t>(index)]; }

 private:
  std::vector<GroupRule> rules_;
  std::array<uint8_t, kMaxGroupCode + 1> index_{};
};

// Rule makers. `offsetIn` finds a member's offset in a default-constructed record.
template <class R, class M>
uint32_t offsetIn(M R::*member) {
  static const R probe{};
  return static_cast<uint32_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                               reinterpret_cast<const char*>(&probe));
}
template <class R>
uint32_t offsetIn(Point3 R::*member, int axis) {
  static const R probe{};
  const Point3& p = probe.*member;
  const double* c = axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z;
  return static_cast<uint32_t>(reinterpret_cast<const char*>(c) -
                               reinterpret_cast<const char*>(&probe));
}
template <class R, size_t N>
uint32_t offsetIn(Point3 (R::*member)[N], size_t index, int axis) {
  static const R probe{};
  const Point3& p = (probe.*member)[index];
  const double* c = axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z;
  return static_cast<uint32_t>(reinterpret_cast<const char*>(c) -
                               reinterpret_cast<const char*>(&probe));
}

// One coordinate: group `code` into axis 0, 1 or 2 of a point member.
template <class R>
std::vector<GroupRule> coordinate(int code, Point3 R::*member, int axis) {
  return {{code, Fill::Real, 0, offsetIn(member, axis)}};
}
// A point: groups code, code + 10, code + 20 (10/20/30, 210/220/230).
template <class R>
std::vector<GroupRule> point(int code, Point3 R::*member) {
  return {{code, Fill::Real, 0, offsetIn(member, 0)},
          {code + 10, Fill::Real, 0, offsetIn(member, 1)},
          {code + 20, Fill::Real, 0, offsetIn(member, 2)}};
}
template <class R, size_t N>
std::vector<GroupRule> point(int code, Point3 (R::*member)[N], size_t index) {
  return {{code, Fill::Real, 0, offsetIn(member, index, 0)},
          {code + 10, Fill::Real, 0, offsetIn(member, index, 1)},
          {code + 20, Fill::Real, 0, offsetIn(member, index, 2)}};
}
template <class R>
std::vector<GroupRule> real(int code, double R::*member) {
  return {{code, Fill::Real, 0, offsetIn(member)}};
}
template <class R>
std::vector<GroupRule> int16(int code, int R::*member) {
  return {{code, Fill::Int16, 0, offsetIn(member)}};
}
template <class R>
std::vector<GroupRule> int32(int code, int R::*member) {
  return {{code, Fill::Int32, 0, offsetIn(member)}};
}
template <class R>
std::vector<GroupRule> flag(int code, bool R::*member) {
  return {{code, Fill::Flag, 0, offsetIn(member)}};
}
inline std::vector<GroupRule> wide(int code, int slot) {
  return {{code, Fill::Wide, static_cast<uint8_t>(slot), 0}};
}
inline std::vector<GroupRule> text(int code, int slot) {
  return {{code, Fill::Text, static_cast<uint8_t>(slot), 0}};
}
inline std::vector<GroupRule> appendText(int code, int slot) {
  return {{code, Fill::AppendText, static_cast<uint8_t>(slot), 0}};
}
// A positional vertex list: `xCode` starts a vertex, the others fill the last one.
inline std::vector<GroupRule> vertexList(int xCode, int yCode, int zCode) {
  const auto x = static_cast<uint32_t>(xCode);  // named in the message of a Y or Z before any X
  return {{xCode, Fill::ListX, 0, x}, {yCode, Fill::ListY, 0, x}, {zCode, Fill::ListZ, 0, x}};
}
inline std::vector<GroupRule> handle() { return {{5, Fill::Handle, 0, 0}}; }
// Handle, layer, colour, true colour and space: the groups every entity has.
inline std::vector<GroupRule> entityCommon() {
  return {{5, Fill::Handle, 0, 0},
          {8, Fill::Layer, 0, 0},
          {62, Fill::Colour, 0, 0},
          {420, Fill::TrueColour, 0, 0},
          {67, Fill::PaperSpace, 0, 0}};
}

// A value or a combination of values that spoils the record it is in, not the drawing: the
// parser drops the entity with a warning "name:pos: warning: TYPE #H: text; entity skipped".
struct RecordDamage {
  std::string text;
  uint64_t pos = 0;
};

constexpr int kWideSlots = 4;
constexpr int kTextSlots = 2;

// What one record's groups left besides the record's own members, and the services a kind's
// finish step needs. Owned by the parser and reused from record to record, so that reading
// allocates nothing per record.
struct RecordScratch {
  const RuleSet* rules = nullptr;
  uint64_t seen = 0;  // bit per rule index (the first 64 rules)
  uint64_t handle = 0;
  std::string layer;          // kept from record to record: most repeat the one before
  bool layerChanged = false;  // layer holds other bytes than when it was last decoded
  bool hasLayer = false;
  int colour = 256;
  bool colourSeen = false;
  int32_t trueColour = -1;
  bool paperSpace = false;
  int64_t wide[kWideSlots] = {};
  uint64_t widePos[kWideSlots] = {};
  std::string text[kTextSlots];
  std::u16string decoded[kTextSlots];
  std::vector<Point3> points;
  std::vector<int32_t> ints;             // MESH: the face list
  std::vector<PolylineVertex> vertices;  // POLYLINE: its VERTEX records
  int64_t state[4] = {};                 // positional kinds (MESH): where in the record we are
  uint64_t recordPos = 0;                // the record's 0 group
  bool binary = false;
  TextDecoder* decoder = nullptr;
  // Warnings that leave the entity in the drawing (LWPOLYLINE count that disagrees).
  std::vector<RecordDamage> notes;

  void reset(const RuleSet& ruleSet, uint64_t pos);
  bool has(int code) const {
    int i = rules->ruleIndex(code);
    return i >= 0 && i < 64 && (seen >> i) & 1;
  }
  // Text slot decoded to UTF-16; the view lives until the next record.
  std::u16string_view decode(int slot);
  [[noreturn]] void fail(uint64_t pos, std::string message) const;
  void note(uint64_t pos, std::string message) { notes.push_back({std::move(message), pos}); }
};

// "POLYLINE #2F", or the type alone when the record has no handle.
std::string recordLabel(std::string_view type, uint64_t handle);

}  // namespace cad::dxf
