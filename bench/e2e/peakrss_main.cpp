// vantril_peakrss: runs a command and reports its peak memory the way `/usr/bin/time -v -o FILE`
// does, for machines without GNU time: "Maximum resident set size (kbytes): N" into FILE.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], "-o") != 0) {
    std::fputs("usage: vantril_peakrss -o FILE COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "vantril_peakrss: error: cannot fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::execvp(argv[3], argv + 3);
    std::fprintf(stderr, "vantril_peakrss: error: cannot run %s: %s\n", argv[3],
                 std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "vantril_peakrss: error: wait: %s\n", std::strerror(errno));
      return 1;
    }
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) {
    std::fprintf(stderr, "vantril_peakrss: error: cannot write %s: %s\n", argv[2],
                 std::strerror(errno));
    return 1;
  }
  std::fprintf(out, "\tMaximum resident set size (kbytes): %ld\n", usage.ru_maxrss);
  std::fclose(out);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
