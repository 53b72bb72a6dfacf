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
int64_t intValue(const Group& group);      // an integer; "64.0" reads as 64 (some exporters)
int int16Value(const Group& group);        // an integer within -32768..32767
int32_t int32Value(const Group& group);    // an integer within the 32-bit range
uint64_t handleValue(const Group& group);  // hexadecimal, up to 16 digits; empty reads as 0

// The values that realValue and intValue give for an ASCII group without throwing; false where
// they would throw (or, for integers, take the slower path of a real-valued integer).
bool parseRealText(std::string_view text, double& out);
bool parseIntText(std::string_view text, int64_t& out);

// Upper-case hex as DXF writes handles: "2F".
std::string handleText(uint64_t handle);

}  // namespace cad::dxf
