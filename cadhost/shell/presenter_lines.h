// The terminal presenter's line source over the shell's command line: dialogs are answered from
// the same input as prompts, with the same cancel word.
#pragma once

#include "cadhost/shell/command_line.h"
#include "cadhost/shell/command_outcome.h"
#include "platform/mfc/terminal_presenter.h"

#include <optional>
#include <string>
#include <vector>

namespace cadshell {

class PresenterLines final : public ::LineSource {
 public:
  explicit PresenterLines(CommandLine& commandLine) : commandLine_(commandLine) {}
  // nullopt for the cancel word, Ctrl-C and the end of the input.
  std::optional<std::string> readLine(std::string_view prompt) override;
  std::optional<std::string> readFileName(std::string_view prompt) override;
  void write(std::string_view text) override;
  void showAnswers(std::string_view accepted) override;
  bool refuseAnswer(std::string_view answer, std::string_view question, std::string_view why,
                    std::string_view accepted) override;

 private:
  CommandLine& commandLine_;
};

// The terminal presenter as the shell shows it. With the host variable EXPERT at 2 or more, a
// question whether to replace an existing file is answered Yes, as CAD programs do, so that a
// script reads the same whether the file exists or not; the line is shown as answered.
class ShellPresenter final : public TerminalPresenter {
 public:
  ShellPresenter(PresenterLines& lines, CommandLine& commandLine)
      : TerminalPresenter(lines), commandLine_(commandLine) {}
  std::optional<bool> confirmReplace(const std::u16string& path, HWND owner) override;
  void noteFileChosen(const FileDialogRequest& request, const std::u16string& path) override;
  int showMessageBox(const MessageBoxRequest& request) override;

  // The text of the last warning or error box with only an OK button shown since the last call,
  // which the shell reads for the module's refusal to run without a drawing.
  std::optional<std::u16string> takeWarning();

  // After a command: names each file chosen in a Save As dialog that the command then wrote,
  // "wrote '/home/me/house.obj' (48213 bytes)", since the module's own text does not say where.
  // Returns the files it named.
  std::vector<WrittenFile> reportWrittenFiles();

 private:
  struct Chosen {
    std::u16string path;
    bool existed = false;
    unsigned long long inode = 0;
    long long modified = 0;  // nanoseconds
  };
  CommandLine& commandLine_;
  std::vector<Chosen> chosen_;
  std::optional<std::u16string> warning_;
};

}  // namespace cadshell
