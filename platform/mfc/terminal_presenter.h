// The terminal presenter: asks dialogs, file dialogs and message boxes on the command line.
#pragma once

#include "platform/mfc/presenter.h"

#include <optional>
#include <string>
#include <string_view>

// Where the terminal presenter reads answers and writes text; the shell implements it over its
// command line, so a script answers dialogs as it answers prompts. UTF-8 text.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Shows `prompt` and reads one line without its line feed; nullopt at the end of input or for
  // the shell's cancel word.
  virtual std::optional<std::string> readLine(std::string_view prompt) = 0;
  // The same for a file name (a terminal completes file names); by default readLine.
  virtual std::optional<std::string> readFileName(std::string_view prompt) {
    return readLine(prompt);
  }
  virtual void write(std::string_view text) = 0;
  // "?" at a prompt: shows what the prompt takes, e.g. "Yes or No (y, n); Enter takes No". By
  // default as a line.
  virtual void showAnswers(std::string_view accepted);
  // `answer` is not one that the prompt `question` takes ("Y axis points upwards [Yes/No]"),
  // because of `why` (may be empty: not one of the answers). True: ask again, the reason shown;
  // false: give up, and the prompt ends as at the end of input (a script stops there: its next
  // lines were written for the question that should have been answered). By default shows `why`,
  // or that the answer is none, and `accepted`, and asks again.
  virtual bool refuseAnswer(std::string_view answer, std::string_view question,
                            std::string_view why, std::string_view accepted);
};

// Dialog: the caption, then each control in template (tab) order: a check box as
// "<text> [Yes/No] <No>: " (its state as default), a static text as a line; then the push buttons
// as "OK/Cancel <OK>: " with the default button as default. "&" access keys are not shown. Enter
// takes the default; answers are case-insensitive ("y"/"n" for Yes/No, a button's access key for
// the button); "?" lists the answers; any other answer goes to LineSource::refuseAnswer.
// File dialog: "<title>: <filter description> <initial name>: "; an existing file (with
// OFN_OVERWRITEPROMPT) asks "<path> already exists. Replace it? [Yes/No] <No>: ". A name the dialog
// refuses (a folder, a missing folder) goes to LineSource::refuseAnswer.
// Message box: the caption and the text, each on a line; MB_OK needs no answer, other styles ask
// for a button ("Yes/No <Yes>: ").
// About box: the title, the version and the description, each on a line.
class TerminalPresenter : public Presenter {
 public:
  explicit TerminalPresenter(LineSource& lines) : m_lines(lines) {}

  std::optional<int> runDialog(DialogSession& dialog) override;
  std::optional<std::u16string> askFileName(const FileDialogRequest& request) override;
  std::optional<bool> confirmReplace(const std::u16string& path, HWND owner) override;
  bool refuseFileName(const FileDialogRequest& request, const std::u16string& answer,
                      const std::u16string& why) override;
  int showMessageBox(const MessageBoxRequest& request) override;
  void showAbout(const AboutBoxRequest& request) override;

 private:
  LineSource& m_lines;
};
