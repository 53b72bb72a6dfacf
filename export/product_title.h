// The host edition and the module-wide product title: the caption of the export flow's and the
// Help command's message boxes and the title of the About box. Below the module's commands, which
// rebuild it, and the export flow, which shows it.
#pragma once

// 0 for an unknown host, 1 Bricscad 8, 2 Bricscad 9, 3 Bricscad 10; read from "_VERNUM" each call.
int GetHostEdition();

// Rebuilds ProductTitle, e.g. "Vantril for Bricscad 9 version 1.0".
void BuildProductTitle();

// Caption of the module's message boxes and title of its About box; 256 code units with terminator.
extern char16_t ProductTitle[256];
