// The rule index of a record type and the scratch a record's groups leave for its kind.
#include "cadhost/dxf/dxf_grammar.h"

#include "cadhost/dxf/dxf_text.h"
#include "cadhost/dxf/dxf_values.h"

#include <cassert>

namespace cad::dxf {

// Joins the rule lists of a record type and indexes them by group code, and holds the scratch
// steps that finish functions call. The index stores position + 1 in a byte, since 0 means no
// rule: the first rule is stored as 1.
RuleSet::RuleSet(std::initializer_list<std::vector<GroupRule>> parts) {
  for (const std::vector<GroupRule>& part : parts)
    rules_.insert(rules_.end(), part.begin(), part.end());
  assert(rules_.size() < 255 && "a record reads at most 254 groups");
  for (size_t i = 0; i < rules_.size(); ++i) {
    const int code = rules_[i].code;
    assert(code >= 0 && code <= kMaxGroupCode && index_[static_cast<size_t>(code)] == 0 &&
           "one rule a group code");
    index_[static_cast<size_t>(code)] = static_cast<uint8_t>(i + 1);
    // Rules past the 64th get no bit, so RecordScratch::has reports their groups as absent.
    rules_[i].seenBit = i < 64 ? uint64_t{1} << i : 0;
  }
}

// The layer bytes, the decoder and the binary flag survive a reset; clear() keeps the vectors'
// capacity for the next record.
void RecordScratch::reset(const RuleSet& ruleSet, uint64_t pos) {
  rules = &ruleSet;
  seen = 0;
  handle = 0;
  hasLayer = false;
  colour = 256;
  colourSeen = false;
  trueColour = -1;
  paperSpace = false;
  for (int i = 0; i < kWideSlots; ++i) wide[i] = 0;
  for (std::string& t : text) t.clear();
  points.clear();
  ints.clear();
  vertices.clear();
  for (int64_t& v : state) v = 0;
  notes.clear();
  recordPos = pos;
}

std::u16string_view RecordScratch::decode(int slot) {
  // Each slot has one buffer, so decoding a slot again overwrites what an earlier view showed.
  decoder->decode(text[slot], decoded[slot]);
  return decoded[slot];
}

void RecordScratch::fail(uint64_t pos, std::string message) const {
  throw BadValue{{std::move(message), pos, binary}};
}

std::string recordLabel(std::string_view type, uint64_t handle) {
  std::string out(type);
  if (handle != 0) out += " #" + handleText(handle);
  return out;
}

}  // namespace cad::dxf
