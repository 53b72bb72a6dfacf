// The command-line options of cadhost and their parsing.
#include "cadhost/shell/options.h"

#include "cadhost/shell/cancel_word.h"
#include "platform/threads/worker_threads.h"

namespace cadshell {

using cadoptions::Option;
using cadoptions::ValueKind;

namespace {

// Describes cadhost's options as a table, parses the arguments against it and settles the number
// of worker threads. The operand and --jobs callbacks write straight into the ShellOptions the
// table was built over, so that object must outlive the table's use. The help text is made from
// the same table as the parsing, which keeps the two in step. Callbacks answer with a message when
// they refuse a value and with an empty string when they accept it.
std::string badJobsText(const std::string& what, const std::string& value) {
  return what + " must be a number of threads from 1 to " + std::to_string(kMaxWorkerThreads) +
         ", not '" + value + "'";
}

std::string takeDrawing(ShellOptions& options, const std::string& drawing) {
  // The first drawing is kept and the second refused: a.dwg b.dwg gives "more than one drawing
  // given: 'a.dwg' and 'b.dwg'".
  if (options.drawing)
    return "more than one drawing given: '" + *options.drawing + "' and '" + drawing + "'";
  options.drawing = drawing;
  return "";
}

}  // namespace

cadoptions::ProgramOptions shellOptionTable(ShellOptions& o) {
  cadoptions::ProgramOptions table;
  table.program = "cadhost";
  table.synopsis = "[options] [DRAWING]";
  table.summary = "a CAD command line that runs modules' commands on a drawing";
  table.description =
      "A CAD command line: opens a DWG or DXF drawing, loads modules and runs their commands,\n"
      "interactively or from a script where each line answers the next prompt.\n";
  table.operandKind = ValueKind::Drawing;
  // The lambda holds a reference to o, not a copy, so the table must not be used once o is gone.
  table.operand = [&o](const std::string& drawing) { return takeDrawing(o, drawing); };
  std::vector<Option> rows = {
      cadoptions::valued(
          "--load", "MODULE", ValueKind::Module,
          "load a module (a shared object with the host entry points); may be given several "
          "times",
          cadoptions::appendValue(o.modules)),
      cadoptions::valued("--script", "FILE", ValueKind::Script,
                         "read commands and answers from FILE instead of standard input",
                         cadoptions::setValue(o.script)),
      cadoptions::valued("--vernum", "TEXT", ValueKind::Text,
                         "the text of the host variable _VERNUM (default 10.0)",
                         cadoptions::setValue(o.vernum)),
      cadoptions::valued(
          "--jobs", "N", ValueKind::Text,
          "use N threads to read drawings and write OBJ files (default: VANTRIL_JOBS, else "
          "every processor; 1 works sequentially)",
          [&o](const std::string& v) {
            // Parsed into a local first, so that a refused value leaves o.jobs as it was and
            // resolveJobs does not take the option for given.
            int jobs = 0;
            if (!ParseWorkerThreadCount(v, jobs)) return badJobsText("option '--jobs'", v);
            o.jobs = jobs;
            return std::string();
          }),
      cadoptions::flag("--no-main-window",
                       "run as a host without a main window (dialogs have no owner)",
                       cadoptions::setFlag(o.noMainWindow)),
      cadoptions::flag("--no-startup", "do not run $XDG_CONFIG_HOME/cadhost/startup.scr",
                       cadoptions::setFlag(o.noStartup)),
      cadoptions::flag("--keep-going", "in a script, run the lines after a failed command too",
                       cadoptions::setFlag(o.keepGoing)),
      cadoptions::helpOption(o.showHelp),
      cadoptions::versionOption(o.showVersion),
  };
  table.groups.push_back({"Options:", std::move(rows)});
  // Wrapping the first literal in std::string makes + join text, and taking the cancel word from
  // its constant lets the help follow a change to it.
  table.notes = std::string("Type HELP at the \"Command: \" prompt for the commands. ") +
                kCancelWord +
                " as an answer, or Ctrl-C on a terminal,\n"
                "cancels the running prompt. In a script (--script, or input that is not a\n"
                "terminal) a command that fails stops the script at its line, unless "
                "--keep-going.\n";
  table.exitStatusSummary =
      "Exit status:\n"
      "  0    success: every command ran (always, for a session on a terminal)\n"
      "  1    a command or the script failed (a module's \"Failure [...]\" or its box\n"
      "       saying it needs an active drawing, an unknown command, a built-in's "
      "error,\n"
      "       an answer its prompt does not take, input that ended inside a prompt, a\n"
      "       module that cannot be loaded, an unreadable script)\n"
      "  2    usage: the command line is wrong\n"
      "  3    a drawing cannot be opened (DRAWING, or OPEN in the script)\n"
      "  130  interrupted by Ctrl-C (cadhost ends by SIGINT)\n";
  return table;
}

ParsedOptions parseShellOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  // The table is a temporary bound to parsed.options and is gone before the result is returned, so
  // no callback is left pointing at a moved object. Callers should look at the error before using
  // the options.
  parsed.error = cadoptions::parseArguments(shellOptionTable(parsed.options), args);
  return parsed;
}

bool resolveJobs(const ShellOptions& options, const char* environmentJobs, int& jobs,
                 std::string& error) {
  // Zero stands for the machine's default and is what remains when neither the option nor the
  // variable gives a count.
  jobs = 0;
  if (options.jobs) {
    jobs = *options.jobs;
    return true;
  }
  // The null test has to come first, since it guards the read of the first character.
  if (environmentJobs == nullptr || *environmentJobs == 0) return true;
  if (ParseWorkerThreadCount(environmentJobs, jobs)) return true;
  // The message has the same form as for --jobs but names the variable, so the user knows which
  // setting to correct. The error is written on this path alone.
  error = badJobsText(kJobsVariable, environmentJobs);
  return false;
}

std::string usageText() {
  // The table's callbacks need an object to refer to even when just the text is wanted; this one
  // lives until the text is finished.
  ShellOptions unused;
  return cadoptions::usageText(shellOptionTable(unused));
}

std::string versionText() {
  return std::string("cadhost ") + cadoptions::programVersion() + " (host API 2.5)\n";
}

}  // namespace cadshell
