// The Help command's help file and the About command's About box.
#pragma once

#include "platform/mfc/win_types.h"

// Opens Vantril_Bricscad.chm beside the module with the desktop's opener; when that fails, shows
// "Error displaying help file" captioned with the product title. owner may be null (no owner).
void ShowHelpFile(HINSTANCE& instance, HWND* owner);

// Shows the About box titled with the product title. owner may be null (no owner).
void ShowAboutBox(HWND* owner);
