// The module's menu: loaded once, at start-up, from the menu file beside the module.
#pragma once

#include "platform/mfc/win_types.h"

// Runs "_menuload" on Vantril.mnu beside the module and puts its pull-down into the menu bar.
void LoadModuleMenu(HINSTANCE& instance);
