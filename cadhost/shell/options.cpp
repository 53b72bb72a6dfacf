// The command-line options of cadhost and their parsing.
#include "cadhost/shell/options.h"

#include "cadhost/shell/cancel_word.h"
#include "platform/threads/worker_threads.h"

namespace cadshell {

namespace {

std::string badJobsText(const std::string& what, const std::string& value) {
  return what + " must be a number of threads from 1 to " + std::to_string(kMaxWorkerThreads) +
         ", not '" + value + "'";
}

}  // namespace

ParsedOptions parseShellOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  ShellOptions& o = parsed.options;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (o.drawing) {
        parsed.error = "more than one drawing given: '" + *o.drawing + "' and '" + arg + "'";
        return parsed;
      }
      o.drawing = arg;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto takeValue = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      parsed.error = "option '" + name + "' needs a value";
      return std::nullopt;
    };
    if (name == "--help" || name == "-h") {
      o.showHelp = true;
    } else if (name == "--version") {
      o.showVersion = true;
    } else if (name == "--no-main-window") {
      o.noMainWindow = true;
    } else if (name == "--no-startup") {
      o.noStartup = true;
    } else if (name == "--keep-going") {
      o.keepGoing = true;
    } else if (name == "--load") {
      auto v = takeValue();
      if (!v) return parsed;
      o.modules.push_back(*v);
    } else if (name == "--script") {
      auto v = takeValue();
      if (!v) return parsed;
      o.script = *v;
    } else if (name == "--vernum") {
      auto v = takeValue();
      if (!v) return parsed;
      o.vernum = *v;
    } else if (name == "--jobs") {
      auto v = takeValue();
      if (!v) return parsed;
      int jobs = 0;
      if (!ParseWorkerThreadCount(*v, jobs)) {
        parsed.error = badJobsText("option '--jobs'", *v);
        return parsed;
      }
      o.jobs = jobs;
    } else {
      parsed.error = "unknown option '" + arg + "'";
      return parsed;
    }
    if (inlineValue &&
        (name == "--help" || name == "-h" || name == "--version" || name == "--no-main-window" ||
         name == "--no-startup" || name == "--keep-going")) {
      parsed.error = "option '" + name + "' takes no value";
      return parsed;
    }
  }
  return parsed;
}

bool resolveJobs(const ShellOptions& options, const char* environmentJobs, int& jobs,
                 std::string& error) {
  jobs = 0;
  if (options.jobs) {
    jobs = *options.jobs;
    return true;
  }
  if (environmentJobs == nullptr || *environmentJobs == 0) return true;
  if (ParseWorkerThreadCount(environmentJobs, jobs)) return true;
  error = badJobsText(kJobsVariable, environmentJobs);
  return false;
}

std::string usageText() {
  return std::string(
             "Usage: cadhost [options] [DRAWING]\n"
             "\n"
             "A CAD command line: opens a DXF drawing, loads modules and runs their commands,\n"
             "interactively or from a script where each line answers the next prompt.\n"
             "\n"
             "Options:\n"
             "  --load MODULE     load a module (a shared object with the host entry points);\n"
             "                    may be given several times\n"
             "  --script FILE     read commands and answers from FILE instead of standard input\n"
             "  --vernum TEXT     the text of the host variable _VERNUM (default 10.0)\n"
             "  --jobs N          use N threads to read drawings and write OBJ files (default:\n"
             "                    VANTRIL_JOBS, else every processor; 1 works sequentially)\n"
             "  --no-main-window  run as a host without a main window (dialogs have no owner)\n"
             "  --no-startup      do not run $XDG_CONFIG_HOME/cadhost/startup.scr\n"
             "  --keep-going      in a script, run the lines after a failed command too\n"
             "  --help            show this text and exit\n"
             "  --version         show the version and exit\n"
             "\n"
             "Type HELP at the \"Command: \" prompt for the commands. ") +
         kCancelWord +
         " as an answer, or Ctrl-C on a terminal,\n"
         "cancels the running prompt. In a script (--script, or input that is not a\n"
         "terminal) a command that fails stops the script at its line, unless --keep-going.\n"
         "\n"
         "Exit status:\n"
         "  0    success: every command ran (always, for a session on a terminal)\n"
         "  1    a command or the script failed (a module's \"Failure [...]\" or its box\n"
         "       saying it needs an active drawing, an unknown command, a built-in's error,\n"
         "       an answer its prompt does not take, input that ended inside a prompt, a\n"
         "       module that cannot be loaded, an unreadable script)\n"
         "  2    usage: the command line is wrong\n"
         "  3    a drawing cannot be opened (DRAWING, or OPEN in the script)\n"
         "  130  interrupted by Ctrl-C (cadhost ends by SIGINT)\n";
}

std::string versionText() { return "cadhost 1.0.0 (host API 2.5)\n"; }

}  // namespace cadshell
