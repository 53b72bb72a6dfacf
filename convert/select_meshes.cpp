// The selection step of the export: select, check, walk, check again.
#include "convert/select_meshes.h"

#include "convert/collect_meshes.h"
#include "convert/last_error_text.h"

#include <climits>
#include <utility>

int SelectMeshes(ON_ClassArray<ON_Mesh>& meshes, OdDbUserIOPtr userIO, CString prompt) {
  const OdDbUserIOPtr held = std::move(userIO);
  try {
    const OdSelectionSetPtr selection =
        held->select(OdString(prompt.GetString()), 0, nullptr, OdString::kEmpty, nullptr);
    const OdUInt32 count = selection->numEntities();
    if (count == 0) {
      LastErrorText = u"No entities selected";
      return 0;
    }
    // Each selected entity adds at most one mesh. Room for all of them up front spares the list its
    // regrowths, each of which moves every mesh and holds the list twice for a moment.
    if (count <= static_cast<OdUInt32>(INT_MAX - meshes.Count()))
      meshes.Reserve(meshes.Count() + static_cast<int>(count));
    if (!CollectMeshes(meshes, selection)) return 0;
    if (meshes.Count() == 0) {
      LastErrorText = u"No meshes selected";
      return 0;
    }
    return 1;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
