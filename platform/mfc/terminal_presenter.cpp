// The terminal presenter: dialogs, file dialogs and message boxes asked on the command line.
#include "platform/mfc/terminal_presenter.h"

#include "platform/mfc/ascii_text.h"
#include "platform/mfc/utf_convert.h"

#include <string>
#include <vector>

namespace {

struct Choice {
  std::string label;  // shown, without "&"
  std::string key;    // access key, folded; may be empty
  int result;
};

// Asks "<a>/<b> <default>: " until an answer names a choice; nullopt when input ends.
std::optional<int> AskChoice(LineSource& lines, std::string_view lead,
                             const std::vector<Choice>& choices, std::size_t defaultIndex) {
  std::string prompt(lead);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) prompt += '/';
    prompt += choices[i].label;
  }
  prompt += " <" + choices[defaultIndex].label + ">: ";
  for (;;) {
    const std::optional<std::string> line = lines.readLine(prompt);
    if (!line) return std::nullopt;
    const std::string answer = ToLowerAscii(TrimAsciiSpace(*line));
    if (answer.empty()) return choices[defaultIndex].result;
    for (const Choice& choice : choices)
      if (answer == ToLowerAscii(choice.label)) return choice.result;
    for (const Choice& choice : choices)
      if (!choice.key.empty() && answer == choice.key) return choice.result;
  }
}

std::optional<bool> AskYesNo(LineSource& lines, const std::string& question, bool yesByDefault) {
  const std::string prompt = question + " [Yes/No] <" + (yesByDefault ? "Yes" : "No") + ">: ";
  for (;;) {
    const std::optional<std::string> line = lines.readLine(prompt);
    if (!line) return std::nullopt;
    const std::string reply = ToLowerAscii(TrimAsciiSpace(*line));
    if (reply.empty()) return yesByDefault;
    if (reply == "yes" || reply == "y") return true;
    if (reply == "no" || reply == "n") return false;
  }
}

std::string CheckStateLabel(UINT state) {
  return state == BST_CHECKED ? "Yes" : state == BST_INDETERMINATE ? "Mixed" : "No";
}

std::vector<Choice> MessageBoxChoices(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{"OK", "o", IDOK}, {"Cancel", "c", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{"Abort", "a", IDABORT}, {"Retry", "r", IDRETRY}, {"Ignore", "i", IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{"Yes", "y", IDYES}, {"No", "n", IDNO}, {"Cancel", "c", IDCANCEL}};
    case MB_YESNO:
      return {{"Yes", "y", IDYES}, {"No", "n", IDNO}};
    case MB_RETRYCANCEL:
      return {{"Retry", "r", IDRETRY}, {"Cancel", "c", IDCANCEL}};
    default:
      return {{"OK", "o", IDOK}};
  }
}

}  // namespace

std::optional<int> TerminalPresenter::runDialog(DialogSession& dialog) {
  const DialogTemplate& dialogTemplate = dialog.dialogTemplate();
  m_lines.write(ConvertUtf16ToUtf8(AfxStripAccessKey(dialogTemplate.caption)) + "\n");
  std::vector<Choice> buttons;
  std::size_t defaultIndex = 0;
  const DialogControlTemplate* defaultButton = FindDefaultButton(dialogTemplate);
  for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) {
    const DialogControlTemplate& control = dialogTemplate.controls[i];
    if ((control.style & WS_VISIBLE) == 0 || (control.style & WS_DISABLED) != 0) continue;
    const std::string text = ConvertUtf16ToUtf8(AfxStripAccessKey(control.text));
    if (IsCheckBox(control)) {
      const UINT state = dialog.checkState(control.id);
      const std::string prompt = text + " [Yes/No] <" + CheckStateLabel(state) + ">: ";
      for (;;) {
        const std::optional<std::string> line = m_lines.readLine(prompt);
        if (!line) return std::nullopt;
        const std::string reply = ToLowerAscii(TrimAsciiSpace(*line));
        if (reply.empty()) break;
        if (reply == "yes" || reply == "y") {
          dialog.setCheckState(control.id, BST_CHECKED);
          break;
        }
        if (reply == "no" || reply == "n") {
          dialog.setCheckState(control.id, BST_UNCHECKED);
          break;
        }
      }
    } else if (IsPushButton(control)) {
      if (&control == defaultButton) defaultIndex = buttons.size();
      const char16_t access = AfxAccessKey(control.text);
      const std::string key = access != 0 && access < 0x80
                                  ? ToLowerAscii(std::string(1, static_cast<char>(access)))
                                  : "";
      buttons.push_back({text, key, control.id});
    } else if (!text.empty() && control.className != nullptr &&
               std::u16string_view(control.className) == u"Static") {
      m_lines.write(text + "\n");
    }
  }
  if (buttons.empty()) return IDOK;
  return AskChoice(m_lines, "", buttons, defaultIndex);
}

std::optional<std::u16string> TerminalPresenter::askFileName(const FileDialogRequest& request) {
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + string here.
  std::string prompt = ConvertUtf16ToUtf8(request.title);
  prompt.append(":");
  if (!request.filters.empty())
    prompt.append(" ").append(ConvertUtf16ToUtf8(request.filters.front().first));
  if (!request.initialName.empty())
    prompt.append(" <").append(ConvertUtf16ToUtf8(request.initialName)).append(">");
  prompt.append(": ");
  const std::optional<std::string> line = m_lines.readLine(prompt);
  if (!line) return std::nullopt;
  return ConvertUtf8ToUtf16(TrimAsciiSpace(*line));
}

std::optional<bool> TerminalPresenter::confirmReplace(const std::u16string& path, HWND) {
  return AskYesNo(m_lines, ConvertUtf16ToUtf8(path) + " already exists. Replace it?", false);
}

int TerminalPresenter::showMessageBox(const MessageBoxRequest& request) {
  if (!request.caption.empty()) m_lines.write(ConvertUtf16ToUtf8(request.caption) + "\n");
  m_lines.write(ConvertUtf16ToUtf8(request.text) + "\n");
  const std::vector<Choice> choices = MessageBoxChoices(request.style);
  if (choices.size() == 1) return choices.front().result;
  std::size_t defaultIndex = 0;
  if ((request.style & MB_DEFMASK) == MB_DEFBUTTON2) defaultIndex = 1;
  if ((request.style & MB_DEFMASK) == MB_DEFBUTTON3) defaultIndex = 2;
  if (defaultIndex >= choices.size()) defaultIndex = 0;
  const std::optional<int> answer = AskChoice(m_lines, "", choices, defaultIndex);
  return answer ? *answer : UnansweredMessageBoxResult(request.style);
}

void TerminalPresenter::showAbout(const AboutBoxRequest& request) {
  m_lines.write(ConvertUtf16ToUtf8(request.title) + "\n");
  if (!request.version.empty()) m_lines.write(ConvertUtf16ToUtf8(request.version) + "\n");
  if (!request.description.empty()) m_lines.write(ConvertUtf16ToUtf8(request.description) + "\n");
}
