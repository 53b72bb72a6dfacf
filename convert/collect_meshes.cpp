// The selection walk: open, keep entities, dispatch, append the converted mesh.
#include "convert/collect_meshes.h"

#include "convert/convert_entity.h"
#include "convert/last_error_text.h"

#include <utility>

int CollectMeshes(ON_ClassArray<ON_Mesh>& meshes, OdSelectionSetPtr selection) {
  const OdSelectionSetPtr held = std::move(selection);
  // One scratch mesh serves the whole walk: every converter replaces its output in full.
  ON_Mesh scratch;
  OdSelectionSetIteratorPtr iterator;
  OdDbEntityPtr entity;  // the current entity, kept until the next object is opened and cast
  try {
    iterator = held->newIterator();
    while (!iterator->done()) {
      OdDbObjectPtr object = iterator->objectId().safeOpenObject(OdDb::kForRead, false);
      entity = OdDbEntity::cast(object.get());
      object.release();
      if (entity && ConvertEntity(entity, scratch)) meshes.Append(scratch);
      iterator->next();
    }
    return 1;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
