// The framework's main header: text, application object, module state, windows, dialogs, file
// dialog, Win32 and C run-time calls, and the presenter they report to.
#pragma once

#include "platform/mfc/app.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/dialog_template.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/presenter.h"
#include "platform/mfc/win32.h"
#include "platform/mfc/win_types.h"
#include "platform/mfc/wnd.h"
