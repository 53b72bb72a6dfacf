// CVantrilApp: the module's application object, which the framework initialises when the library
// loads.
#include "module/vantril_app.h"

BEGIN_MESSAGE_MAP(CVantrilApp, CWinApp)
END_MESSAGE_MAP()

CVantrilApp::CVantrilApp() : CWinApp(nullptr) {}

BOOL CVantrilApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

CVantrilApp theApp;
