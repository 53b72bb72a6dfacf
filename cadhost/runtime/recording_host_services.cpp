// RecordingHostServices: records prints, prompts and host commands; answers selections from a
// queue.
#include "cadhost/runtime/testing.h"
#include "platform/text/utf_convert.h"

namespace cadrt::testing {

RecordingHostServices::RecordingHostServices() { setHostServices(this); }
RecordingHostServices::~RecordingHostServices() { setHostServices(nullptr); }

void RecordingHostServices::queueSelection(std::vector<OdDbObjectId> ids) {
  m_answers.emplace_back(std::move(ids));
}
// An entry without a value stands for a cancel, so cancels and selections share one queue and keep
// their order.
void RecordingHostServices::queueCancel() { m_answers.emplace_back(std::nullopt); }

std::u16string RecordingHostServices::printedText() const {
  std::u16string all;
  for (const std::u16string& p : prints) all += p;
  return all;
}

std::string RecordingHostServices::printedUtf8() const { return ConvertUtf16ToUtf8(printedText()); }

void RecordingHostServices::print(std::u16string_view text) { prints.emplace_back(text); }

std::optional<std::vector<OdDbObjectId>> RecordingHostServices::select(Database&,
                                                                       std::u16string_view prompt) {
  prompts.emplace_back(prompt);
  // An empty queue also counts as a cancel. After one queued selection and one queued cancel, the
  // first call returns the ids, the second uses up the cancel, and a third finds nothing and
  // cancels too.
  if (m_answers.empty() || !m_answers.front()) {
    if (!m_answers.empty()) m_answers.pop_front();
    return std::nullopt;
  }
  std::vector<OdDbObjectId> ids = std::move(*m_answers.front());
  m_answers.pop_front();
  return ids;
}

void RecordingHostServices::runCommand(std::u16string_view name,
                                       std::span<const std::u16string> args) {
  // The arguments are copied because the span only borrows the caller's strings.
  commands.push_back(
      Command{std::u16string(name), std::vector<std::u16string>(args.begin(), args.end())});
}

void RecordingHostServices::runMenuCommand(std::u16string_view text) {
  menuCommands.emplace_back(text);
}

}  // namespace cadrt::testing
