// The entity dispatch: class name first, then a checked cast to that class and its converter.
#include "convert/convert_entity.h"

#include "convert/convert_flat.h"
#include "convert/convert_polyface.h"
#include "convert/convert_polygon.h"
#include "convert/last_error_text.h"
#include "host/od_db_entities.h"

#include <cstring>
#include <string_view>
#include <utility>

using namespace std::string_view_literals;

namespace {

// Whole texts, case-sensitive: the length, then the code units compared as bytes (equality needs
// no order, and the compiler folds a byte comparison of a known length into a few word loads).
bool IsClassName(std::u16string_view name, std::u16string_view wanted) {
  return name.size() == wanted.size() &&
         std::memcmp(name.data(), wanted.data(), wanted.size() * sizeof(char16_t)) == 0;
}

}  // namespace

int ConvertEntity(OdDbEntityPtr entity, ON_Mesh& mesh) {
  const OdDbEntityPtr held = std::move(entity);
  try {
    const OdString className = held->isA()->name();
    const std::u16string_view name = className.view();
    // Constructing the typed pointer from the entity is the host's checked cast.
    if (IsClassName(name, u"AcDbFace"sv)) return ConvertFace(OdDbFacePtr(held), mesh);
    if (IsClassName(name, u"AcDbSolid"sv)) return ConvertSolid(OdDbSolidPtr(held), mesh);
    if (IsClassName(name, u"AcDbPolyFaceMesh"sv))
      return ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr(held), mesh);
    if (IsClassName(name, u"AcDbPolygonMesh"sv))
      return ConvertPolygonMesh(OdDbPolygonMeshPtr(held), mesh);
    LastErrorText = u"Entity is not a 3D Face, 2D Solid, PolyFace Mesh or Polygon Mesh";
    return 0;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
