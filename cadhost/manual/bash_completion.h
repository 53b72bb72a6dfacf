// A program's bash completion script, made from its option table.
#pragma once

#include "cadhost/options/option_table.h"

#include <string>

namespace cadmanual {

// A script for bash-completion's completions folder: after an option its value (the choices,
// or files of the kind the row names), else the options after "-", else operands (drawings:
// .dxf and .dwg; folders).
std::string bashCompletion(const cadoptions::ProgramOptions& table);

}  // namespace cadmanual
