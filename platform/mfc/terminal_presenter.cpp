// The terminal presenter: dialogs, file dialogs and message boxes asked on the command line.
#include "platform/mfc/terminal_presenter.h"

#include "platform/mfc/utf_convert.h"

#include <string>
#include <vector>

namespace {

std::string Utf8(std::u16string_view text) { return ConvertUtf16ToUtf8(text); }

std::string Trim(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
    --end;
  return std::string(text.substr(start, end - start));
}

// Lower-case for ASCII letters; other text is compared as it is.
std::string Fold(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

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
    const std::string answer = Fold(Trim(*line));
    if (answer.empty()) return choices[defaultIndex].result;
    for (const Choice& choice : choices)
      if (answer == Fold(choice.label)) return choice.result;
    for (const Choice& choice : choices)
      if (!choice.key.empty() && answer == choice.key) return choice.result;
  }
}

std::optional<bool> AskYesNo(LineSource& lines, const std::string& question, bool yesByDefault) {
  const std::string prompt = question + " [Yes/No] <" + (yesByDefault ? "Yes" : "No") + ">: ";
  for (;;) {
    const std::optional<std::string> line = lines.readLine(prompt);
    if (!line) return std::nullopt;
    const std::string reply = Fold(Trim(*line));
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
  m_lines.write(Utf8(AfxStripAccessKey(dialogTemplate.caption)) + "\n");
  std::vector<Choice> buttons;
  std::size_t defaultIndex = 0;
  const DialogControlTemplate* defaultButton = FindDefaultButton(dialogTemplate);
  for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) {
    const DialogControlTemplate& control = dialogTemplate.controls[i];
    if ((control.style & WS_VISIBLE) == 0 || (control.style & WS_DISABLED) != 0) continue;
    const std::string text = Utf8(AfxStripAccessKey(control.text));
    if (IsCheckBox(control)) {
      const UINT state = dialog.checkState(control.id);
      const std::string prompt = text + " [Yes/No] <" + CheckStateLabel(state) + ">: ";
      for (;;) {
        const std::optional<std::string> line = m_lines.readLine(prompt);
        if (!line) return std::nullopt;
        const std::string reply = Fold(Trim(*line));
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
      const std::string key =
          access != 0 && access < 0x80 ? Fold(std::string(1, static_cast<char>(access))) : "";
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
  std::string prompt = Utf8(request.title);
  prompt.append(":");
  if (!request.filters.empty()) prompt.append(" ").append(Utf8(request.filters.front().first));
  if (!request.initialName.empty())
    prompt.append(" <").append(Utf8(request.initialName)).append(">");
  prompt.append(": ");
  const std::optional<std::string> line = m_lines.readLine(prompt);
  if (!line) return std::nullopt;
  return ConvertUtf8ToUtf16(Trim(*line));
}

std::optional<bool> TerminalPresenter::confirmReplace(const std::u16string& path, HWND) {
  return AskYesNo(m_lines, Utf8(path) + " already exists. Replace it?", false);
}

int TerminalPresenter::showMessageBox(const MessageBoxRequest& request) {
  if (!request.caption.empty()) m_lines.write(Utf8(request.caption) + "\n");
  m_lines.write(Utf8(request.text) + "\n");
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
  m_lines.write(Utf8(request.title) + "\n");
  if (!request.version.empty()) m_lines.write(Utf8(request.version) + "\n");
  if (!request.description.empty()) m_lines.write(Utf8(request.description) + "\n");
}
