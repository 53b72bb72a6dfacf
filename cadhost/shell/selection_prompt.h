// A selection prompt on the command line: answers in the selection language until an empty one.
#pragma once

#include "cadhost/shell/command_line.h"
#include "cadhost/shell/selection_language.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace cadshell {

// Shows `prompt` again after every answer; prints "3 found" style counts after good answers and a
// reason with the language after bad ones. The indices are into `table`, in the order selected;
// nullopt when the prompt was cancelled or the input ended.
// `selected`, when given, hears the selection so far after each answer that changed it.
// `kind`: PromptKind::Selection or PromptKind::ModuleSelection, as the prompt is shown.
std::optional<std::vector<size_t>> runSelectionPrompt(
    CommandLine& commandLine, std::u16string_view prompt, PromptKind kind, const EntityTable& table,
    const std::function<void(const std::vector<size_t>&)>& selected = {});

}  // namespace cadshell
