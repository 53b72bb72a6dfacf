// The two lower bounds an export is measured against: reading a DXF's pairs and parsing every
// number, and formatting and writing an OBJ file of the same size. Nothing else is done in either.
#pragma once

#include <cstdint>
#include <string>

namespace cad::bench {

// Reads the file in 8 MiB chunks, splits it into group-code/value pairs and parses every group
// code and every number with std::from_chars (binary files: takes every double as stored). Binary
// files are detected from their sentinel, with 1-byte (R12) or 2-byte group codes told apart by
// their first pair. Returns a checksum of the numbers so that the work cannot be optimised away.
// Throws std::runtime_error on a read failure or a binary group code of unknown width.
double scanPairs(const std::string& path);

// What formatObj writes: the counts of an OBJ file.
struct ObjShape {
  int64_t meshes = 0, vertices = 0, triangles = 0, quads = 0;
};

// Writes an OBJ file of that shape ("o", "v" and "f" lines, the meshes sharing vertices and faces
// evenly, coordinates hashed single-precision values of a 20 km drawing) with std::to_chars into a
// 1 MiB buffer and write(2); no fsync. Returns the bytes written. Throws std::runtime_error naming
// the path on failure.
uint64_t formatObj(const std::string& path, const ObjShape& shape);

}  // namespace cad::bench
