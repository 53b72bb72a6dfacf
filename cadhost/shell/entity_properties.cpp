// The properties of an entity, from its stored record.
#include "cadhost/shell/entity_properties.h"

#include "cadhost/runtime/drawing_store.h"

#include <cstdio>

namespace cadshell {
namespace {

// Describes one stored entity as display text and counts. Type, handle and layer come from the
// database's description of it, the colour and the counts from the store. The record's kind
// decides which of the store's arrays its data index points into, so the two must be read
// together. Kinds without a case keep the default counts. The entity must be a valid index into
// the store's records.
std::string hexText(uint64_t value, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", width, static_cast<unsigned long long>(value));
  return text;
}

// The name must match exactly, case included; a layer not found gives 7.
int layerColour(const cadrt::Database& db, const std::u16string& layer) {
  for (const cadrt::LayerInfo& info : db.layers())
    if (info.name == layer) return info.colour;
  return 7;
}

}  // namespace

EntityProperties propertiesOf(const cadrt::Database& db, uint32_t entity) {
  const cadrt::DrawingStore& store = db.store();
  const cadrt::EntityInfo info =
      db.describe(OdDbObjectId(const_cast<cadrt::Database*>(&db), cadrt::makeKey(entity, 0)));
  EntityProperties p;
  p.type = info.dxfType;
  p.handle = hexText(info.handle, 1);
  p.layer = info.layer;
  char colour[32];
  // A true colour goes before the index, and a negative value means there is none: 0xFF8000 is
  // shown as "#FF8000". Index 256 also shows the colour of the entity's layer.
  if (const int32_t rgb = store.trueColourOf(entity); rgb >= 0)
    std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(rgb));
  else if (const int index = store.colourOf(entity); index == 256)
    std::snprintf(colour, sizeof colour, "BYLAYER (%d)", layerColour(db, info.layer));
  else if (index == 0)
    std::snprintf(colour, sizeof colour, "BYBLOCK");
  else
    std::snprintf(colour, sizeof colour, "%d", index);
  p.colour = colour;
  const cadrt::EntityRecord& record = store.records[entity];
  switch (record.kind) {
    case cadrt::Kind::Face:
      p.vertices = record.flags & cadrt::flag::kTriangle ? 3 : 4;
      p.faces = 1;
      break;
    case cadrt::Kind::PolyFaceMesh: {
      const cadrt::PolyRecord& poly = store.polys[record.data];
      p.kind = "polyface mesh";
      // The stored counts are signed; a negative one becomes 0 before the cast, which would
      // otherwise turn it into a huge size.
      p.vertices = static_cast<size_t>(std::max<int>(0, poly.numVertices));
      p.faces = static_cast<size_t>(std::max<int>(0, poly.numFaces));
      break;
    }
    case cadrt::Kind::PolygonMesh: {
      const cadrt::PolyRecord& poly = store.polys[record.data];
      p.kind = "polygon mesh";
      const size_t m = static_cast<size_t>(std::max<int>(0, poly.m));
      const size_t n = static_cast<size_t>(std::max<int>(0, poly.n));
      // Group 70: 1 closes the mesh in M, 32 in N; a closed direction has one more row of faces.
      const size_t rows = m == 0 ? 0 : (poly.flags & 1 ? m : m - 1);
      // With m = 4 and n = 3, closed in M only, there are 4 rows and 2 columns: 12 vertices, 8
      // faces. The test for 0 keeps the unsigned n - 1 from wrapping.
      const size_t columns = n == 0 ? 0 : (poly.flags & 32 ? n : n - 1);
      p.vertices = m * n;
      p.faces = rows * columns;
      break;
    }
    case cadrt::Kind::SubDMesh: {
      const cadrt::SubDMeshRecord& mesh = store.subDMeshes[record.data];
      p.vertices = mesh.vertexCount;
      size_t faces = 0;
      // The face list: a corner count, then that many vertex indices, face after face.
      for (size_t i = 0; i < mesh.faceList.size(); i += static_cast<size_t>(mesh.faceList[i]) + 1) {
        // The step to the next face is computed from this count, and -1 would give a step of 0 and
        // an endless loop. The list 3,0,1,2,4,0,1,2,3 is visited at 0 and 4 and gives 2 faces.
        if (mesh.faceList[i] < 0) break;
        ++faces;
      }
      p.faces = faces;
      break;
    }
    default:
      break;
  }
  return p;
}

}  // namespace cadshell
