// Polyface meshes: vertices and face records of one stored sequence into a shared-vertex mesh.
#include "convert/convert_polyface.h"

#include "convert/last_error_text.h"
#include "convert/mesh_builder.h"

#include <cstdlib>
#include <utility>

namespace {

// A 1-based signed reference as a 0-based corner index: the sign only carries an edge's
// visibility. 0 gives -1, an invalid corner that FinishMesh repairs or removes.
int CornerIndex(int reference) { return std::abs(reference) - 1; }

}  // namespace

int ConvertPolyFaceMesh(OdDbPolyFaceMeshPtr polyface, ON_Mesh& mesh) {
  const OdDbPolyFaceMeshPtr held = std::move(polyface);
  OdDbObjectIteratorPtr entries;
  OdDbPolyFaceMeshVertexPtr vertex;
  OdDbFaceRecordPtr record;
  try {
    const int faceCount = held->numFaces();
    const int vertexCount = held->numVertices();
    ON_Mesh working(faceCount, vertexCount, false, false);

    entries = held->vertexIterator();
    int i = 0;  // position in the sequence, vertices and face records alike
    int k = 0;  // face records stored
    while (!entries->done()) {
      OdDbObjectPtr entry = entries->objectId().safeOpenObject(OdDb::kForRead, false);
      if (entry.isNull()) {
        LastErrorText.Format(u"Polyface mesh entry %d could not be opened", i + 1);
        return 0;
      }
      // The position alone says what an entry is; the checked cast confirms it.
      if (i < vertexCount) {
        vertex = entry;
        const OdGePoint3d p = vertex->position();
        working.SetVertex(i, ON_3dPoint(p.x, p.y, p.z));
      } else {
        record = entry;
        const int r0 = record->getVertexAt(0);
        const int r1 = record->getVertexAt(1);
        const int r2 = record->getVertexAt(2);
        const int r3 = record->getVertexAt(3);
        if (r3 == 0) {
          working.SetTriangle(k, CornerIndex(r0), CornerIndex(r1), CornerIndex(r2));
        } else {
          working.SetQuad(k, CornerIndex(r0), CornerIndex(r1), CornerIndex(r2), CornerIndex(r3));
        }
        ++k;
      }
      ++i;
      entries->step(true, true);
    }

    if (!FinishMesh(working)) return 0;
    // The working mesh ends here: moved into the output, it replaces the output in full as a copy
    // would, without copying a mesh of up to 32767 faces a second time.
    mesh = std::move(working);
    return 1;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
