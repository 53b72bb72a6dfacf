// The selection walk: open, keep entities, dispatch, keep the converted mesh.
#include "convert/collect_meshes.h"

#include "convert/convert_entity.h"
#include "convert/last_error_text.h"

#include <climits>
#include <utility>

namespace {

// Each selected entity adds at most one mesh. Room for all of them up front spares the list its
// regrowths, each of which moves every mesh and holds the list twice for a moment.
void ReserveForSelection(ON_ClassArray<ON_Mesh>& meshes, const OdSelectionSet& selection) {
  const OdUInt32 count = selection.numEntities();
  if (count <= static_cast<OdUInt32>(INT_MAX - meshes.Count()))
    meshes.Reserve(meshes.Count() + static_cast<int>(count));
}

// Converts into a new last element of the list, dropped again when the entity does not convert
// or an exception passes: a converted mesh is made where it stays, not copied there from a scratch
// mesh. Every converter replaces its output in full, so the element's start does not matter.
// Hands the entity's reference over to the conversion.
void AppendConverted(ON_ClassArray<ON_Mesh>& meshes, OdDbEntityPtr entity) {
  ON_Mesh& mesh = meshes.AppendNew();
  int converted = 0;
  try {
    converted = ConvertEntity(std::move(entity), mesh);
  } catch (...) {
    meshes.Remove();
    throw;
  }
  if (!converted) meshes.Remove();
}

}  // namespace

int CollectMeshes(ON_ClassArray<ON_Mesh>& meshes, OdSelectionSetPtr selection) {
  const OdSelectionSetPtr held = std::move(selection);
  OdSelectionSetIteratorPtr iterator;
  try {
    ReserveForSelection(meshes, *held);
    iterator = held->newIterator();
    while (!iterator->done()) {
      OdDbObjectPtr object = iterator->objectId().safeOpenObject(OdDb::kForRead, false);
      OdDbEntityPtr entity = OdDbEntity::cast(object.get());
      object.release();
      if (entity) AppendConverted(meshes, std::move(entity));
      iterator->next();
    }
    return 1;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
