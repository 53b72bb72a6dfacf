// Reads numbers and handles out of DXF groups: ASCII text with std::from_chars, binary as decoded.
#pragma once

#include "cadhost/dxf/dxf_groups.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cad::dxf {

// All of these throw BadValue (an InputError) at the value's position when the value is not what is
// expected.
double realValueOfText(const Group& group);
// A finite number. Inline for binary files, where it is the commonest call of all.
inline double realValue(const Group& group) {
  if ((group.binary || group.realReady) && group.real - group.real == 0) return group.real;
  return realValueOfText(group);
}
// The ways of the integers below that are not inline: an ASCII integer's text read, and a value
// beyond the `bits` of its group refused.
int64_t intValueOfText(const Group& group);
[[noreturn]] void failBeyond(const Group& group, int64_t value, int bits);
// An integer; "64.0" reads as 64 (some exporters). Inline where the number is there already.
inline int64_t intValue(const Group& group) {
  if (group.binary || group.intReady) return group.integer;
  return intValueOfText(group);
}
// An integer within -32768..32767.
inline int int16Value(const Group& group) {
  const int64_t v = intValue(group);
  if (v < -32768 || v > 32767) failBeyond(group, v, 16);
  return static_cast<int>(v);
}
// An integer within the 32-bit range.
inline int32_t int32Value(const Group& group) {
  const int64_t v = intValue(group);
  if (v < INT32_MIN || v > INT32_MAX) failBeyond(group, v, 32);
  return static_cast<int32_t>(v);
}
uint64_t handleValue(const Group& group);  // hexadecimal, up to 16 digits; empty reads as 0

// The values that realValue and intValue give for an ASCII group without throwing; false where
// they would throw (or, for integers, take the slower path of a real-valued integer).
bool parseRealText(std::string_view text, double& out);
bool parseIntText(std::string_view text, int64_t& out);

// Upper-case hex as DXF writes handles: "2F".
std::string handleText(uint64_t handle);

}  // namespace cad::dxf
