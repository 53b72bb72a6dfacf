// The terminal presenter's line source over the shell's command line: dialogs are answered from
// the same input as prompts, with the same cancel word.
#pragma once

#include "cadhost/shell/command_line.h"
#include "platform/mfc/terminal_presenter.h"

namespace cadshell {

class PresenterLines final : public ::LineSource {
 public:
  explicit PresenterLines(CommandLine& commandLine) : commandLine_(commandLine) {}
  // nullopt for the cancel word, Ctrl-C and the end of the input.
  std::optional<std::string> readLine(std::string_view prompt) override;
  void write(std::string_view text) override;

 private:
  CommandLine& commandLine_;
};

}  // namespace cadshell
