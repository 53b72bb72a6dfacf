// The entity dispatch: class name first, then a checked cast to that class and its converter.
#include "convert/convert_entity.h"

#include "convert/convert_flat.h"
#include "convert/convert_polyface.h"
#include "convert/convert_polygon.h"
#include "convert/last_error_text.h"
#include "host/od_db_entities.h"

#include <string_view>
#include <utility>

using namespace std::string_view_literals;

int ConvertEntity(OdDbEntityPtr entity, ON_Mesh& mesh) {
  const OdDbEntityPtr held = std::move(entity);
  try {
    const OdString className = held->isA()->name();
    // Whole texts of known length: a length test, then the code units.
    const std::u16string_view name = className.view();
    // Constructing the typed pointer from the entity is the host's checked cast.
    if (name == u"AcDbFace"sv) return ConvertFace(OdDbFacePtr(held), mesh);
    if (name == u"AcDbSolid"sv) return ConvertSolid(OdDbSolidPtr(held), mesh);
    if (name == u"AcDbPolyFaceMesh"sv) return ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr(held), mesh);
    if (name == u"AcDbPolygonMesh"sv) return ConvertPolygonMesh(OdDbPolygonMeshPtr(held), mesh);
    LastErrorText = u"Entity is not a 3D Face, 2D Solid, PolyFace Mesh or Polygon Mesh";
    return 0;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
