// The export flow: drawing check, selection, file name, options, Y-up rotation, writer, outcome.
#include "export/run_export.h"

#include "convert/last_error_text.h"
#include "convert/select_meshes.h"
#include "export/ask_export_options.h"
#include "export/print_message.h"
#include "export/product_title.h"
#include "host/od_db_user_io.h"
#include "host/sds.h"
#include "nurbs/on_array.h"
#include "nurbs/on_mesh.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/win32.h"
#include "platform/mfc/wnd.h"
#include "platform/mosk/MoskOBJ.h"

namespace {

// +90° about +X through the origin, exact (openNURBS snaps the sine to 1 and the cosine to 0):
// (x, y, z) becomes (x, -z, y), so the drawing's +Y goes to +Z and its +Z to -Y. The angle is +π/2
// on purpose; the -π/2 turn, (x, z, -y), is not what "Y Up" does.
void RotateYUp(ON_ClassArray<ON_Mesh>& meshes) {
  const ON_3dVector xAxis(1.0, 0.0, 0.0);
  const ON_3dPoint origin(0.0, 0.0, 0.0);
  for (ON_Mesh& mesh : meshes) mesh.Rotate(1.5707963267948966, xAxis, origin);
}

}  // namespace

int RunExport(HWND* owner, OdEdCommandContext* context) {
  if (context == nullptr) {
    MessageBoxW(owner != nullptr ? *owner : nullptr, u"This command needs an active drawing",
                ProductTitle, MB_OK | MB_ICONWARNING);
    return 0;
  }
  // Both are the host's checked casts; the objects are released on every return below, after the
  // file dialog and the mesh list (reverse order of construction).
  const OdDbCommandContextPtr drawingContext(context);
  const OdDbUserIOPtr userIO(drawingContext->userIO());

  ON_ClassArray<ON_Mesh> meshes;
  if (!SelectMeshes(meshes, userIO, u"Select mesh objects:")) {
    PrintMessage(userIO.get(), u"Failure [%s]\n", LastErrorText.GetString());
    return 0;
  }

  CWnd* parent = owner != nullptr ? CWnd::FromHandle(*owner) : nullptr;
  CFileDialog fileDialog(FALSE, u"obj", u"Export.obj", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                         u"Wavefront OBJ Files (*.obj)|*.obj||", parent);
  if (fileDialog.DoModal() == IDCANCEL) {
    PrintMessage(userIO.get(), u"Failure [Command cancelled]\n");
    return 0;
  }

  int yUp = 0;
  const int options = AskExportOptions(owner, &yUp);
  if (options == 0) {
    PrintMessage(userIO.get(), u"Failure [Command cancelled]\n");
    return 0;
  }
  if (options < 0) {
    // Writing without the options the user keeps would give a file turned the wrong way.
    PrintMessage(userIO.get(), u"Failure [Export options dialog could not be opened]\n");
    return 0;
  }

  if (yUp == 1) RotateYUp(meshes);

  if (MoskOBJ::MeshToOBJ(meshes, fileDialog.GetPathName(), 0, 0) != 0) {
    PrintMessage(userIO.get(), u"Successfully exported %d meshes", meshes.Count());
    return 1;
  }
  const CString error = MoskOBJ::GetError();
  sds_printf(u"Failure [%s]\n", error.GetString());
  return 0;
}
