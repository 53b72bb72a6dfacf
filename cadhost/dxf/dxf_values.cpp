// Number and handle parsing of DXF values, locale-free, with exact messages for bad values.
#include "cadhost/dxf/dxf_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace cad::dxf {
namespace {

[[noreturn]] void failValue(const Group& g, const char* expected) {
  throw BadValue{std::string("expected ") + expected + " for group " + std::to_string(g.code) +
                     ", got " + quotedForMessage(g.text),
                 g.valuePos, g.binary};
}

std::string_view numberText(std::string_view text) {
  std::string_view s = trimmed(text);
  // from_chars takes no leading '+', which some writers put before exponents' mantissas.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  return s;
}

// Parses the whole of `s` as a double; false when it is no number. Underflow reads as 0.
bool parseDouble(std::string_view s, double& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (p != s.data() + s.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    size_t e = s.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') {
      out = 0;
      return true;
    }
    out = std::numeric_limits<double>::infinity();
    return true;
  }
  return ec == std::errc();
}

}  // namespace

bool parseRealText(std::string_view text, double& out) {
  return parseDouble(numberText(text), out) && std::isfinite(out);
}

bool parseIntText(std::string_view text, int64_t& out) {
  std::string_view s = numberText(text);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

std::string handleText(uint64_t handle) {
  char buf[17];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, handle, 16);
  std::string out(buf, p);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

double realValueOfText(const Group& g) {
  double v;
  if (g.binary) {
    v = g.real;
    if (!std::isfinite(v))
      throw BadValue{"expected a finite number for group " + std::to_string(g.code) + ", got " +
                         (std::isnan(v) ? "NaN" : "infinity"),
                     g.valuePos, true};
    return v;
  }
  // Nearly every number is written plainly: then from_chars reads the whole text as it stands,
  // and trimming, a leading '+' and the range's edges need no look.
  const char* const end = g.text.data() + g.text.size();
  if (const auto [p, ec] = std::from_chars(g.text.data(), end, v);
      ec == std::errc() && p == end && std::isfinite(v))
    return v;
  if (!parseDouble(numberText(g.text), v)) failValue(g, "a number");
  if (!std::isfinite(v)) failValue(g, "a finite number");
  return v;
}

int64_t intValueOfText(const Group& g) {
  std::string_view s = numberText(g.text);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) return v;
  if (ec == std::errc::result_out_of_range && p == s.data() + s.size()) {
    throw BadValue{"value " + std::string(s) + " of group " + std::to_string(g.code) +
                       " does not fit a 64-bit integer",
                   g.valuePos, false};
  }
  // Some exporters write integers as reals ("64.0"); the integer part is meant.
  double d;
  if (parseDouble(s, d) && std::isfinite(d) && std::fabs(d) < 9.0e18)
    return static_cast<int64_t>(d);
  failValue(g, "an integer");
}

void failBeyond(const Group& g, int64_t value, int bits) {
  throw BadValue{"value " + std::to_string(value) + " of group " + std::to_string(g.code) +
                     " does not fit a " + std::to_string(bits) + "-bit integer",
                 g.valuePos, g.binary};
}

namespace {

constexpr uint8_t kNoHexDigit = 0xFF;

constexpr std::array<uint8_t, 256> makeHexDigits() {
  std::array<uint8_t, 256> t{};
  for (uint8_t& d : t) d = kNoHexDigit;
  for (int c = 0; c < 10; ++c) t[static_cast<size_t>('0' + c)] = static_cast<uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t[static_cast<size_t>('a' + c)] = static_cast<uint8_t>(10 + c);
    t[static_cast<size_t>('A' + c)] = static_cast<uint8_t>(10 + c);
  }
  return t;
}

constexpr std::array<uint8_t, 256> kHexDigits = makeHexDigits();

}  // namespace

// Every entity has a handle: a table loop reads its few digits in a fraction of from_chars' time.
uint64_t handleValue(const Group& g) {
  std::string_view s = trimmed(g.text);
  uint64_t v = 0;
  // Sixteen digits cannot overflow; past them every digit is checked (leading zeros are allowed).
  const bool mayOverflow = s.size() > 16;
  for (const char c : s) {
    const uint8_t digit = kHexDigits[static_cast<unsigned char>(c)];
    if (digit == kNoHexDigit) failValue(g, "a hexadecimal handle");
    if (mayOverflow && (v >> 60)) failValue(g, "a hexadecimal handle");  // a 17th digit
    v = v << 4 | digit;
  }
  return v;
}

}  // namespace cad::dxf
