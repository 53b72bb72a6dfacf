// The entity dispatch: class name first, then a checked cast to that class and its converter.
#include "convert/convert_entity.h"

#include "convert/convert_flat.h"
#include "convert/convert_polyface.h"
#include "convert/convert_polygon.h"
#include "convert/last_error_text.h"
#include "host/od_db_entities.h"

#include <utility>

int ConvertEntity(OdDbEntityPtr entity, ON_Mesh& mesh) {
  const OdDbEntityPtr held = std::move(entity);
  try {
    const OdString className = held->isA()->name();
    // Constructing the typed pointer from the entity is the host's checked cast.
    if (className == u"AcDbFace") return ConvertFace(OdDbFacePtr(held), mesh);
    if (className == u"AcDbSolid") return ConvertSolid(OdDbSolidPtr(held), mesh);
    if (className == u"AcDbPolyFaceMesh")
      return ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr(held), mesh);
    if (className == u"AcDbPolygonMesh") return ConvertPolygonMesh(OdDbPolygonMeshPtr(held), mesh);
    LastErrorText = u"Entity is not a 3D Face, 2D Solid, PolyFace Mesh or Polygon Mesh";
    return 0;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
