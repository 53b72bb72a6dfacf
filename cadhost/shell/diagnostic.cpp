// Diagnostics as the command line shows them, and the text of an escaped exception.
#include "cadhost/shell/diagnostic.h"

#include "host/od_error.h"
#include "platform/text/utf_convert.h"

#include <exception>

namespace cadshell {

std::u16string formatDiagnostic(const Diagnostic& diagnostic) {
  return (diagnostic.severity == Severity::Error ? u"error: " : u"warning: ") + diagnostic.message;
}

std::u16string describeCurrentException() {
  try {
    throw;
  } catch (const OdError& e) {
    return e.description().str();
  } catch (const OdEdCancel&) {
    return u"*Cancel*";
  } catch (const std::exception& e) {
    return ConvertUtf8ToUtf16(e.what());
  } catch (...) {
    return u"unknown exception";
  }
}

}  // namespace cadshell
