// cadhost: the CAD command line. Parses the options, picks the input and runs the shell library.
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/interrupt.h"
#include "cadhost/shell/options.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/terminal_output.h"
#include "cadhost/shell/user_files.h"
#include "cadhost/view/renderer_threads.h"
#include "platform/files/read_file.h"
#include "platform/threads/worker_threads.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include <unistd.h>

int main(int argc, char** argv) {
  using namespace cadshell;
  const ParsedOptions parsed = parseShellOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "cadhost: error: " << parsed.error << "\nTry 'cadhost --help'.\n";
    return 2;
  }
  ShellOptions options = parsed.options;
  // The installed start-up script loads the installed module: not with --load, which loads it.
  options.startupScript = options.modules.empty() ? startupScriptForProgram() : startupScriptPath();
  options.knownCommandsFile = knownCommandsFilePath();
  if (options.showHelp) {
    std::cout << usageText();
    return 0;
  }
  if (options.showVersion) {
    std::cout << versionText();
    return 0;
  }

  int jobs = 0;
  std::string jobsError;
  if (!resolveJobs(options, std::getenv(kJobsVariable), jobs, jobsError)) {
    std::cerr << "cadhost: error: " << jobsError << "\n";
    return 2;
  }
  SetWorkerThreadCount(jobs);
  // PNGOUT draws with Mesa's software renderer: as many threads as the rest, within the limit.
  cadview::limitRendererThreads(jobs);

  installInterruptHandler();
  // Past a file-size limit (ulimit -f) a write is to fail with EFBIG, which the writers report
  // and clean up after ("File too large", the temporary file removed, the old file kept), rather
  // than the signal ending cadhost with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // On a terminal the session's output shows control characters escaped (a name holding ESC [ 2 K
  // would clear the line before it); a pipe or file gets the bytes as they are.
  std::unique_ptr<TerminalTextBuffer> escaping;
  std::ostream terminalOut(nullptr);
  std::ostream* chosen = &std::cout;
  if (isatty(STDOUT_FILENO)) {
    escaping = std::make_unique<TerminalTextBuffer>(std::cout.rdbuf());
    terminalOut.rdbuf(escaping.get());
    chosen = &terminalOut;
  }
  std::ostream& out = *chosen;
  std::ifstream script;
  std::unique_ptr<InputSource> input;
  if (options.script) {
    FileReadError refused;
    if (IsUnreadableAsStream(*options.script, refused)) {
      std::cerr << "cadhost: error: cannot read script '" << *options.script
                << "': " << refused.reason << "\n";
      return 1;
    }
    script.open(*options.script, std::ios::binary);
    if (!script) {
      std::cerr << "cadhost: error: cannot read script '" << *options.script
                << "': " << std::strerror(errno) << "\n";
      return 1;
    }
    input = std::make_unique<StreamInputSource>(script, out, *options.script);
  } else if (isatty(STDIN_FILENO)) {
    input = makeTerminalInputSource(historyFilePath());
  } else {
    input = std::make_unique<StreamInputSource>(std::cin, out);
  }
  const int status = runShell(options, *input, out);
  // A script cut short by Ctrl-C ends as an interrupted program does, once the session is closed.
  if (status == Shell::kInterruptedStatus) {
    out.flush();
    std::cout.flush();
    endByInterrupt();
  }
  return status;
}
