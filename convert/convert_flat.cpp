// The two four-cornered flat entities: corners read from the host, one face through the builder.
#include "convert/convert_flat.h"

#include "convert/last_error_text.h"
#include "convert/mesh_builder.h"

#include <utility>

namespace {

ON_3dPoint ToPoint(const OdGePoint3d& p) { return ON_3dPoint(p.x, p.y, p.z); }

// Leaves `mesh` as assigning it a new, empty mesh would: no vertices, faces, normals or texture
// coordinates, no heap memory, no cached topology (ON_Geometry holds nothing of its own).
void MakeEmpty(ON_Mesh& mesh) {
  mesh.m_V.Destroy();
  mesh.m_F.Destroy();
  mesh.m_N.Destroy();
  mesh.m_T.Destroy();
  mesh.DestroyTopology();
}

// A triangle when the last two corners meet, else the quad with the corners in `quadOrder`. The
// output is replaced in full, as by assigning it a scratch mesh that received the face, but the
// face is built where it stays: every 3D face of a drawing comes through here.
void BuildFlatMesh(const OdGePoint3d (&c)[4], const int (&quadOrder)[4], ON_Mesh& mesh) {
  MakeEmpty(mesh);
  if (c[2].isEqualTo(c[3], OdGeContext::gTol)) {
    AddTriangle(mesh, ToPoint(c[0]), ToPoint(c[1]), ToPoint(c[2]));
  } else {
    AddQuad(mesh, ToPoint(c[quadOrder[0]]), ToPoint(c[quadOrder[1]]), ToPoint(c[quadOrder[2]]),
            ToPoint(c[quadOrder[3]]));
  }
}

}  // namespace

int ConvertFace(OdDbFacePtr face, ON_Mesh& mesh) {
  const OdDbFacePtr held = std::move(face);
  try {
    OdGePoint3d corners[4];
    for (int i = 0; i < 4; ++i) held->getVertexAt(i, corners[i]);
    BuildFlatMesh(corners, {0, 1, 2, 3}, mesh);
    return 1;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}

int ConvertSolid(OdDbSolidPtr solid, ON_Mesh& mesh) {
  const OdDbSolidPtr held = std::move(solid);
  try {
    OdGePoint3d corners[4];
    for (int i = 0; i < 4; ++i) held->getPointAt(i, corners[i]);
    // A solid's outline runs 0, 1, 3, 2.
    BuildFlatMesh(corners, {0, 1, 3, 2}, mesh);
    return 1;
  } catch (const OdError& error) {
    SetLastErrorText(error);
    return 0;
  }
}
