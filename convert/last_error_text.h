// LastErrorText: the module-wide reason of the latest failed selection, walk, dispatch or
// conversion, printed by the export flow when the selection fails.
#pragma once

#include "host/od_error.h"
#include "platform/mfc/cstring.h"

// Empty when the module loads; every failure replaces it, success never clears it.
extern CString LastErrorText;

// LastErrorText = the host error's description, unchanged.
void SetLastErrorText(const OdError& error);
