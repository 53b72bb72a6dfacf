// TVOGUIUtils: the maker's GUI helpers, here the About box.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/win_types.h"

class TVOGUIUtils {
 public:
  // Shows the About box through the presenter: `title`, the module's version and a short
  // description. `owner` points to the owner window's handle, or is null for none.
  static void About(const CString& title, HWND* owner);
};
