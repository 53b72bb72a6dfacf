// Child processes for tests, their output captured.
#include "testsupport/child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// Shared by both constructors. The child reports its own set-up failures by exit status: 126 for
// the input file or working directory, 125 for a limit, 127 when inChild returns.
void Child::start(const std::function<void()>& inChild, const char* input) {
  int pipeFds[2];
  // Close-on-exec drops both original pipe ends in an exec'd program; the dup2 copies on
  // descriptors 1 and 2 lack the flag and stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  std::fflush(nullptr);  // nothing buffered before the fork is written twice
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    const int inputFd = open(input, O_RDONLY);
    if (inputFd < 0) _exit(126);
    dup2(inputFd, STDIN_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    inChild();
    _exit(127);
  }
  // While the parent held a write end, the read loop in finish() would never see end of file.
  close(pipeFds[1]);
  outputFd_ = pipeFds[0];
}

Child::Child(const ChildRun& run) {
  // Everything the child needs is prepared before fork: the child only calls async-signal-safe
  // functions.
  std::vector<char*> argv;
  for (const std::string& arg : run.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  start(
      [&] {
        // The person's own start-up script and state stay out of tests: unless the run names
        // folders of its own, the XDG folders lie where nothing can ever be created.
        setenv("XDG_CONFIG_HOME", "/dev/null/config", 1);
        setenv("XDG_STATE_HOME", "/dev/null/state", 1);
        for (const auto& [name, value] : run.env) setenv(name.c_str(), value.c_str(), 1);
        if (!run.workingDirectory.empty() && chdir(run.workingDirectory.c_str()) != 0) _exit(126);
        if (run.limits.addressSpaceBytes && !underAddressSanitizer()) {
          const rlimit limit{*run.limits.addressSpaceBytes, *run.limits.addressSpaceBytes};
          if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        if (run.limits.fileSizeBytes) {
          // The program must deal with the signal itself: the test's own disposition (ignored
          // ones survive exec) is not handed down.
          signal(SIGXFSZ, SIG_DFL);
          const rlimit limit{*run.limits.fileSizeBytes, *run.limits.fileSizeBytes};
          if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        execv(argv[0], argv.data());
      },
      run.standardInput.empty() ? "/dev/null" : run.standardInput.c_str());
}

Child::Child(const std::function<int()>& body) {
  start(
      [&] {
        const int status = body();
        // _exit does not flush stdio, so without this anything body() left buffered would be lost
        // from the captured output.
        std::fflush(nullptr);
        _exit(status);
      },
      "/dev/null");
}

Child::~Child() {
  // A child that finish() has not collected is killed first, since finish() would otherwise wait
  // for as long as it runs; calling finish() then reaps it, leaving no zombie.
  if (!finished_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
}

ChildResult Child::finish() {
  ChildResult result;
  char buffer[65536];
  for (;;) {
    // Output is drained before the wait: a child blocked on a full pipe could never exit. End of
    // file comes once every copy of the write end is closed, including those inherited by the
    // child's own children.
    const ssize_t n = read(outputFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(outputFd_);
  int status = 0;
  rusage usage{};
  while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // After the wait the pid may be reused, so this keeps the destructor from signalling an
  // unrelated process.
  finished_ = true;
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  result.maxRssKiB = usage.ru_maxrss;
  return result;
}

ChildResult runChild(const ChildRun& run) {
  Child child(run);
  return child.finish();
}

ChildResult runForked(const std::function<int()>& body) {
  Child child(body);
  return child.finish();
}

std::string describe(const ChildResult& result) {
  if (result.exited) return "exit status " + std::to_string(result.status);
  return "killed by signal " + std::to_string(result.status) + " (" + strsignal(result.status) +
         ")";
}

}  // namespace testsupport
