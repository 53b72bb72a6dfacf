// Runs the drawings of a batch in host worker processes.
#include "cadhost/batch/run_batch.h"

#include "cadhost/batch/up_to_date.h"
#include "cadhost/batch/worker_protocol.h"
#include "platform/files/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cadbatch {
namespace {

using Clock = std::chrono::steady_clock;

int g_signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

// Ctrl-C (and the signals that end a job) stop the batch in order; the workers have process
// groups of their own, so that a Ctrl-C typed at the terminal reaches cadbatch only and cadbatch
// decides what each worker is told.
void catchStopSignals() {
  if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);  // a worker that died is seen by its pipe's end instead
}

bool writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string lastLineOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last.size() > 300 ? last.substr(0, 300) : last;
}

std::string describeEnd(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = strsignal(signal);
    return "the host process ended by signal " + std::to_string(signal) + " (" +
           (name ? name : "unknown") + ")";
  }
  return "the host process exited with status " + std::to_string(WEXITSTATUS(status)) +
         " without an outcome";
}

// "4 GiB", "512 MiB", "1 byte": a memory limit as a person gives it.
std::string sizeText(uint64_t bytes) {
  static const std::pair<uint64_t, const char*> kUnits[] = {
      {1ull << 40, "TiB"}, {1ull << 30, "GiB"}, {1ull << 20, "MiB"}, {1ull << 10, "KiB"}};
  for (const auto& [unit, name] : kUnits) {
    if (bytes < unit) continue;
    char text[48];
    std::snprintf(text, sizeof text, "%.4g %s", static_cast<double>(bytes) / unit, name);
    return text;
  }
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

struct WorkerProcess {
  pid_t pid = -1;
  int in = -1;   // its standard input: the jobs
  int out = -1;  // its standard output: the outcomes
  std::string buffer;
  std::string stderrPath;
  bool ready = false;
  long job = -1;  // index into drawings while busy
  Clock::time_point started;
  bool timedOut = false;
  bool interrupted = false;
  // What the worker said it read and wrote for the job: what a stamp keeps. Unsaid: no stamp.
  std::optional<FileIdentity> read, wrote;
};

class Pool {
 public:
  Pool(const WorkerLaunch& launch, const ExportChoices& choices, const std::string& options,
       const std::vector<BatchDrawing>& drawings, const std::vector<long long>& sizes,
       std::vector<DrawingResult>& results, Progress& progress)
      : launch_(launch),
        choices_(choices),
        options_(options),
        drawings_(drawings),
        sizes_(sizes),
        results_(results),
        progress_(progress) {}

  BatchEnd run(const std::vector<size_t>& toRun) {
    pending_.assign(toRun.begin(), toRun.end());
    catchStopSignals();
    while (!pending_.empty() || busyCount() > 0) {
      if (!stopping_) startWorkers();
      if (!end_.fatal.empty()) break;
      if (workers_.empty()) break;
      waitForSomething();
      if (forced_) break;
    }
    finish();
    return end_;
  }

 private:
  size_t busyCount() const {
    return static_cast<size_t>(
        std::count_if(workers_.begin(), workers_.end(), [](const auto& w) { return w->job >= 0; }));
  }

  void startWorkers() {
    while (workers_.size() < static_cast<size_t>(launch_.jobs) &&
           workers_.size() < pending_.size() + busyCount()) {
      if (failedStarts_ > 3) {
        end_.fatal = "the host process does not start: " + lastStartProblem_;
        return;
      }
      auto worker = std::make_unique<WorkerProcess>();
      if (!spawn(*worker)) {
        end_.fatal = "cannot start '" + launch_.program + "': " + std::strerror(errno);
        return;
      }
      workers_.push_back(std::move(worker));
    }
  }

  bool spawn(WorkerProcess& w) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return false;
    }
    const int number = ++spawned_;
    w.stderrPath = launch_.privateFolder + "/worker-" + std::to_string(number) + ".err";
    const std::string settings =
        launch_.privateFolder + "/settings-" + std::to_string(number) + ".ini";
    if (!launch_.settingsToCopy.empty()) {
      std::ifstream from(launch_.settingsToCopy, std::ios::binary);
      if (from) std::ofstream(settings, std::ios::binary) << from.rdbuf();
    }
    const int errFd = open(w.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::string> argv{launch_.program};
    argv.insert(argv.end(), launch_.args.begin(), launch_.args.end());
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // a batch that dies takes its workers along
      if (getppid() != parent) _exit(126);
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal, &standard, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      dup2(toChild[0], STDIN_FILENO);
      dup2(fromChild[1], STDOUT_FILENO);
      if (errFd >= 0) dup2(errFd, STDERR_FILENO);
#if !defined(__SANITIZE_ADDRESS__)
      // AddressSanitizer's shadow memory does not fit any such limit; its builds are tests.
      if (launch_.memoryBytes > 0) {
        // The soft limit: the DWG reader that a host starts, a process with a memory limit of its
        // own, needs more address space than memory and raises it again for itself.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = std::min<rlim_t>(launch_.memoryBytes, limit.rlim_max);
        setrlimit(RLIMIT_AS, &limit);
      }
#endif
      setenv("VANTRIL_REGISTRY", settings.c_str(), 1);
      unsetenv("VANTRIL_JOBS");
      execv(args[0], args.data());
      const std::string why = std::string("cannot run '") + args[0] + "': " + std::strerror(errno);
      writeAll(STDERR_FILENO, why + "\n");
      _exit(127);
    }
    setpgid(pid, pid);  // either side may get there first
    close(toChild[0]);
    close(fromChild[1]);
    if (errFd >= 0) close(errFd);
    w.pid = pid;
    w.in = toChild[1];
    w.out = fromChild[0];
    return true;
  }

  void giveWork(WorkerProcess& w) {
    if (stopping_ || pending_.empty()) {
      if (w.in >= 0) close(w.in);  // nothing more: it ends at the end of its input
      w.in = -1;
      return;
    }
    const size_t index = pending_.front();
    pending_.pop_front();
    w.job = static_cast<long>(index);
    w.started = Clock::now();
    w.timedOut = false;
    w.read.reset();
    w.wrote.reset();
    // A worker that died meanwhile shows as the end of its output, and the drawing as crashed.
    writeAll(w.in, jobRequest(choices_, drawings_[index]));
  }

  // The temporaries of the drawing's outputs that its dead worker left; another writer's stay.
  void removeWhatItLeft(size_t index) {
    std::vector<std::string> outputs{drawings_[index].obj};
    if (choices_.png) outputs.push_back(pngPathOf(drawings_[index].obj));
    if (choices_.colours) outputs.push_back(mtlPathOf(drawings_[index].obj));
    RemoveAbandonedTemporaries(outputs);
  }

  // `read`: the drawing as the worker read it, when it stayed so while the job ran (else nothing
  // is stamped and the drawing runs again next time); `wrote`: the OBJ as it was written.
  void complete(size_t index, DrawingResult result, bool ran,
                const std::optional<FileIdentity>& read = std::nullopt,
                const std::optional<FileIdentity>& wrote = std::nullopt) {
    result.drawing = drawings_[index].path;
    result.done = true;
    if ((result.outcome == Outcome::Exported || result.outcome == Outcome::NoMeshes) && read)
      writeStamp(drawings_[index].obj, {options_, result.outcome, result.meshes, result.faces},
                 *read, wrote);
    results_[index] = result;
    progress_.finished(results_[index], sizes_[index], ran);
  }

  void onLine(WorkerProcess& w, const std::string& line) {
    const WorkerLine said = parseWorkerLine(line);
    switch (said.kind) {
      case WorkerLine::Kind::Ready:
        w.ready = true;
        failedStarts_ = 0;
        giveWork(w);
        return;
      case WorkerLine::Kind::Fatal:
        end_.fatal = "the host could not start: " + said.fatal;
        return;
      case WorkerLine::Kind::Read:
        if (w.job >= 0) w.read = said.identity;
        return;
      case WorkerLine::Kind::Wrote:
        if (w.job >= 0) w.wrote = said.identity;
        return;
      case WorkerLine::Kind::Done:
        break;
      case WorkerLine::Kind::Unknown:
        return;
    }
    if (w.job < 0) return;
    const JobResult& done = said.result;
    DrawingResult result;
    result.outcome = done.outcome;
    result.meshes = done.meshes;
    result.faces = done.faces;
    result.warnings = done.warnings;
    result.message = done.message;
    if (result.outcome == Outcome::Failed && done.outOfMemory && launch_.memoryBytes > 0)
      result.message = "out of memory within the limit of " + sizeText(launch_.memoryBytes) +
                       " a host process (--memory SIZE sets it): " + result.message;
    result.seconds = std::chrono::duration<double>(Clock::now() - w.started).count();
    const size_t index = static_cast<size_t>(w.job);
    w.job = -1;
    complete(index, result, true, w.read, w.wrote);
    giveWork(w);
  }

  // The worker's output ended: it exited or died.
  void onEnd(WorkerProcess& w) {
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (w.job >= 0) {
      const size_t index = static_cast<size_t>(w.job);
      DrawingResult result;
      result.seconds = std::chrono::duration<double>(Clock::now() - w.started).count();
      if (w.timedOut) {
        result.outcome = Outcome::Timeout;
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", launch_.timeoutSeconds);
        result.message =
            std::string("took longer than ") + limit + " s; its host process was stopped";
      } else if (w.interrupted) {
        result.outcome = Outcome::Cancelled;
        result.message = "cancelled by Ctrl-C";
      } else {
        result.outcome = Outcome::Crashed;
        result.message = describeEnd(status);
        const std::string said = lastLineOf(w.stderrPath);
        if (!said.empty()) result.message += ": " + said;
      }
      removeWhatItLeft(index);
      w.job = -1;
      complete(index, result, true);
    } else if (!w.ready) {
      ++failedStarts_;
      lastStartProblem_ = describeEnd(status);
      const std::string said = lastLineOf(w.stderrPath);
      if (!said.empty()) lastStartProblem_ += ": " + said;
      // Within an address-space limit a host that cannot map its libraries dies as it starts,
      // by whichever signal the first failed allocation gives.
      if (launch_.memoryBytes > 0 &&
          (WIFSIGNALED(status) || said.find(std::strerror(ENOMEM)) != std::string::npos))
        lastStartProblem_ =
            "it runs out of memory as it starts within the limit of " +
            sizeText(launch_.memoryBytes) +
            " a host process (--memory SIZE sets it; 0: no limit): " + lastStartProblem_;
    }
    if (w.in >= 0) close(w.in);
    close(w.out);
    w.in = w.out = -1;
    w.pid = -1;
  }

  void onStop(int signal) {
    ++stops_;
    if (stops_ == 1) {
      // No new drawings; the running ones are cancelled (their writers remove their temporary
      // files and keep an older OBJ) and report so.
      stopping_ = true;
      end_.interrupted = true;
      end_.signal = signal;
      while (!pending_.empty()) {
        const size_t index = pending_.front();
        pending_.pop_front();
        DrawingResult result;
        result.outcome = Outcome::Cancelled;
        result.message = "not started: the batch was interrupted";
        complete(index, result, false);
      }
      for (auto& w : workers_) {
        if (w->pid < 0) continue;
        if (w->job >= 0) {
          w->interrupted = true;
          kill(-w->pid, SIGINT);
        } else if (w->in >= 0) {
          close(w->in);
          w->in = -1;
        }
      }
      progress_.note(
          "interrupted: the running drawings are cancelled (Ctrl-C again stops at once)");
      return;
    }
    // Again: stop at once. What a killed writer leaves is its hidden temporary file, removed here;
    // the OBJ under its own name is never a part.
    forced_ = true;
    for (auto& w : workers_) {
      if (w->pid < 0 || w->job < 0) continue;
      kill(-w->pid, SIGKILL);
      const size_t index = static_cast<size_t>(w->job);
      while (waitpid(w->pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      removeWhatItLeft(index);
      DrawingResult result;
      result.outcome = Outcome::Cancelled;
      result.message = "stopped at once by a second Ctrl-C";
      result.seconds = std::chrono::duration<double>(Clock::now() - w->started).count();
      w->job = -1;
      w->pid = -1;
      complete(index, result, true);
    }
  }

  void waitForSomething() {
    std::vector<pollfd> fds;
    std::vector<WorkerProcess*> owners;
    fds.push_back({g_signalPipe[0], POLLIN, 0});
    owners.push_back(nullptr);
    int timeoutMs = 250;  // the status line's clock
    const auto now = Clock::now();
    for (auto& w : workers_) {
      if (w->pid < 0) continue;
      fds.push_back({w->out, POLLIN, 0});
      owners.push_back(w.get());
      if (w->job >= 0 && !w->timedOut) {
        const auto deadline =
            w->started + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(launch_.timeoutSeconds));
        if (deadline <= now) {
          w->timedOut = true;
          kill(-w->pid, SIGKILL);
        } else {
          const auto left =
              std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
          timeoutMs = static_cast<int>(std::min<long long>(timeoutMs, left));
        }
      }
    }
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) std::abort();
    if (ready <= 0) {
      progress_.tick();
      return;
    }
    if (fds[0].revents & POLLIN) {
      char bytes[16];
      for (ssize_t n; (n = read(g_signalPipe[0], bytes, sizeof bytes)) > 0;)
        for (ssize_t i = 0; i < n; ++i) onStop(bytes[i]);
      if (forced_) return;
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      WorkerProcess& w = *owners[i];
      if (w.pid < 0) continue;
      char chunk[4096];
      const ssize_t n = read(w.out, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        onEnd(w);
        continue;
      }
      w.buffer.append(chunk, static_cast<size_t>(n));
      for (size_t end; (end = w.buffer.find('\n')) != std::string::npos;) {
        const std::string line = w.buffer.substr(0, end);
        w.buffer.erase(0, end + 1);
        onLine(w, line);
      }
    }
    workers_.erase(
        std::remove_if(workers_.begin(), workers_.end(), [](const auto& w) { return w->pid < 0; }),
        workers_.end());
  }

  void finish() {
    for (auto& w : workers_) {
      if (w->pid < 0) continue;
      if (!end_.fatal.empty() || forced_) kill(-w->pid, SIGKILL);
      if (w->in >= 0) close(w->in);
      w->in = -1;
    }
    for (auto& w : workers_) {
      if (w->pid < 0) continue;
      while (waitpid(w->pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      close(w->out);
      if (w->job >= 0) removeWhatItLeft(static_cast<size_t>(w->job));
    }
    workers_.clear();
  }

  const WorkerLaunch& launch_;
  const ExportChoices& choices_;
  const std::string& options_;
  const std::vector<BatchDrawing>& drawings_;
  const std::vector<long long>& sizes_;
  std::vector<DrawingResult>& results_;
  Progress& progress_;
  std::deque<size_t> pending_;
  std::vector<std::unique_ptr<WorkerProcess>> workers_;
  BatchEnd end_;
  int spawned_ = 0;
  int failedStarts_ = 0;
  std::string lastStartProblem_;
  int stops_ = 0;
  bool stopping_ = false;
  bool forced_ = false;
};

}  // namespace

BatchEnd runDrawings(const WorkerLaunch& launch, const ExportChoices& choices,
                     const std::string& options, const std::vector<BatchDrawing>& drawings,
                     const std::vector<size_t>& toRun, const std::vector<long long>& sizes,
                     std::vector<DrawingResult>& results, Progress& progress) {
  Pool pool(launch, choices, options, drawings, sizes, results, progress);
  return pool.run(toRun);
}

}  // namespace cadbatch
