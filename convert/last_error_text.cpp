// LastErrorText and the one way a host error becomes its text.
#include "convert/last_error_text.h"

CString LastErrorText;

void SetLastErrorText(const OdError& error) {
  const OdString description = error.description();
  LastErrorText.Format(u"%s", description.c_str());
}
