// The host edition, the module-wide product title and the module's menu loading.
#pragma once

#include "platform/mfc/win_types.h"

// 0 for an unknown host, 1 Bricscad 8, 2 Bricscad 9, 3 Bricscad 10; read from "_VERNUM" each call.
int GetHostEdition();

// Rebuilds ProductTitle, e.g. "Vantril for Bricscad 9 version 1.0".
void BuildProductTitle();

// Runs "_menuload" on Vantril.mnu beside the module and puts its pull-down into the menu bar.
void LoadModuleMenu(HINSTANCE& instance);

// Caption of the module's message boxes and title of its About box; 256 code units with terminator.
extern char16_t ProductTitle[256];
