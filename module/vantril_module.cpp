// TVOVantrilModule: the module object through which the host starts and stops Vantril, and the
// module-wide singleton that the entry point odrxCreateModuleObject hands out.
#include "module/vantril_module.h"

#include "module/module_menu.h"
#include "module/rx_win32_module.h"
#include "platform/mfc/afx.h"

OdRxModule* g_VantrilModule = nullptr;

TVOVantrilModule::~TVOVantrilModule() = default;

void TVOVantrilModule::initApp() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  HINSTANCE instance = AfxGetInstanceHandle();
  LoadModuleMenu(instance);
  RegisterVantrilCommands(m_Vantril, m_VantrilHelp, m_VantrilAbout);
}

void TVOVantrilModule::uninitApp() { RemoveVantrilCommands(); }

OdRxModule* CreateVantrilModule(HINSTANCE& instance) {
  if (g_VantrilModule != nullptr) return g_VantrilModule;
  g_VantrilModule = new OdRxWin32Module<TVOVantrilModule>(instance, g_VantrilModule);
  instance = nullptr;  // the module object holds the handle now
  return g_VantrilModule;
}

void GetVantrilAPIVersion(int& major, int& minor, int& build, int& patch) {
  major = 2;
  minor = 5;
  build = 1;
  patch = 0;
}
