// The scripted presenter: answers from queues, records what was shown.
#include "platform/mfc/scripted_presenter.h"

// Plays the person's part in a test without any user interface. The answer methods fill one
// first-in, first-out queue for each kind of question, and the overridden Presenter methods record
// the request before taking the front answer. The order matters only within a kind: a file name
// may be queued before or after a dialog's answer. An empty queue does not block or fail but acts
// as a person who gave no answer.
void ScriptedPresenter::answerDialog(int button, std::vector<std::pair<int, UINT>> checks) {
  m_dialogAnswers.push_back({std::move(checks), button});
}

// The entry without a button still takes one turn, so answers queued behind it stay matched to
// later dialogs.
void ScriptedPresenter::answerDialogWithNothing() { m_dialogAnswers.push_back({{}, std::nullopt}); }

void ScriptedPresenter::answerFileName(std::u16string name) {
  m_fileAnswers.emplace_back(std::move(name));
}

void ScriptedPresenter::answerFileNameWithNothing() { m_fileAnswers.emplace_back(std::nullopt); }

void ScriptedPresenter::answerReplace(bool replace) { m_replaceAnswers.push_back(replace); }

void ScriptedPresenter::answerMessageBox(int result) { m_messageBoxAnswers.push_back(result); }

std::optional<int> ScriptedPresenter::runDialog(DialogSession& dialog) {
  const DialogTemplate& dialogTemplate = dialog.dialogTemplate();
  ShownDialog shown;
  shown.templateId = dialogTemplate.id;
  shown.caption = dialogTemplate.caption != nullptr ? dialogTemplate.caption : u"";
  shown.owner = dialog.owner();
  for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) {
    const DialogControlTemplate& control = dialogTemplate.controls[i];
    // Check states are read before the scripted answer is applied, so the record holds what the
    // dialog offered, not what was chosen. Null template strings are stored as empty ones.
    shown.controls.push_back({control.id, control.className != nullptr ? control.className : u"",
                              control.text != nullptr ? control.text : u"",
                              dialog.checkState(control.id)});
  }
  dialogs.push_back(std::move(shown));
  if (m_dialogAnswers.empty()) return std::nullopt;
  DialogAnswer answer = std::move(m_dialogAnswers.front());
  m_dialogAnswers.pop_front();
  // States go into the session before the button is returned, as if the person had ticked the
  // boxes and then pressed it.
  for (const auto& [id, state] : answer.checks) dialog.setCheckState(id, state);
  return answer.button;
}

std::optional<std::u16string> ScriptedPresenter::askFileName(const FileDialogRequest& request) {
  fileDialogs.push_back(request);
  // Nullopt means no answer, whereas a queued empty string is an answer and is returned as one.
  if (m_fileAnswers.empty()) return std::nullopt;
  std::optional<std::u16string> answer = std::move(m_fileAnswers.front());
  m_fileAnswers.pop_front();
  return answer;
}

std::optional<bool> ScriptedPresenter::confirmReplace(const std::u16string& path, HWND) {
  replaceQuestions.push_back(path);
  if (m_replaceAnswers.empty()) return std::nullopt;
  const bool answer = m_replaceAnswers.front();
  m_replaceAnswers.pop_front();
  return answer;
}

int ScriptedPresenter::showMessageBox(const MessageBoxRequest& request) {
  messageBoxes.push_back(request);
  // An MB_OK box leaves the queue alone, so tests queue results only for boxes with a real choice.
  // The mask removes icon and default-button bits before the comparison.
  if ((request.style & MB_TYPEMASK) == MB_OK) return IDOK;  // needs no answer
  if (m_messageBoxAnswers.empty()) return UnansweredMessageBoxResult(request.style);
  const int answer = m_messageBoxAnswers.front();
  m_messageBoxAnswers.pop_front();
  return answer;
}

void ScriptedPresenter::showAbout(const AboutBoxRequest& request) { aboutBoxes.push_back(request); }

int ScriptedPresenter::openDocument(const std::u16string& path, HWND owner) {
  openedDocuments.emplace_back(path, owner);
  // The request is recorded in both cases; without a preset result the base class really opens the
  // document.
  return m_openResult ? *m_openResult : Presenter::openDocument(path, owner);
}
