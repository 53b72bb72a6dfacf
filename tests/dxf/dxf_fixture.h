// Builds DXF test input from a compact listing: one "code value" pair a line, written out as ASCII
// DXF or as binary DXF (1- or 2-byte group codes) by a tiny writer of its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cad::test {

struct Pair {
  int code;
  std::string value;
};

// "0 SECTION\n2 ENTITIES\n..." -> pairs; the value is everything after the first blank, so an
// empty value is written as the code alone. Leading blanks of a line are ignored.
inline std::vector<Pair> pairs(std::string_view listing) {
  std::vector<Pair> out;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find('\n', pos);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty()) continue;
    size_t blank = line.find(' ');
    std::string code(line.substr(0, blank));
    out.push_back({std::stoi(code),
                   blank == std::string_view::npos ? "" : std::string(line.substr(blank + 1))});
  }
  return out;
}

// ASCII DXF with right-aligned codes, as AutoCAD writes them; `eol` "\n" or "\r\n".
inline std::string ascii(std::string_view listing, const char* eol = "\n") {
  std::string out;
  for (const Pair& p : pairs(listing)) {
    std::string code = std::to_string(p.code);
    if (code.size() < 3) code.insert(0, 3 - code.size(), ' ');
    out += code + eol + p.value + eol;
  }
  return out;
}

enum class BinType { String, Real, Int16, Int32, Int64, Bool, Chunk };

// Value types by group code, written out here independently of the reader's own table.
inline BinType binTypeOf(int c) {
  if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
      (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
    return BinType::Real;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) ||
      (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
    return BinType::Int16;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
    return BinType::Int32;
  if (c >= 160 && c <= 169) return BinType::Int64;
  if (c >= 290 && c <= 299) return BinType::Bool;
  if ((c >= 310 && c <= 319) || c == 1004) return BinType::Chunk;
  return BinType::String;
}

template <typename T>
void appendLe(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

inline std::string binary(std::string_view listing, int codeWidth) {
  std::string out("AutoCAD Binary DXF\r\n\x1a\0", 22);
  for (const Pair& p : pairs(listing)) {
    if (codeWidth == 1) {
      if (p.code < 255) {
        out += static_cast<char>(p.code);
      } else {
        out += '\xff';
        appendLe<uint16_t>(out, static_cast<uint16_t>(p.code));
      }
    } else {
      appendLe<uint16_t>(out, static_cast<uint16_t>(p.code));
    }
    switch (binTypeOf(p.code)) {
      case BinType::String:
        out += p.value;
        out += '\0';
        break;
      case BinType::Real:
        appendLe<double>(out, std::stod(p.value));
        break;
      case BinType::Int16:
        appendLe<int16_t>(out, static_cast<int16_t>(std::stoi(p.value)));
        break;
      case BinType::Int32:
        appendLe<int32_t>(out, std::stoi(p.value));
        break;
      case BinType::Int64:
        appendLe<int64_t>(out, std::stoll(p.value));
        break;
      case BinType::Bool:
        out += static_cast<char>(std::stoi(p.value));
        break;
      case BinType::Chunk: {
        std::string bytes;
        for (size_t i = 0; i + 1 < p.value.size(); i += 2)
          bytes += static_cast<char>(std::stoi(p.value.substr(i, 2), nullptr, 16));
        out += static_cast<char>(bytes.size());
        out += bytes;
        break;
      }
    }
  }
  return out;
}

}  // namespace cad::test
