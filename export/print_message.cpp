// PrintMessage: format in the module, print through the host.
#include "export/print_message.h"

#include "platform/mfc/cstring.h"

#include <cstdarg>

void PrintMessage(OdDbUserIO* userIO, const char16_t* format, ...) {
  CString text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  userIO->putString(OdString(text.GetString()));
}
