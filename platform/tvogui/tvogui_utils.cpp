// TVOGUIUtils::About: the About box, shown through the presenter.
#include "platform/tvogui/tvogui_utils.h"

#include "platform/mfc/presenter.h"

#ifndef TVOGUI_MODULE_VERSION
// Stands in only when the build passes no version of its own.
#define TVOGUI_MODULE_VERSION "0.0.0"
#endif

void TVOGUIUtils::About(const CString& title, HWND* owner) {
  AboutBoxRequest request;
  request.title = std::u16string(title.View());
  // Adjacent literals join, and the u"" prefix makes the macro's text UTF-16.
  request.version =
      u"Version "
      u"" TVOGUI_MODULE_VERSION;
  request.description =
      u"Exports 3D faces, 2D solids, polyface meshes and polygon meshes to Wavefront OBJ files.";
  request.owner = owner != nullptr ? *owner : nullptr;
  // With no current presenter the request is dropped and nothing shows.
  if (Presenter* presenter = currentPresenter()) presenter->showAbout(request);
}
