// AskExportOptions: the export options step, shown after the output file was chosen.
#pragma once

#include "platform/mfc/win_types.h"

// Shows the options dialog (owner: *owner, or none when owner is null) with the module's own
// resources current. Result 1: confirmed, *yUp is 0 or 1. Result 0: cancelled, *yUp untouched.
// Result -1: the dialog could not be shown (its template is missing), *yUp untouched; the export
// must not go on with a setting the user never saw.
int AskExportOptions(HWND* owner, int* yUp);
