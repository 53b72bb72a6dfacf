// The module's menu loaded through the host's command and menu calls.
#include "module/module_menu.h"

#include "host/sds.h"
#include "module/module_path.h"
#include "platform/mfc/afx.h"

void LoadModuleMenu(HINSTANCE& instance) {
  const CString menuPath = MenuPathForModule(ModuleFilePath(instance));
  sds_command(RTSTR, u"_menuload", RTSTR, menuPath.GetString(), RTNONE);
  sds_menucmd(u"P10=+Vantril.pop1");
}
