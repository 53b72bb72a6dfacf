// cadbatch-worker: a host process that exports one drawing after another for cadbatch. It loads
// the modules once, then for each job opens the drawing into a fresh database, runs the job's
// script lines in the session (a failed command stops them, as in any script), says what became
// of the drawing and closes it again. cadbatch replaces a worker that dies or hangs.
#include "cadhost/batch/worker_protocol.h"
#include "cadhost/product/product.h"
#include "cadhost/shell/command_line.h"
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/interrupt.h"
#include "cadhost/shell/presenter_lines.h"
#include "cadhost/shell/shell.h"
#include "cadhost/view/renderer_threads.h"
#include "platform/mfc/presenter.h"
#include "platform/mfc/wnd.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/worker_threads.h"
#include "platform/userbreak/user_break.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using cadbatch::flattenMessage;
using cadbatch::Outcome;
using cadbatch::outcomeName;

// The name under which the lines cadbatch makes up are run; their line numbers mean nothing to a
// person, so messages lose the prefix.
constexpr char kJobScript[] = "<job>";

struct Job {
  std::string drawing;
  std::string obj;
  bool explode = false;
  std::vector<std::string> lines;
  std::string scriptName = kJobScript;  // a person's own script keeps its name and line numbers
};

struct Result {
  Outcome outcome = Outcome::Failed;
  long long meshes = 0;
  long long faces = 0;
  size_t warnings = 0;
  std::string message;
};

class Worker {
 public:
  Worker(int protocolFd) : protocolFd_(protocolFd) {}

  int run(const std::vector<std::string>& modules) {
    cadshell::PresenterLines presenterLines(commandLine_);
    cadshell::ShellPresenter presenter(presenterLines, commandLine_);
    setPresenter(&presenter);
    AfxSetHostMainWindow(true);
    int status = 0;
    {
      cadshell::Shell shell(commandLine_);
      shell.setPresenter(&presenter);
      shell_ = &shell;
      for (const std::string& module : modules) {
        if (!shell.loadModule(ConvertUtf8ToUtf16(module))) {
          say("fatal\t" + flattenMessage(transcript_.str()));
          return 1;
        }
      }
      say("ready");
      for (Job job; readJob(job); job = Job{}) {
        const Result result = runJob(job);
        say("done\t" + std::string(outcomeName(result.outcome)) + "\t" +
            std::to_string(result.meshes) + "\t" + std::to_string(result.faces) + "\t" +
            std::to_string(result.warnings) + "\t" + flattenMessage(result.message));
        if (result.outcome == Outcome::Cancelled) break;  // cadbatch stops: so does the worker
      }
      shell.close();
      shell_ = nullptr;
      status = 0;
    }
    AfxResetHostThread();
    setPresenter(nullptr);
    return status;
  }

 private:
  void say(const std::string& line) {
    const std::string text = line + "\n";
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(protocolFd_, text.data() + done, text.size() - done);
      if (n <= 0) std::_Exit(1);  // cadbatch is gone: nobody waits for the outcome
      done += static_cast<size_t>(n);
    }
  }

  static bool readJob(Job& job) {
    for (std::string line; std::getline(std::cin, line);) {
      const size_t tab = line.find('\t');
      const std::string key = line.substr(0, tab);
      const std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
      if (key == "run") return true;
      if (key == "drawing") job.drawing = value;
      if (key == "obj") job.obj = value;
      if (key == "explode") job.explode = true;
      if (key == "script") job.scriptName = value;
      if (key == "line") job.lines.push_back(value);
    }
    return false;
  }

  // Runs `lines` as a script named `name` in the session; false when a command failed.
  bool runLines(const std::vector<std::string>& lines, const std::string& name) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::istringstream in(text);
    cadshell::StreamInputSource source(in, transcript_, name);
    cadshell::InputSource& previous = commandLine_.useSource(source);
    shell_->run();
    commandLine_.useSource(previous);
    return !shell_->failed() && !shell_->interrupted();
  }

  size_t countOfType(const char* type) const {
    const cadrt::Database* db = shell_->drawing();
    if (!db) return 0;
    size_t count = 0;
    for (const OdDbObjectId id : db->modelSpaceIds()) count += db->describe(id).dxfType == type;
    return count;
  }

  // Every level of block references, then every MESH, as a person's script would explode them.
  // Each round goes one level deeper; a drawing nests blocks a bounded number of levels (a block
  // that holds itself is refused by EXPLODE).
  bool explodeEverything() {
    for (int level = 0; level < 256 && countOfType("INSERT") > 0; ++level)
      if (!runLines({"EXPLODE", "type INSERT", ""}, kJobScript)) return false;
    if (countOfType("MESH") > 0 && !runLines({"EXPLODE", "type MESH", ""}, kJobScript))
      return false;
    return true;
  }

  std::string failureMessage() const {
    const auto& failure = shell_->firstFailure();
    std::string text = failure ? ConvertUtf16ToUtf8(failure->line) : "the script failed";
    const std::string prefix = std::string(kJobScript) + ":";
    if (text.starts_with(prefix)) {
      const size_t at = text.find(": ", prefix.size());
      if (at != std::string::npos) text.erase(0, at + 2);
    }
    if (text.starts_with("error: ")) text.erase(0, 7);
    return text;
  }

  Result runJob(const Job& job) {
    transcript_.str("");
    transcript_.clear();
    shell_->startAfresh();
    ClearUserBreak();
    // A job's script reads the same whether its OBJ exists (a forced run) or not.
    cadrt::setVariable(u"EXPERT", u"2");
    struct stat before {};
    const bool existed = !job.obj.empty() && stat(job.obj.c_str(), &before) == 0;

    Result result;
    const bool opened = shell_->openDrawing(ConvertUtf8ToUtf16(job.drawing));
    if (opened) {
      const auto& warnings = shell_->drawing()->warnings();
      result.warnings = warnings.size();
      if (!warnings.empty()) result.message = warnings.front();
      if (!job.explode || explodeEverything()) runLines(job.lines, job.scriptName);
    }
    shell_->closeDrawing();
    if (shell_->interrupted() || UserBreakRaised()) {
      result.outcome = Outcome::Cancelled;
      result.message = "cancelled by Ctrl-C";
      return result;
    }
    if (shell_->failed()) {
      const auto& failure = shell_->firstFailure();
      // The export found nothing to write: the selection held no meshes, or nothing at all.
      const bool noMeshes =
          failure && failure->moduleReason && cadproduct::isNothingToExport(*failure->moduleReason);
      result.outcome = noMeshes ? Outcome::NoMeshes : Outcome::Failed;
      if (!noMeshes) result.message = failureMessage();
      return result;
    }
    struct stat after {};
    if (job.obj.empty()) {
      result.outcome = Outcome::Exported;
      return result;
    }
    if (stat(job.obj.c_str(), &after) != 0 || (existed && after.st_ino == before.st_ino &&
                                               after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                                               after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)) {
      result.outcome = Outcome::Failed;
      result.message = "the script wrote no OBJ file to '" + job.obj + "'";
      return result;
    }
    result.outcome = Outcome::Exported;
    readObjCounts(job.obj, result);
    return result;
  }

  // The counts the OBJ writer puts in the file's first lines ("# meshes: 7", "# faces: 4123").
  static void readObjCounts(const std::string& path, Result& result) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (int i = 0; i < 8 && std::getline(in, line) && line.starts_with("#"); ++i) {
      if (line.starts_with("# meshes: ")) result.meshes = std::atoll(line.c_str() + 10);
      if (line.starts_with("# faces: ")) result.faces = std::atoll(line.c_str() + 9);
    }
  }

  int protocolFd_;
  std::ostringstream transcript_;
  std::istringstream noInput_;
  cadshell::StreamInputSource noSource_{noInput_, transcript_, kJobScript};
  cadshell::CommandLine commandLine_{noSource_, transcript_};
  cadshell::Shell* shell_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> modules;
  int jobs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--load" && i + 1 < argc) {
      modules.push_back(argv[++i]);
    } else if (arg == "--jobs" && i + 1 < argc && ParseWorkerThreadCount(argv[i + 1], jobs)) {
      ++i;
    } else {
      std::fprintf(stderr, "cadbatch-worker: error: unknown argument '%s' (cadbatch starts it)\n",
                   arg.c_str());
      return 2;
    }
  }
  SetWorkerThreadCount(jobs);
  // Mesa's software renderer (PNGOUT for --png) starts a thread for every processor, each with
  // its own reserve of address space: within the worker's memory limit and its share of the
  // processors it gets the worker's threads, as the reading and writing do.
  cadview::limitRendererThreads(jobs);
  // The outcomes go out on the standard output cadbatch reads; whatever else might write there
  // (a module's own printf) goes nowhere instead of into them.
  const int protocolFd = dup(STDOUT_FILENO);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (protocolFd < 0 || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0) return 1;
  fcntl(protocolFd, F_SETFD, FD_CLOEXEC);
  cadshell::installInterruptHandler();
  Worker worker(protocolFd);
  return worker.run(modules);
}
