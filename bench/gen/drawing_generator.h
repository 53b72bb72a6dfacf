// Deterministic benchmark drawings: a given number of mesh faces from 3D faces, 2D solids, polyface
// and polygon meshes, mixed with unsupported entities, written as R12 or current DXF, ASCII or
// binary.
#pragma once

#include <cstdint>
#include <string>

namespace cad::bench {

enum class DxfVersion { R12, Current };  // AC1009 or AC1032

struct DrawingSpec {
  // Mesh faces the supported entities yield in total (what the OBJ export writes as "f" lines).
  int64_t faces = 1000;
  // Share of the faces per kind; only the ratios matter, zero leaves a kind out.
  double faceShare = 1, solidShare = 0, polyfaceShare = 0, polygonShare = 0;
  // Unsupported entities (LINE, CIRCLE, ARC, POINT, TEXT and, in current files, LWPOLYLINE),
  // spread evenly through the drawing.
  int64_t others = 0;
  // Polyface and polygon meshes are grids of meshCells x meshCells quads (the last one of each kind
  // a strip of what is left); at most 180, so that vertex numbers fit a 16-bit count.
  int meshCells = 10;
  DxfVersion version = DxfVersion::Current;
  bool binary = false;  // binary DXF: 1-byte group codes for R12, 2-byte for current
  uint64_t seed = 1;    // varies the coordinates, not the structure
  // With layers above 0, the mesh entities go to the layers L0 ... L<layers - 1> in turn (L<k>
  // by layer in colour 1 + k % 255); otherwise to the two fixed layers Faces and Meshes.
  int layers = 0;
  // With colours above 0, the mesh entities get a colour index of their own, the same for a
  // stretch of them: the drawing's mesh entities fall into that many stretches of one colour
  // each (10, 11, 12, ...), so each layer changes colour that many times.
  int colours = 0;
};

// What a written drawing holds, and what an export of everything in it must produce.
struct DrawingCounts {
  uint64_t bytes = 0;
  int64_t faces3d = 0, solids = 0, polyfaces = 0, polygons = 0, others = 0;
  int64_t meshes = 0;     // one per supported entity
  int64_t vertices = 0;   // OBJ "v" lines
  int64_t triangles = 0;  // OBJ "f" lines with three indices
  int64_t quads = 0;      // OBJ "f" lines with four indices
};

// Checks the drawing's description; returns an empty text when it is usable, else what is wrong.
std::string checkDrawingSpec(const DrawingSpec& spec);

// Writes the drawing to `path` and returns its counts. Throws std::runtime_error (naming the path
// and the reason) when the description is unusable or the file cannot be written; a half-written
// file is removed.
DrawingCounts writeDrawing(const std::string& path, const DrawingSpec& spec);

// The counts as one line of key=value words, e.g. "bytes=123 meshes=4 vertices=16 ...".
std::string formatCounts(const DrawingCounts& counts);

}  // namespace cad::bench
