// Writes deterministic DXF files of N 3DFACEs (ASCII R12, ASCII R2018, binary R2018) for the
// reader benchmark, and a pair-scan loop that is the lower bound any reader is measured against.
#pragma once

#include <cstdint>
#include <string>

namespace cad::bench {

enum class DxfFlavour { AsciiR12, AsciiR2018, BinaryR2018 };

const char* flavourName(DxfFlavour flavour);

// Writes `faces` 3DFACEs with hashed coordinates to `path`; returns the file size. Throws
// std::runtime_error when the file cannot be written.
uint64_t writeFaceDrawing(const std::string& path, DxfFlavour flavour, int64_t faces);

// Reads the file in 8 MiB chunks, splits it into group-code/value pairs and parses every group
// code and every number with std::from_chars; nothing else. Returns a checksum of the numbers so
// that the work cannot be optimised away. Throws std::runtime_error on a read failure.
double scanPairs(const std::string& path, bool binary);

}  // namespace cad::bench
