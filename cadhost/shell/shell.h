// A cadhost session: the open drawing, the loaded modules, the menu bar and the command loop,
// and the host services the runtime calls back into.
#pragma once

#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/command_line.h"
#include "cadhost/shell/command_outcome.h"
#include "cadhost/shell/diagnostic.h"
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/menu_bar.h"
#include "cadhost/shell/module_failure.h"
#include "cadhost/shell/module_loader.h"
#include "cadhost/shell/options.h"
#include "cadhost/shell/presenter_lines.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cadview {
class ViewOwner;
}

namespace cadshell {

struct ShellView;  // shell_view.h

class Shell final : public cadrt::HostServices {
 public:
  // Installs itself as the runtime's host services; the command line must outlive the shell.
  explicit Shell(CommandLine& commandLine);
  // Unloads the modules (last loaded first), closes the drawing and restores the default services.
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Each reports what went wrong on the command line and marks the session as failed.
  bool openDrawing(const std::u16string& path);
  bool loadModule(const std::u16string& path);
  // name: the module's file name (with or without extension) or its path, as LOAD was given it.
  bool unloadModule(std::u16string_view name);

  // Runs the commands of a script file, as --script does, then goes back to the session's input;
  // a file that does not exist is no error. Used for the start-up script.
  void runStartupScript(const std::string& path);
  // Runs the commands of a script file (SCRIPT, or --script in a window), its lines answering
  // prompts and dialogs as --script's do, then goes back to the session's input. A script that
  // ends the session (QUIT) gives the session the exit status cadhost --script would end with;
  // so does one that a failed command stops, when `endSessionOnFailure` (a script given with
  // --script ends the session there, as in the terminal), while after a SCRIPT typed by a person
  // the person goes on.
  void runScriptFile(const std::string& path, bool endSessionOnFailure = false);
  // Where the commands of each loaded module are noted, so that a later session can say which
  // module to load for a command it does not know; unset: nothing is noted.
  void setKnownCommandsFile(std::optional<std::string> path) {
    knownCommandsFile_ = std::move(path);
  }
  void setStartupScriptPath(std::optional<std::string> path) { startupScript_ = std::move(path); }
  // The presenter whose file-dialog choices are reported after each module command; may be null.
  void setPresenter(ShellPresenter* presenter) { presenter_ = presenter; }
  // That presenter; may be null.
  ShellPresenter* presenter() const { return presenter_; }
  // After a module's command: names each file its file dialog chose and it then wrote
  // (ShellPresenter::reportWrittenFiles) and notes them in the running command's outcome with the
  // writer library's counts; returns how many.
  size_t reportWrittenFiles();
  // A built-in that runs a module's command on its own (OBJOUT) fails as that command fails:
  // `reason` is said after the command in a script and kept as the module's reason (cadbatch's
  // worker reads cadproduct::isNothingToExport reasons as nothing to export).
  void noteModuleFailure(std::u16string reason);

  // Unloads the modules (last loaded first) and closes the drawing; the destructor does it too.
  void close();
  // Reads the menu file; what went wrong is an error when typed, a warning from a module.
  bool loadMenuFile(const std::u16string& path, bool fromModule);
  // Ends the session once the running command returns (QUIT).
  void quit() { quit_ = true; }
  bool quitting() const { return quit_; }

  // Runs one command line as typed ("OPEN a.dxf", "_LIST"). False once QUIT was given.
  bool runCommandLine(std::u16string_view line);
  // Runs a transparent built-in's line ("ZOOM E", given as "'ZOOM E") inside the running command;
  // false when the line names no built-in that runs so (the prompt then takes it as typed).
  bool runTransparentLine(std::u16string_view line);
  // Reads and runs command lines until QUIT or the end of the input.
  void run();

  // Something failed: a drawing or module, an unknown command, a built-in's error, a module's
  // failure line (cadhost/product), an error that escaped a command, or the input
  // ended inside a prompt.
  bool failed() const { return failed_ || commandLine_.inputEndedInsidePrompt(); }
  // In a script a failed command ends the script at its line (the next lines were written for
  // what should have happened); with keepGoing the script runs on. A session on a terminal always
  // goes on.
  void setKeepGoing(bool keepGoing) { keepGoing_ = keepGoing; }
  // The outcome of the command that runs now, or of the last one run (command_outcome.h).
  const CommandOutcome& lastOutcome() const { return outcome_; }
  // The outcome of the first command that failed since the session started (or since
  // startAfresh); a failure outside a command line (a drawing or module given as an option) is
  // one too.
  const std::optional<CommandOutcome>& firstFailure() const { return firstFailure_; }
  // Every file the session's commands wrote, in the order written (the window offers the last OBJ
  // for looking at).
  const std::vector<WrittenFile>& writtenFiles() const { return writtenFiles_; }
  // Forgets the failures, an interruption, a QUIT and the files written, for a session that runs
  // one script after another (cadbatch's worker).
  void startAfresh();
  // Closes the open drawing (nothing is open afterwards).
  void closeDrawing();
  // 0 when nothing failed; kDrawingStatus when the first failure was a drawing that could not be
  // opened, 1 for any other. An interactive session always ends with 0. A script cut short by
  // Ctrl-C: kInterruptedStatus.
  int exitStatus() const;
  bool interrupted() const { return interrupted_; }
  static constexpr int kFailedStatus = 1;
  static constexpr int kUsageStatus = 2;
  static constexpr int kDrawingStatus = 3;
  static constexpr int kInterruptedStatus = 130;
  // Scripts that run scripts (SCRIPT in a script, in the start-up script) nest this deep at most:
  // a script that runs itself stops there with the chain of lines that ran it.
  static constexpr size_t kMaxScriptNesting = 16;

  cadrt::Database* drawing() const { return drawing_.get(); }
  const MenuBar& menuBar() const { return menuBar_; }
  CommandLine& commandLine() { return commandLine_; }
  // The built-in commands and those of the loaded modules, as Tab completes them.
  std::vector<std::string> commandNames() const;
  // A module's command is running: the drawing and the modules must stay as they are.
  bool moduleCommandRunning() const { return moduleCommandDepth_ > 0; }
  // The absolute paths of the loaded modules, in load order.
  std::vector<std::string> modulePaths() const;

  // The 3D view that PNGOUT, VPOINT, -VIEW and ZOOM turn and draw (shell_view.h); it starts afresh
  // for each drawing opened.
  ShellView& view();
  // The view state is `owner`'s from now on (a window's view shows and moves the same one).
  void shareView(std::shared_ptr<cadview::ViewOwner> owner);
  // While a selection prompt waits: the entities selected so far (the database's entity numbers,
  // as the view counts them), for a window's view to highlight. Kept only once a window asked for
  // it (keepSelectionSoFar): for a million-entity "all" it is 4 MB of fresh memory to fill on the
  // thread that selects, which a session without a view has no use for.
  const std::vector<uint32_t>& selectionSoFar() const { return selectionSoFar_; }
  void keepSelectionSoFar() { keepSelectionSoFar_ = true; }

  // For the built-in commands (builtin.h).
  // Prints the diagnostic; an error marks the session failed.
  void report(const Diagnostic& diagnostic);
  void error(std::u16string_view message);  // report() of an error
  // Argument `index`, or the answer to `prompt` when it was not given; "?" there shows `accepted`.
  // The first argument of a built-in that takes a file is asked for at a file prompt.
  std::optional<std::u16string> argument(const std::vector<std::u16string>& args, size_t index,
                                         std::u16string_view prompt, std::u16string_view accepted);
  // "unknown command 'X'" with how to load the module that gave X in an earlier session, or the
  // nearest known name.
  std::u16string unknownCommandText(std::u16string_view name) const;

  // cadrt::HostServices
  void print(std::u16string_view text) override;
  std::optional<std::vector<OdDbObjectId>> select(cadrt::Database& db,
                                                  std::u16string_view prompt) override;
  void runCommand(std::u16string_view name, std::span<const std::u16string> args) override;
  void runMenuCommand(std::u16string_view text) override;

 private:
  // report(); `outOfMemory`: the error is that memory ran out.
  void report(const Diagnostic& diagnostic, bool outOfMemory);
  // Inside a catch block: says what escaped (a cancel as "*Cancel*") and marks the session failed.
  void reportEscapedException();
  // The running command failed. `failure` holds `said` and `message` when a line said so as it
  // failed, or (both empty) its `reason`, said after the command as
  // "<script>:<line>: error: NAME failed: <reason>"; and what else is known of it.
  void noteFailure(CommandOutcome failure);
  // The running command wrote these files (ShellPresenter::reportWrittenFiles), with the counts
  // the writer library noted.
  void noteWrittenFiles(std::vector<WrittenFile> files);
  // Where the running command's line came from in a script ("export.scr:4: "); empty otherwise.
  std::u16string scriptPlace() const;
  void runBuiltin(const Builtin& builtin, const std::vector<std::u16string>& args);
  void runModuleCommand(std::u16string_view name, std::u16string_view rest);
  // Shut-down, delete module, close; reports what went wrong.
  void endModule(std::unique_ptr<LoadedModule> module);
  // Takes the menu groups that the module at `modulePath` loaded out of the menu bar.
  void removeModuleMenuGroups(const std::string& modulePath);
  void noteModuleCommands(const LoadedModule& module);
  // False, with an error naming the chain of scripts that ran each other, when one more script
  // would nest deeper than kMaxScriptNesting.
  bool mayNestScript(const std::string& path);
  // A script file as the session's input while it lives: the input before it comes back however
  // the script ends (an error escaping a command too).
  class ScriptInput {
   public:
    // byLine: a line of the input before it ran the script (SCRIPT; not the start-up script).
    ScriptInput(Shell& shell, StreamInputSource& source, bool byLine);
    ~ScriptInput();
    ScriptInput(const ScriptInput&) = delete;
    ScriptInput& operator=(const ScriptInput&) = delete;
    InputSource& previous() const { return previous_; }

   private:
    Shell& shell_;
    InputSource& previous_;
  };
  struct RunningScript {
    InputSource* from;  // the input whose line ran it; null: no line did
  };

  CommandLine& commandLine_;
  std::unique_ptr<cadrt::Database> drawing_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
  MenuBar menuBar_;
  bool failed_ = false;
  bool keepGoing_ = false;
  CommandOutcome outcome_;  // of the command that runs now
  std::optional<CommandOutcome> firstFailure_;
  std::vector<WrittenFile> writtenFiles_;
  ModuleFailureWatch moduleFailure_;
  bool quit_ = false;
  bool interrupted_ = false;  // a script ended by Ctrl-C
  std::optional<std::string> knownCommandsFile_;
  bool knownCommandsUnreadableSaid_ = false;  // said once a session
  std::optional<std::string> startupScript_;
  std::set<std::string> unloaded_;           // paths of the modules unloaded in this session
  std::u16string lastCommand_;               // what Enter at the prompt runs again
  const Builtin* runningBuiltin_ = nullptr;  // while a built-in command runs
  ShellPresenter* presenter_ = nullptr;
  int moduleCommandDepth_ = 0;  // host commands issued while a module runs
  std::unique_ptr<ShellView> view_;
  std::vector<uint32_t> selectionSoFar_;
  bool keepSelectionSoFar_ = false;
  // The menu groups each module loaded while it started, by module path: unloading the module
  // takes them out of the menu bar, since their items would run commands that are gone.
  std::vector<std::pair<std::string, std::vector<std::u16string>>> moduleMenuGroups_;
  std::vector<std::u16string>* menuGroupsOfStartingModule_ = nullptr;
  std::optional<int> scriptExitStatus_;        // a script run by runScriptFile ended the session
  bool scriptStoppedByFailure_ = false;        // run() left a script at a failed command
  std::vector<RunningScript> runningScripts_;  // the scripts running now, the outermost first
};

// The whole program after option parsing: sets the host up as the options say, opens the drawing,
// loads the modules, runs the command loop and returns the exit status (Shell::exitStatus).
int runShell(const ShellOptions& options, InputSource& input, std::ostream& out);

// What a host other than the terminal (the window) changes in runShell.
struct SessionHooks {
  // The presenter to install instead of the terminal one, made from it (a window's presenter
  // hands script-answered dialogs to the terminal one). Null: the terminal presenter.
  std::function<Presenter*(ShellPresenter& terminal, CommandLine& commandLine)> presenter;
  // Called once the shell exists, before the drawing opens; may be null.
  std::function<void(Shell& shell)> started;
  // options.script is run in the session (runScriptFile) before the input is read, instead of
  // being the input itself.
  bool scriptInSession = false;
};
int runShell(const ShellOptions& options, InputSource& input, std::ostream& out,
             const SessionHooks& hooks);

}  // namespace cadshell
