// cadbatch-worker: a host process that exports one drawing after another for cadbatch. It loads
// the modules once, then for each job opens the drawing into a fresh database, runs the job's
// script lines in the session (a failed command stops them, as in any script), says what became
// of the drawing and closes it again. cadbatch replaces a worker that dies or hangs.
#include "cadhost/batch/file_identity.h"
#include "cadhost/batch/job_outcome.h"
#include "cadhost/batch/worker_protocol.h"
#include "cadhost/product/product.h"
#include "cadhost/runtime/hidden_mesh_content.h"
#include "cadhost/shell/command_line.h"
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/interrupt.h"
#include "cadhost/shell/presenter_lines.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "cadhost/view/renderer_threads.h"
#include "platform/files/replace_file.h"
#include "platform/mfc/presenter.h"
#include "platform/mfc/wnd.h"
#include "platform/text/utf_convert.h"
#include "platform/threads/worker_threads.h"
#include "platform/userbreak/user_break.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using cadbatch::identityOf;
using cadbatch::JobFacts;
using cadbatch::JobRequest;
using cadbatch::JobResult;
using cadbatch::Outcome;
using cadbatch::outcomeOf;

// The name under which the lines cadbatch makes up are run; their line numbers mean nothing to a
// person, so messages lose the place. A person's own script keeps its name and line numbers.
constexpr char kJobScript[] = "<job>";
// The pictures of the batch's page: small, so that a page of thousands loads quickly.
constexpr int kThumbnailWidth = 320, kThumbnailHeight = 240;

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
          say(cadbatch::formatFatal(transcript_.str()));
          return 1;
        }
      }
      say(cadbatch::formatReady());
      for (JobRequest job; readJob(job); job = JobRequest{}) {
        const JobResult result = runJob(job);
        say(cadbatch::formatDone(result));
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

  static bool readJob(JobRequest& job) {
    for (std::string line; std::getline(std::cin, line);)
      if (cadbatch::readJobRequestLine(line, job)) return true;
    return false;
  }

  // The name the job's lines run under.
  static std::string scriptOf(const JobRequest& job) {
    return job.scriptName.empty() ? kJobScript : job.scriptName;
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

  std::vector<OdDbObjectId> idsOfType(const char* type) const {
    std::vector<OdDbObjectId> ids;
    if (const cadrt::Database* db = shell_->drawing())
      for (const OdDbObjectId id : db->modelSpaceIds())
        if (db->describe(id).dxfType == type) ids.push_back(id);
    return ids;
  }

  // Every level of block references, then every MESH, as a person's script would explode them.
  // Each round goes one level deeper, until no reference is left; a round that leaves the very
  // references it began with (EXPLODE refuses them: a block that holds itself) fails the drawing
  // with `problem`, since its meshes would be missing from the OBJ.
  bool explodeEverything(std::string& problem) {
    for (std::vector<OdDbObjectId> inserts = idsOfType("INSERT"); !inserts.empty();) {
      if (!runLines({"EXPLODE", "type INSERT", ""}, kJobScript)) return false;
      std::vector<OdDbObjectId> left = idsOfType("INSERT");
      if (left == inserts) {
        problem = "--explode leaves " +
                  countOf(left.size(), "block reference", "block references") +
                  " that EXPLODE refuses" + refusalSaid();
        return false;
      }
      inserts = std::move(left);
    }
    if (!idsOfType("MESH").empty() && !runLines({"EXPLODE", "type MESH", ""}, kJobScript))
      return false;
    return true;
  }

  static std::string countOf(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  }

  // ": <the first warning of the last EXPLODE>", from its outcome.
  std::string refusalSaid() const {
    const std::vector<std::u16string>& warnings = shell_->lastOutcome().warnings;
    return warnings.empty() ? "" : ": " + ConvertUtf16ToUtf8(warnings.front());
  }

  // What the export does not see until it is exploded, for a drawing without meshes: "2 block
  // references hold 5 mesh entities: --explode exports them"; empty when there is none.
  std::string hiddenMeshesNote(const JobRequest& job) const {
    const cadrt::Database* db = shell_->drawing();
    if (!db) return "";
    const cadrt::HiddenMeshContent hidden = cadrt::findHiddenMeshContent(*db);
    std::string note;
    if (hidden.references > 0)
      note = countOf(hidden.references, "block reference holds ", "block references hold ") +
             countOf(hidden.meshEntities, "mesh entity", "mesh entities");
    if (hidden.subDMeshes > 0)
      note += (note.empty() ? "" : " and ") +
              countOf(hidden.subDMeshes, "MESH entity holds ", "MESH entities hold ") +
              countOf(hidden.subDMeshFaces, "face", "faces");
    if (note.empty()) return "";
    return note + (scriptOf(job) == kJobScript ? ": --explode exports them"
                                               : ": EXPLODE them in the script to export them");
  }

  // What failed: in cadbatch's own lines without their place, in a person's script as said there.
  // The batch page's small picture: the south-east isometric view of what the job left. A
  // picture that cannot be drawn leaves the page without one; the drawing's outcome stands.
  void drawThumbnail(const std::string& path) {
    shell_->startAfresh();
    if (!runLines({"-VIEW seiso"}, kJobScript)) return;
    std::string problem;
    if (!CreateParentFolders(path, problem) ||
        !cadshell::writeViewPicture(shell_->view(), *shell_->drawing(), path, kThumbnailWidth,
                                    kThumbnailHeight, problem))
      std::cerr << "cadbatch-worker: warning: no picture for the page: " << problem << "\n";
  }

  std::string failureMessage() const {
    const auto& failure = shell_->firstFailure();
    if (!failure) return "the script failed";
    const bool ownLines =
        failure->position.empty() || failure->position.starts_with(std::string(kJobScript) + ":");
    return ConvertUtf16ToUtf8(ownLines ? failure->message : failure->said);
  }

  // The counts of the OBJ file the job's commands wrote at `obj`, as the writer library gave them.
  void takeObjCounts(const std::string& obj, JobResult& result) const {
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(obj, ec);
    for (const cadshell::WrittenFile& file : shell_->writtenFiles()) {
      const std::filesystem::path path =
          std::filesystem::weakly_canonical(ConvertUtf16ToUtf8(file.path), ec);
      if (!file.counted || path != wanted) continue;
      result.meshes = file.meshes;
      result.faces = file.faces;
    }
  }

  JobResult runJob(const JobRequest& job) {
    transcript_.str("");
    transcript_.clear();
    shell_->startAfresh();
    ClearUserBreak();
    // A job's script reads the same whether its OBJ exists (a forced run) or not.
    cadrt::setVariable(u"EXPERT", u"2");
    struct stat before {};
    const bool existed = !job.obj.empty() && stat(job.obj.c_str(), &before) == 0;
    // The drawing as it is when it is opened, held open for the whole job: a drawing saved over
    // meanwhile (written and renamed) or written in place is then told apart from the one read.
    const cadbatch::HeldFile read(job.drawing);

    JobResult result;
    std::string explodeProblem;
    std::string hidden;
    const bool opened = shell_->openDrawing(ConvertUtf8ToUtf16(job.drawing));
    if (opened) {
      const auto& warnings = shell_->drawing()->warnings();
      result.warnings = static_cast<long long>(warnings.size());
      if (!warnings.empty()) result.message = warnings.front();
      if (!job.explode || explodeEverything(explodeProblem)) runLines(job.lines, scriptOf(job));
      if (!job.explode) hidden = hiddenMeshesNote(job);
    }
    settle(job, existed, before, explodeProblem, hidden, result);
    // The picture of every drawing opened, whatever its export found.
    bool pictured = job.png.empty();
    if (opened && !pictured && result.outcome != Outcome::Cancelled) {
      shell_->startAfresh();
      pictured = runLines({"-VIEW seiso", "PNGOUT", job.png}, kJobScript);
      if (!pictured && result.outcome != Outcome::Failed) {
        const bool stopped = shell_->interrupted() || UserBreakRaised();
        if (!stopped || result.outcome != Outcome::Exported) {
          result.outcome = stopped ? Outcome::Cancelled : Outcome::Failed;
          result.message = stopped ? "cancelled by Ctrl-C" : failureMessage();
        }
      }
    }
    if (opened && !job.thumbnail.empty() && result.outcome != Outcome::Cancelled)
      drawThumbnail(job.thumbnail);
    shell_->closeDrawing();

    const bool unchanged = read.unchanged();
    const bool kept = result.outcome == Outcome::Exported || result.outcome == Outcome::NoMeshes;
    if (kept && !unchanged)
      result.message = "the drawing changed while it was exported; it runs again next time";
    // What a stamp keeps, for a result that the same drawing and options would give again.
    if (kept && unchanged && pictured) {
      say(cadbatch::formatRead(*read.opened()));
      if (result.outcome == Outcome::Exported)
        if (const auto wrote = identityOf(job.obj)) say(cadbatch::formatWrote(*wrote));
    }
    return result;
  }

  // The job's outcome from what the session did. An OBJ written whole by a job that nothing failed
  // is exported, also when a Ctrl-C came as it was committed (the writer lets it finish).
  void settle(const JobRequest& job, bool existed, const struct stat& before,
              const std::string& explodeProblem, const std::string& hidden, JobResult& result) {
    struct stat after {};
    const bool committed = !job.obj.empty() && stat(job.obj.c_str(), &after) == 0 &&
                           !(existed && after.st_ino == before.st_ino &&
                             after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                             after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
    const auto& failure = shell_->firstFailure();
    JobFacts facts;
    facts.objNamed = !job.obj.empty();
    facts.committed = committed;
    facts.failed = shell_->failed();
    // The export found nothing to write: the selection held no meshes, or nothing at all.
    facts.nothingToExport =
        failure && failure->moduleReason && cadproduct::isNothingToExport(*failure->moduleReason);
    facts.interrupted = shell_->interrupted() || UserBreakRaised();
    facts.explodeFailed = !explodeProblem.empty();
    result.outcome = outcomeOf(facts);
    switch (result.outcome) {
      case Outcome::Exported:
        if (committed) takeObjCounts(job.obj, result);
        break;
      case Outcome::Cancelled:
        result.message = "cancelled by Ctrl-C";
        break;
      case Outcome::NoMeshes:
        if (!hidden.empty()) result.message = hidden;
        break;
      default:
        result.outOfMemory = failure && failure->outOfMemory;
        result.message = facts.explodeFailed ? explodeProblem
                         : facts.failed      ? failureMessage()
                                             : "the script wrote no OBJ file to '" + job.obj + "'";
        break;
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
  // Links may come with the drawings into the output tree: an OBJ or picture written over one
  // replaces the link, never what it names.
  SetReplacementFollowsLinks(false);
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
