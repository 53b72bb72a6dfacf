// A selection prompt on the command line: answers in the selection language until an empty one.
#include "cadhost/shell/selection_prompt.h"

#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"

#include <variant>

namespace cadshell {

// Gathers entity indices in one SelectionBuilder across repeated prompts. Each text answer is
// parsed, added and its counts printed; help requests and refused answers leave the builder
// unchanged. An answer that is not text returns nullopt and drops everything picked so far.
std::optional<std::vector<size_t>> runSelectionPrompt(
    CommandLine& commandLine, std::u16string_view prompt, PromptKind kind, const EntityTable& table,
    const std::function<void(const std::vector<size_t>&)>& selected) {
  SelectionBuilder builder(table);
  while (true) {
    const Answer answer = commandLine.ask(prompt, kind);
    if (!answer.isText()) return std::nullopt;
    if (TrimAsciiSpace(answer.text) == u"?") {
      commandLine.showAnswers(selectionLanguageHint());
      continue;
    }
    const SelectionAnswer parsed = parseSelectionAnswer(answer.text);
    // Finishing at the first prompt returns an empty vector, not nullopt, so a caller can tell
    // "nothing picked" from a cancel.
    if (std::holds_alternative<FinishSelection>(parsed)) return builder.takeSelected();
    if (const auto* bad = std::get_if<BadSelection>(&parsed)) {
      if (!commandLine.refuseAnswer(TrimAsciiSpace(answer.text), questionOf(prompt), bad->message,
                                    selectionLanguageHint()))
        return std::nullopt;
      continue;
    }
    const auto added = builder.add(parsed);
    commandLine.printLine(describeAdded(added, builder.selected().size()));
    if (selected) selected(builder.selected());
  }
}

}  // namespace cadshell
