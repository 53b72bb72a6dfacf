// readDwgAsDxf: the DWG reader program in a process of its own, watched for its time and memory.
#include "cadhost/dwg/dwg_reader.h"

#include "cadhost/dwg/dwg_version.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cad::dwg {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPackage = "@mlightcad/libredwg-web";
constexpr size_t kMaxStderrBytes = 64 * 1024;  // what is kept of the reader's messages

bool isExecutable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// CADHOST_NODE, else `node` or Debian's older name `nodejs` on PATH; empty when none.
std::string findNode() {
  if (const char* given = std::getenv("CADHOST_NODE"); given && *given)
    return isExecutable(given) ? given : std::string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (const char* name : {"node", "nodejs"}) {
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = dirs.find(':', start);
      if (end == std::string_view::npos) end = dirs.size();
      std::string candidate(end > start ? dirs.substr(start, end - start) : ".");
      candidate.append("/").append(name);
      if (isExecutable(candidate)) return candidate;
      start = end + 1;
    }
  }
  return {};
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A positive whole number from the environment, else `fallback`.
uint64_t numberFromEnvironment(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  uint64_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && value > 0 ? value : fallback;
}

// The reader's resident memory now, in bytes; 0 when it cannot be read (the process has ended).
uint64_t residentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("VmRSS:")) continue;
    uint64_t kib = 0;
    const char* p = line.c_str() + 6;
    while (*p == ' ' || *p == '\t') ++p;
    std::from_chars(p, line.c_str() + line.size(), kib);
    return kib * 1024;
  }
  return 0;
}

std::string megabytes(uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

struct Pipe {
  int read = -1;
  int write = -1;
};

bool openPipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p = {fds[0], fds[1]};
  return true;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The address space the reader may take: the hard RLIMIT_AS (the soft one is raised to it in the
// reader, which has a memory limit of its own); RLIM_INFINITY when there is none.
rlim_t readerAddressSpace() {
  rlimit limit{};
  return getrlimit(RLIMIT_AS, &limit) == 0 ? limit.rlim_max : RLIM_INFINITY;
}

// V8 reserves about 10 GB of address space for a WebAssembly memory that traps out-of-bounds
// accesses by the guard pages after it; with explicit bounds checks instead, 3 GB do.
constexpr uint64_t kAddressSpaceWithTrapHandler = uint64_t{16} << 30;
constexpr uint64_t kAddressSpaceWithoutTrapHandler = uint64_t{3} << 30;

// Starts `node --liftoff-only SCRIPT DRAWING` with the DXF pipe on descriptor 3 and the message
// pipe on standard error. --liftoff-only: V8 compiles the WebAssembly once, quickly, instead of
// optimising it in the background, which would hold the process six seconds at its exit.
pid_t startReader(const std::string& node, const std::string& script, const std::string& drawing,
                  const Pipe& dxf, const Pipe& messages) {
  std::vector<std::string> words{node, "--liftoff-only", script, drawing};
  const rlim_t addressSpace = readerAddressSpace();
  if (addressSpace != RLIM_INFINITY && addressSpace < kAddressSpaceWithTrapHandler)
    words.insert(words.begin() + 1, "--disable-wasm-trap-handler");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // In the child: only async-signal-safe calls until exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // a host that dies takes its reader along
  if (getppid() != parent) _exit(127);
  const rlimit limit{addressSpace, addressSpace};
  setrlimit(RLIMIT_AS, &limit);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(messages.write, 2) < 0 ||
      dup2(dxf.write, 3) < 0)
    _exit(127);
  execv(argv[0], argv.data());
  _exit(127);
}

// Keeps the end of what the reader printed, whole lines.
void keepMessages(std::string& kept, const char* bytes, size_t size) {
  kept.append(bytes, size);
  if (kept.size() > kMaxStderrBytes) {
    size_t cut = kept.size() - kMaxStderrBytes;
    const size_t newline = kept.find('\n', cut);
    cut = newline == std::string::npos ? cut : newline + 1;
    kept.erase(0, cut);
  }
}

std::vector<std::string> linesStartingWith(const std::string& text, std::string_view prefix) {
  std::vector<std::string> out;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (line.starts_with(prefix)) out.emplace_back(line.substr(prefix.size()));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> dwgVersionOfFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  char head[6] = {};
  ssize_t got = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while ((got = pread(fd, head, sizeof head, 0)) < 0 && errno == EINTR) {
    }
  }
  close(fd);
  return got > 0 ? dwgVersionOf(std::string_view(head, static_cast<size_t>(got))) : std::nullopt;
}

std::string dwgReaderScript() {
  if (const char* given = std::getenv("CADHOST_DWG_READER"); given && *given) return given;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&readDwgAsDxf), &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  const std::string library = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  return folderOf(library) + "/cadhost-dwg/dwg_reader.mjs";
}

std::optional<DwgReadFailure> readDwgAsDxf(const std::string& path, const DwgReadOptions& options,
                                           DwgAsDxf& out) {
  const auto failure = [&](const std::string& text, bool stopped = false) {
    return std::optional<DwgReadFailure>(DwgReadFailure{path + ": error: " + text, stopped});
  };
  const std::optional<std::string> version = dwgVersionOfFile(path);
  if (!version) return failure("this is not a DWG drawing (no DWG version at its start)");
  if (const std::optional<std::string> why = unreadDwgVersion(*version)) return failure(*why);
  struct stat st {};
  const uint64_t fileBytes = stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;

  const std::string node = findNode();
  if (node.empty())
    return failure(
        "reading DWG needs Node.js 20 or newer, which is not installed: install it "
        "(apt-get install nodejs npm, or the project's scripts/setup.sh)");
  const std::string script = dwgReaderScript();
  if (script.empty() || !exists(script))
    return failure("the DWG reader is not installed (" +
                   (script.empty() ? std::string("no reader found") : "no " + script) +
                   "): build or install the project");
  const std::string package = folderOf(script) + "/node_modules/" + std::string(kPackage);
  if (!exists(package + "/wasm/libredwg-web.wasm"))
    return failure("the DWG reader's npm package " + std::string(kPackage) +
                   " is not installed in " + folderOf(script) +
                   "/node_modules: run scripts/setup.sh (npm ci in cadhost/dwg)");

  // Limits: LibreDWG takes about 90 MB for each MB of DWG, and less than a second a MB.
  const auto timeLimit =
      options.timeLimit.count() > 0
          ? options.timeLimit
          : std::chrono::milliseconds(1000 *
                                      numberFromEnvironment("CADHOST_DWG_TIME_LIMIT",
                                                            60 + 10 * (fileBytes / (1024 * 1024))));
  const uint64_t memoryLimit =
      options.memoryLimitBytes > 0
          ? options.memoryLimitBytes
          : 1024 * 1024 *
                numberFromEnvironment("CADHOST_DWG_MEMORY_LIMIT",
                                      std::max<uint64_t>(1024, 300 * (fileBytes / (1024 * 1024))));

  if (const rlim_t space = readerAddressSpace();
      space != RLIM_INFINITY && space < kAddressSpaceWithoutTrapHandler)
    return failure("the DWG reader needs 3 GB of address space, and this process may take " +
                   megabytes(space) + " (ulimit -v, cadbatch --memory)");

  Pipe dxf, messages;
  if (!openPipe(dxf) || !openPipe(messages)) {
    closeFd(dxf.read), closeFd(dxf.write);
    return failure(std::string("cannot start the DWG reader: ") + std::strerror(errno));
  }
  const pid_t pid = startReader(node, script, path, dxf, messages);
  closeFd(dxf.write);
  closeFd(messages.write);
  if (pid < 0) {
    closeFd(dxf.read), closeFd(messages.read);
    return failure(std::string("cannot start the DWG reader: ") + std::strerror(errno));
  }

  std::string said;
  std::string stopReason;
  bool stoppedByUser = false;
  const Clock::time_point deadline = Clock::now() + timeLimit;
  Clock::time_point nextMemoryCheck = Clock::now();
  std::vector<char> buffer(1 << 16);
  out.dxf.clear();
  while (dxf.read >= 0 || messages.read >= 0) {
    pollfd fds[2];
    int count = 0;
    if (dxf.read >= 0) fds[count++] = {dxf.read, POLLIN, 0};
    if (messages.read >= 0) fds[count++] = {messages.read, POLLIN, 0};
    const int ready = poll(fds, count, 50);
    if (ready < 0 && errno != EINTR) {
      stopReason = std::string("the DWG reader could not be watched: ") + std::strerror(errno);
      break;
    }
    for (int i = 0; i < count && ready > 0 && stopReason.empty(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      const bool isDxf = fds[i].fd == dxf.read;
      if (n <= 0) {
        closeFd(isDxf ? dxf.read : messages.read);
        continue;
      }
      if (isDxf) {
        out.dxf.append(buffer.data(), static_cast<size_t>(n));
        // The reader holds the whole DXF before it writes it, so it cannot be larger than the
        // reader's memory; more is a reader gone wrong, and the host's memory is at stake.
        if (out.dxf.size() > memoryLimit) {
          stopReason = "the DWG reader wrote more than " + megabytes(memoryLimit) +
                       " of DXF and was stopped";
          break;
        }
      } else
        keepMessages(said, buffer.data(), static_cast<size_t>(n));
    }
    if (!stopReason.empty()) break;
    const Clock::time_point now = Clock::now();
    if (options.stopRequested && options.stopRequested()) {
      stoppedByUser = true;
      stopReason = "reading was stopped";
      break;
    }
    if (now > deadline) {
      stopReason = "the DWG reader took longer than " + std::to_string(timeLimit.count() / 1000) +
                   " s and was stopped";
      break;
    }
    if (now >= nextMemoryCheck) {
      nextMemoryCheck = now + std::chrono::milliseconds(50);
      if (const uint64_t used = residentBytes(pid); used > memoryLimit) {
        stopReason = "the DWG reader used more than " + megabytes(memoryLimit) +
                     " of memory and was stopped";
        break;
      }
    }
  }
  if (!stopReason.empty()) kill(pid, SIGKILL);
  closeFd(dxf.read);
  closeFd(messages.read);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!stopReason.empty()) {
    out.dxf.clear();
    return failure(stopReason, stoppedByUser);
  }
  for (const std::string& w : linesStartingWith(said, "warning: "))
    out.warnings.push_back(path + ": warning: " + w);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  out.dxf.clear();
  const std::vector<std::string> errors = linesStartingWith(said, "error: ");
  if (!errors.empty()) return failure(errors.back());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    return failure("the DWG reader could not be started (" + node + ")");
  if (WIFSIGNALED(status))
    return failure("the DWG reader was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ")");
  return failure("the DWG reader ended with status " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace cad::dwg
