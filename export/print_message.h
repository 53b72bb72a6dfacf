// PrintMessage: printf-style text on the host's command line through the drawing's user IO.
#pragma once

#include "host/od_db_user_io.h"

// Formats `format` as CString::Format does (%s takes const char16_t*, %d an int) and prints the
// result as it is (no line feed added). userIO must not be null.
void PrintMessage(OdDbUserIO* userIO, const char16_t* format, ...);
