// The options step: the dialog run modally in the module's own resource state.
#include "export/ask_export_options.h"

#include "export/vantril_options_dlg.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/wnd.h"

int AskExportOptions(HWND* owner, int* yUp) {
  // Template 200 is found among this module's resources, not the host's.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CWnd* parent = owner != nullptr ? CWnd::FromHandle(*owner) : nullptr;
  CVantrilOptionsDlg dialog(parent);
  const INT_PTR result = dialog.DoModal();
  if (result == IDCANCEL) return 0;
  if (result == -1) return -1;
  *yUp = dialog.m_bYUp;
  return 1;
}
