// TVOVantrilModule: the module object through which the host starts and stops Vantril, and the
// module-wide singleton that the entry point odrxCreateModuleObject hands out.
#pragma once

#include "host/od_rx_module.h"
#include "module/vantril_commands.h"
#include "platform/mfc/win_types.h"

class TVOVantrilModule : public OdRxModule {
 public:
  ~TVOVantrilModule() override;
  // Loads the module's menu and registers the three commands, with the module's framework state
  // current.
  void initApp() override;
  // Removes the three commands.
  void uninitApp() override;

  // Constructed in this order, destroyed in the reverse order.
  OdStaticRxObject<TVOVantril_Vantril> m_Vantril;
  OdStaticRxObject<TVOVantril_VantrilHelp> m_VantrilHelp;
  OdStaticRxObject<TVOVantril_VantrilAbout> m_VantrilAbout;
};

// The module object: null until the first creation, null again after deleteModule.
extern OdRxModule* g_VantrilModule;

// The work of the entry points (see module/entry_points.cpp).
OdRxModule* CreateVantrilModule(HINSTANCE& instance);
void GetVantrilAPIVersion(int& major, int& minor, int& build, int& patch);
