// Child processes for tests: a program run with resource limits, or a function run in a forked
// copy of the test, with the output captured.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace testsupport {

struct ChildLimits {
  std::optional<uint64_t> addressSpaceBytes;  // RLIMIT_AS (not applied under AddressSanitizer)
  std::optional<uint64_t> fileSizeBytes;      // RLIMIT_FSIZE; SIGXFSZ keeps its default action
};

struct ChildResult {
  bool exited = false;  // false: killed by a signal
  int status = -1;      // exit status, or the signal number when !exited
  std::string output;   // standard output and standard error, interleaved
  long maxRssKiB = 0;   // peak resident memory of the child
};

struct ChildRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Set in the child. XDG_CONFIG_HOME and XDG_STATE_HOME are set to folders that cannot exist
  // unless given here, so no test reads or writes the person's own files.
  std::vector<std::pair<std::string, std::string>> env;
  std::string workingDirectory;  // empty: the test's own
  std::string standardInput;     // a file to read; empty: /dev/null
  ChildLimits limits;
};

// Starts the child; standard input is /dev/null (or the run's file), output goes to a pipe read
// by finish().
class Child {
 public:
  // Runs the program `run` describes.
  explicit Child(const ChildRun& run);
  // Runs `body` in a forked copy of this process and exits with what it returns. The body must not
  // use the test framework's assertions (they would count in the child); it reports by its exit
  // status and what it prints.
  explicit Child(const std::function<int()>& body);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Reads all output and waits for the child.
  ChildResult finish();

 private:
  // Forks with `input` as standard input and the output pipe in place; in the child, runs
  // `inChild`, which never returns.
  void start(const std::function<void()>& inChild, const char* input);

  pid_t pid_ = -1;
  int outputFd_ = -1;
  bool finished_ = false;
};

ChildResult runChild(const ChildRun& run);
ChildResult runForked(const std::function<int()>& body);

// True when this build runs under AddressSanitizer, which cannot start inside an address-space
// limit.
bool underAddressSanitizer();

// "exit status 1" or "killed by signal 7 (Bus error)", for messages.
std::string describe(const ChildResult& result);

}  // namespace testsupport
