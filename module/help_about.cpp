// The Help command's help file and the About command's About box.
#include "module/help_about.h"

#include "export/product_title.h"
#include "module/module_path.h"
#include "platform/mfc/afx.h"
#include "platform/tvogui/tvogui_utils.h"

void ShowHelpFile(HINSTANCE& instance, HWND* owner) {
  BuildProductTitle();
  const CString helpPath = HelpPathForModule(ModuleFilePath(instance));
  // The path goes to the opener whole, as one argument; nothing quotes or parses it.
  const HINSTANCE result = ShellExecuteW(nullptr, u"open", helpPath, u"", nullptr, SW_SHOW);
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    MessageBoxW(owner != nullptr ? *owner : nullptr, u"Error displaying help file", ProductTitle,
                MB_OK | MB_ICONWARNING);
  }
}

void ShowAboutBox(HWND* owner) {
  BuildProductTitle();
  const CString title(ProductTitle);
  TVOGUIUtils::About(title, owner);
}
