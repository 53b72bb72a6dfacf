// The terminal presenter: dialogs, file dialogs and message boxes asked on the command line.
#include "platform/mfc/terminal_presenter.h"

#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <string>
#include <vector>

namespace {

// Turns dialogs, file dialogs and message boxes into questions typed on a LineSource. Buttons and
// check box values become lists of choices, and one loop shows the prompt, matches the answer and
// gives the result. When no line comes, or a refusal ends the question, nullopt travels up: it
// cancels a dialog or file dialog, and a message box falls back to its unanswered result. Check
// states go into the session as each box is answered, before a button is chosen.
struct Choice {
  std::string label;  // shown, without "&"
  std::string key;    // access key, folded; may be empty
  int result;
};

// "Yes or No (y, n); Enter takes No": what "?" shows and a refusal explains.
std::string DescribeChoices(const std::vector<Choice>& choices, std::string_view enterLabel) {
  std::string text;
  std::string keys;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Only the last label is joined with "or": three choices read "Yes, No or Cancel".
    if (i > 0) text += i + 1 == choices.size() ? " or " : ", ";
    text += choices[i].label;
    // A choice without a key still shows its label; when no choice has a key, the parentheses are
    // left out too.
    if (choices[i].key.empty()) continue;
    if (!keys.empty()) keys += ", ";
    keys += choices[i].key;
  }
  if (!keys.empty()) text.append(" (").append(keys).append(")");
  text += "; Enter takes ";
  text += enterLabel;
  return text;
}

// Asks "<question> <enterLabel>: " until an answer names a choice by its label or access key (any
// case); Enter gives `enterResult`. nullopt when no answer came or the line source gave up.
std::optional<int> AskChoice(LineSource& lines, const std::string& question,
                             const std::vector<Choice>& choices, const std::string& enterLabel,
                             int enterResult) {
  std::string prompt = question;
  prompt.append(" <").append(enterLabel).append(">: ");
  const std::string accepted = DescribeChoices(choices, enterLabel);
  for (;;) {
    const std::optional<std::string> line = lines.readLine(prompt);
    if (!line) return std::nullopt;
    // The answer is folded here and labels are folded when compared, but keys are compared as
    // stored, so a Choice must carry its key in lower case.
    const std::string answer = ToLowerAscii(TrimAsciiSpace(*line));
    // The Enter result need not be one of the choices: a check box in the indeterminate state
    // passes that state, which cannot be typed.
    if (answer.empty()) return enterResult;
    // All labels are tried before any key, so a full label wins over another choice's equal access
    // key. Among equal keys the first choice wins.
    for (const Choice& choice : choices)
      if (answer == ToLowerAscii(choice.label)) return choice.result;
    for (const Choice& choice : choices)
      if (!choice.key.empty() && answer == choice.key) return choice.result;
    if (answer == "?") {
      lines.showAnswers(accepted);
      continue;
    }
    // The refusal gets the answer as typed apart from outer spaces, and an empty reason, which
    // means that it names no choice.
    if (!lines.refuseAnswer(TrimAsciiSpace(*line), question, "", accepted)) return std::nullopt;
  }
}

// "<question> [Yes/No] <default>: ".
std::optional<bool> AskYesNo(LineSource& lines, const std::string& question, bool yesByDefault) {
  const std::vector<Choice> choices = {{"Yes", "y", 1}, {"No", "n", 0}};
  const std::optional<int> answer = AskChoice(lines, question + " [Yes/No]", choices,
                                              yesByDefault ? "Yes" : "No", yesByDefault ? 1 : 0);
  if (!answer) return std::nullopt;
  // No answer was kept apart from No above, because confirmReplace passes nullopt on to cancel the
  // whole file dialog.
  return *answer == 1;
}

// "OK/Cancel".
std::string JoinLabels(const std::vector<Choice>& choices) {
  std::string text;
  for (const Choice& choice : choices) {
    if (!text.empty()) text += '/';
    text += choice.label;
  }
  return text;
}

// Names the state that Enter keeps, for the prompt of a check box. A value other than checked or
// indeterminate reads as "No".
std::string CheckStateLabel(UINT state) {
  return state == BST_CHECKED ? "Yes" : state == BST_INDETERMINATE ? "Mixed" : "No";
}

// Keeps the order of MessageBoxButtons, on which showMessageBox relies when it picks the default
// by position.
std::vector<Choice> MessageBoxChoices(UINT type) {
  std::vector<Choice> choices;
  for (const MessageBoxButton& button : MessageBoxButtons(type))
    choices.push_back({std::string(button.label), std::string(button.key), button.result});
  return choices;
}

}  // namespace

void LineSource::showAnswers(std::string_view accepted) { write(std::string(accepted) + "\n"); }

// Without a reason, "maybe" at a Yes/No prompt gives "'maybe' is not an answer; Yes or No (y, n);
// Enter takes No". With a reason, the answer itself is not repeated. This default always asks
// again, so a source that has to stop at a wrong answer must override it.
bool LineSource::refuseAnswer(std::string_view answer, std::string_view, std::string_view why,
                              std::string_view accepted) {
  std::string text;
  if (why.empty()) {
    text.append("'").append(answer).append("' is not an answer");
  } else {
    text = why;
  }
  if (!accepted.empty()) text.append("; ").append(accepted);
  text.push_back('\n');
  write(text);
  return true;
}

// Goes through the controls once, asking check boxes on the way but only collecting push buttons,
// so the button question comes last even if buttons stand earlier in the template. If the answers
// stop midway, the states already set stay in the session and nullopt reports the cancel.
std::optional<int> TerminalPresenter::runDialog(DialogSession& dialog) {
  const DialogTemplate& dialogTemplate = dialog.dialogTemplate();
  m_lines.write(ConvertUtf16ToUtf8(AfxStripAccessKey(dialogTemplate.caption)) + "\n");
  std::vector<Choice> buttons;
  std::size_t defaultIndex = 0;
  const DialogControlTemplate* defaultButton = FindDefaultButton(dialogTemplate);
  for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) {
    const DialogControlTemplate& control = dialogTemplate.controls[i];
    // A skipped check box keeps its state in the session. If the default button is skipped,
    // defaultIndex stays 0 and Enter takes the first button collected.
    if ((control.style & WS_VISIBLE) == 0 || (control.style & WS_DISABLED) != 0) continue;
    const std::string text = ConvertUtf16ToUtf8(AfxStripAccessKey(control.text));
    if (IsCheckBox(control)) {
      // Enter keeps the state, an indeterminate one too.
      const UINT state = dialog.checkState(control.id);
      // The results are the BST_ values themselves, so the answer can go straight into
      // setCheckState.
      const std::vector<Choice> choices = {{"Yes", "y", BST_CHECKED}, {"No", "n", BST_UNCHECKED}};
      const std::optional<int> answer = AskChoice(m_lines, text + " [Yes/No]", choices,
                                                  CheckStateLabel(state), static_cast<int>(state));
      if (!answer) return std::nullopt;
      dialog.setCheckState(control.id, static_cast<UINT>(*answer));
    } else if (IsPushButton(control)) {
      // The size before push_back is the index this button is about to get. Comparing addresses
      // works because FindDefaultButton points into the same array.
      if (&control == defaultButton) defaultIndex = buttons.size();
      const char16_t access = AfxAccessKey(control.text);
      // The key is a single UTF-8 byte, so an access key outside ASCII is dropped and that button
      // is chosen by its label. "&Cancel" gives "c".
      const std::string key = access != 0 && access < 0x80
                                  ? ToLowerAscii(std::string(1, static_cast<char>(access)))
                                  : "";
      buttons.push_back({text, key, control.id});
    } else if (!text.empty() && control.className != nullptr &&
               std::u16string_view(control.className) == u"Static") {
      m_lines.write(text + "\n");
    }
  }
  // With no usable button there is nothing to ask, and the dialog ends as if OK had been chosen.
  if (buttons.empty()) return IDOK;
  return AskChoice(m_lines, JoinLabels(buttons), buttons, buttons[defaultIndex].label,
                   buttons[defaultIndex].result);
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
  std::string accepted = request.openFile ? "the name of an existing file" : "a file name";
  accepted += ", relative to the current folder or absolute";
  if (!request.initialName.empty())
    accepted.append("; Enter takes ").append(ConvertUtf16ToUtf8(request.initialName));
  for (;;) {
    const std::optional<std::string> line = m_lines.readFileName(prompt);
    if (!line) return std::nullopt;
    const std::string_view name = TrimAsciiSpace(*line);
    // An empty line is returned as it is, and the caller takes it for the initial name. Since "?"
    // alone asks for help, a file of that name has to be typed as "./?".
    if (name != "?") return ConvertUtf8ToUtf16(name);
    m_lines.showAnswers(accepted);
  }
}

std::optional<bool> TerminalPresenter::confirmReplace(const std::u16string& path, HWND) {
  // The default is No, so a stray Enter does not replace the file.
  return AskYesNo(m_lines, ConvertUtf16ToUtf8(path) + " already exists. Replace it?", false);
}

bool TerminalPresenter::refuseFileName(const FileDialogRequest& request,
                                       const std::u16string& answer, const std::u16string& why) {
  return m_lines.refuseAnswer(ConvertUtf16ToUtf8(answer), ConvertUtf16ToUtf8(request.title),
                              ConvertUtf16ToUtf8(why), "");
}

int TerminalPresenter::showMessageBox(const MessageBoxRequest& request) {
  if (!request.caption.empty()) m_lines.write(ConvertUtf16ToUtf8(request.caption) + "\n");
  m_lines.write(ConvertUtf16ToUtf8(request.text) + "\n");
  const std::vector<Choice> choices = MessageBoxChoices(request.style);
  // A single button leaves no choice, so no line is read; reading one would use up a script's
  // answer to the next prompt.
  if (choices.size() == 1) return choices.front().result;
  std::size_t defaultIndex = 0;
  // The default-button bits also hold a number. MB_YESNO | MB_DEFBUTTON2 gives index 1, so Enter
  // takes No; MB_DEFBUTTON3 on that box gives 2, past its two buttons, and falls back to 0, Yes.
  if ((request.style & MB_DEFMASK) == MB_DEFBUTTON2) defaultIndex = 1;
  if ((request.style & MB_DEFMASK) == MB_DEFBUTTON3) defaultIndex = 2;
  if (defaultIndex >= choices.size()) defaultIndex = 0;
  const std::optional<int> answer =
      AskChoice(m_lines, JoinLabels(choices), choices, choices[defaultIndex].label,
                choices[defaultIndex].result);
  // The interface has no "no answer" for a message box, so the end of input must become one of its
  // buttons.
  return answer ? *answer : UnansweredMessageBoxResult(request.style);
}

void TerminalPresenter::showAbout(const AboutBoxRequest& request) {
  m_lines.write(ConvertUtf16ToUtf8(request.title) + "\n");
  // Empty parts are skipped so that they leave no blank lines.
  if (!request.version.empty()) m_lines.write(ConvertUtf16ToUtf8(request.version) + "\n");
  if (!request.description.empty()) m_lines.write(ConvertUtf16ToUtf8(request.description) + "\n");
}
