// Messages of the shell with a severity: whether something failed is read from the severity, never
// from the words of a message.
#pragma once

#include <string>

namespace cadshell {

enum class Severity { Warning, Error };

struct Diagnostic {
  Severity severity = Severity::Error;
  std::u16string message;  // without the "warning: " or "error: " that formatDiagnostic puts first
};

// "warning: <message>" or "error: <message>", as the command line shows it.
std::u16string formatDiagnostic(const Diagnostic& diagnostic);

// What the exception being handled says, for messages: a host error's description, "*Cancel*" for a
// cancel, a standard exception's what(), or "unknown exception". Call inside a catch block only.
std::u16string describeCurrentException();

}  // namespace cadshell
