// How a database stores its drawing: compact entity records, one flat array of coordinates, and
// sub-entities (vertices, face records) as indices into that storage.
#pragma once

#include "cadhost/runtime/affine.h"
#include "cadhost/runtime/growing_array.h"
#include "cadhost/runtime/runtime.h"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace cadrt {

enum class Kind : uint8_t {
  Face,
  Solid,
  Trace,
  PolyFaceMesh,
  PolygonMesh,
  Polyline2d,
  Polyline3d,
  LwPolyline,
  Line,
  Point,
  Circle,
  Arc,
  Ellipse,
  Insert,
  MInsert,
  Text,
  MText,
  SubDMesh,
  Other,
};

namespace flag {
constexpr uint8_t kPaper = 1;       // in paper space
constexpr uint8_t kTriangle = 2;    // 3D face whose 4th corner is its 3rd (stored once)
constexpr uint8_t kWideHandle = 4;  // handle does not fit 32 bits: see DrawingStore::wideHandles
constexpr uint8_t kInBlock = 8;     // belongs to a block definition
constexpr int kEdgeShift = 4;       // 3D face: invisible-edge bits 0..3 in bits 4..7
// SOLID, TRACE: extrusion (0, 0, 1) and thickness 0, as nearly every drawing has them; only the
// corners are stored (12 coordinates instead of 16). Shares bit 4 with the 3D face's edge bits.
constexpr uint8_t kPlainSolid = 16;
}  // namespace flag

// 12 bytes an entity: a model space of a million triangles costs 84 bytes a face, records included.
// What `data` leads to, kind by kind, and how each kind's numbers lie there: stored_entities.h,
// the one place that stores and reads them.
struct EntityRecord {
  uint32_t data;    // Face/Solid/Trace/Line/Point/Circle/Arc/Ellipse: offset in coords;
                    // polylines and meshes: index in polys; Insert: in inserts; Text: in texts;
                    // SubDMesh: in subDMeshes; Other: index in otherTypes
  uint32_t handle;  // low 32 bits of the handle
  uint16_t layer;   // index in layerNames
  Kind kind;
  uint8_t flags;
};
static_assert(sizeof(EntityRecord) == 12);

// A POLYLINE (2D, 3D, polygon mesh, polyface), LWPOLYLINE or MESH.
struct PolyRecord {
  uint32_t firstEntry = 0;  // in entries (LwPolyline: offset in coords of x, y, bulge triples)
  uint32_t entryCount = 0;
  uint32_t extra = UINT32_MAX;  // offset in coords of extrusion (3) and elevation (1), 2D kinds
  int16_t m = 0, n = 0;         // polygon mesh M, N as stored
  int16_t numVertices = 0, numFaces = 0;  // polyface: entries of each kind
  int32_t flags = 0;                      // group 70 as stored
};

// entries[i]: a vertex position at coords[value] (3 doubles), or with kFaceRecordBit a face record
// at faceRefs[(value & ~bit) * 4 .. +3].
constexpr uint32_t kFaceRecordBit = 0x80000000u;
// Marks a stored true colour (black is 0xRRGGBB = 0 too).
constexpr uint32_t kTrueColourBit = 0x01000000u;

struct InsertRecord {
  std::u16string blockName;
  cad::Insert data;  // blockName of data is not kept (views end with the call)
  // A reference copied out of an exploded block keeps its own data (in that block's coordinates)
  // and gets the placement of the block's instance here, applied after its own transform.
  std::optional<Affine> outer;
};

struct TextRecord {
  cad::Text data;  // text of data is not kept (views end with the call)
  std::u16string text;
};

struct SubDMeshRecord {
  uint32_t firstCoord = 0;
  uint32_t vertexCount = 0;
  std::vector<int32_t> faceList;
  int32_t subdivisionLevel = 0;  // group 91: above 0 the drawing shows the cage smoothed
};

// Object ids of a database: the low 32 bits are the entity index + 1, the high 32 bits the entry
// index + 1 of a sub-entity (0 for the entity itself).
inline uint64_t makeKey(uint32_t entity, uint32_t entryPlusOne) {
  return (uint64_t(entryPlusOne) << 32) | (uint64_t(entity) + 1);
}
inline uint32_t keyEntity(uint64_t key) { return uint32_t(key & 0xFFFFFFFFu) - 1; }
inline uint32_t keyEntryPlusOne(uint64_t key) { return uint32_t(key >> 32); }
// A layer table record (not an entity): high 32 bits all set, low 32 bits the layer index + 1.
constexpr uint32_t kLayerRecordMark = 0xFFFFFFFFu;

struct Fault {
  bool opensAsNull = false;
  std::exception_ptr error;
};

struct DrawingStore {
  std::string name;
  GrowingArray<EntityRecord> records;
  GrowingArray<double> coords;
  std::vector<PolyRecord> polys;
  GrowingArray<uint32_t> entries;
  GrowingArray<int16_t> faceRefs;
  std::vector<InsertRecord> inserts;
  std::vector<TextRecord> texts;
  std::vector<SubDMeshRecord> subDMeshes;
  std::vector<std::string> otherTypes;                 // DXF types of Kind::Other, interned
  std::unordered_map<uint32_t, uint64_t> wideHandles;  // entity index -> handle
  std::vector<std::u16string> layerNames;
  std::unordered_map<std::u16string, uint16_t> layerIndex;
  std::vector<LayerInfo> layers;
  std::vector<BlockInfo> blocks;
  std::map<std::string, HeaderValue> header;
  std::vector<std::string> warnings;
  std::string fileFormat = "DXF";  // "DWG" for a drawing read through the DWG reader
  std::optional<Extents> extents;
  std::optional<cad::Viewport> activeViewport;
  // Entities exploded and so removed from model space; entities past the end are not erased.
  std::vector<bool> erased;
  // Colour numbers (group 62: 0 by block, 256 by layer, else the colour index) per entity. Empty
  // until the first entity not by layer arrives, as most drawings colour by layer only; entities
  // past the end are by layer.
  std::vector<int16_t> colours;
  // True colours (group 420) per entity, kTrueColourBit | 0xRRGGBB, 0 for none: empty, like
  // colours, until the first entity that has one.
  std::vector<uint32_t> trueColours;

  // Views and iterators handed out and not yet released (checked when the database goes).
  long openObjects = 0;

  // Test support, consulted only when not empty.
  std::unordered_map<uint64_t, Fault> faults;
  std::unordered_map<uint64_t, OdRxClass*> classOverrides;

  // Building state.
  bool inBlock = false;
  bool layerOverflowReported = false;
  uint16_t lastLayer = 0;
  uint32_t lastEntity = UINT32_MAX;
  mutable std::unordered_map<uint64_t, uint32_t> handleIndex;  // built on first findByHandle
  mutable bool handleIndexValid = false;

  uint64_t handleOf(uint32_t entity) const {
    const EntityRecord& r = records[entity];
    if (r.flags & flag::kWideHandle) return wideHandles.at(entity);
    return r.handle;
  }
  int colourOf(uint32_t entity) const { return entity < colours.size() ? colours[entity] : 256; }
  // 0xRRGGBB, or -1 when the entity has no true colour.
  int32_t trueColourOf(uint32_t entity) const {
    const uint32_t c = entity < trueColours.size() ? trueColours[entity] : 0;
    return c & kTrueColourBit ? static_cast<int32_t>(c & 0xFFFFFFu) : -1;
  }
  bool isErased(uint32_t entity) const { return entity < erased.size() && erased[entity]; }
  bool inModelSpace(uint32_t entity) const {
    return (records[entity].flags & (flag::kPaper | flag::kInBlock)) == 0 && !isErased(entity);
  }
  cad::Point3 point(uint32_t offset) const {
    return {coords[offset], coords[offset + 1], coords[offset + 2]};
  }
};

// The built-in class of an entity of this kind.
OdRxClass* classOfKind(Kind kind);
// An entity's DXF type as the shell lists it.
std::string dxfTypeOf(const DrawingStore& store, uint32_t entity);

}  // namespace cadrt
