// The selection step of the export: select, check, walk, check again.
#include "convert/select_meshes.h"

#include "convert/collect_meshes.h"
#include "convert/last_error_text.h"

#include <utility>

// Prompts through the host and passes the set to CollectMeshes, checking before and after so that
// an empty selection and an empty mesh list fail with different texts.
int SelectMeshes(ON_ClassArray<ON_Mesh>& meshes, OdDbUserIOPtr userIO, CString prompt) {
  const OdDbUserIOPtr held = std::move(userIO);
  try {
    const OdSelectionSetPtr selection =
        held->select(OdString(prompt.GetString()), 0, nullptr, OdString::kEmpty, nullptr);
    if (selection->numEntities() == 0) {
      LastErrorText = u"No entities selected";
      return 0;
    }
    // A failed walk has already left its reason in LastErrorText; setting a text here would
    // overwrite it.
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
