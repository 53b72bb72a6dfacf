// CVantrilApp: the module's application object, which the framework initialises when the library
// loads.
#pragma once

#include "platform/mfc/afx.h"

class CVantrilApp : public CWinApp {
 public:
  CVantrilApp();
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CVantrilApp theApp;
