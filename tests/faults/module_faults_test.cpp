// Module files that cannot be loaded: cut short, no shared object at all, built for another host
// version. The shell names the file and the reason, fails the script with status 1, and goes on
// with the session; nothing of the module stays behind.
#include "tests/faults/fault_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ChildResult;

class ModuleFaults : public faults::FaultTest {};

TEST_F(ModuleFaults, BadModuleFilesAreRefusedWithAReason) {
  const std::string image = read(faults::kVantrilModule);
  ASSERT_GT(image.size(), 4096u);
  const std::string drawingPath = file("small.dxf", faults::drawing(faults::face("2F")));
  struct Case {
    std::string name;
    std::string module;
    std::string reason;
  };
  const std::string needs = ", its ELF headers need " + std::to_string(image.size()) + ")";
  std::vector<Case> cases;
  for (size_t cut : {size_t{0}, size_t{3}, size_t{63}, size_t{64}, size_t{4096}, image.size() / 2,
                     image.size() - 1}) {
    std::string reason = cut < 64 ? "it is not a shared object"
                                  : "the file is truncated (" + std::to_string(cut) + " bytes" +
                                        (cut == 64 ? ", its ELF headers need " : needs);
    cases.push_back({"cut at " + std::to_string(cut),
                     file("cut" + std::to_string(cut) + ".drx", image.substr(0, cut)), reason});
  }
  cases.push_back(
      {"a text file", file("notes.drx", "Vantril module\n"), "it is not a shared object"});
  cases.push_back(
      {"a program", faults::kCadhost, "cannot dynamically load position-independent executable"});
  cases.push_back({"another host API version", OLD_API_MODULE,
                   "it is built for host API 2.4.1.0, this host serves 2.5.x"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    faults::ChildRun run = cadhostRun(drawingPath, "HELP\nVantril\nLIST\n", {c.module});
    run.argv.push_back("--keep-going");  // to show what is left without the module
    faults::ChildResult result = testsupport::runChild(run);
    ASSERT_TRUE(result.exited) << testsupport::describe(result) << "\n" << result.output;
    EXPECT_EQ(result.status, 1) << result.output;
    const std::string expected = "error: cannot load module '" +
                                 std::filesystem::canonical(c.module).string() + "': " + c.reason;
    EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
    // The session went on without the module: no commands of it, the drawing still listed.
    EXPECT_NE(result.output.find("No module commands are loaded.\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("error: unknown command 'Vantril'"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("  1 entity in model space\n"), std::string::npos)
        << result.output;
  }
}

// A FIFO named as a drawing, a module or a menu file would block its open until some writer
// appears; each is refused at once, and the session ends by itself.
TEST_F(ModuleFaults, NamedPipesAreRefusedWithoutWaiting) {
  const std::string fifo = path("pipe.dxf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  faults::ChildRun run =
      cadhostRun("", "OPEN " + fifo + "\nLOAD " + fifo + "\nMENULOAD " + fifo + "\n", {});
  run.argv.push_back("--keep-going");  // each of the three is tried
  testsupport::Child child(run);
  bool ended = false;
  for (int poll = 0; poll < 600 && !ended; ++poll) {
    siginfo_t info{};  // WNOWAIT leaves the child for finish() to reap
    ended =
        waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child.pid();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!ended) kill(child.pid(), SIGKILL);
  const ChildResult result = child.finish();
  ASSERT_TRUE(ended) << "cadhost waited on the FIFO:\n" << result.output;
  EXPECT_EQ(result.status, 3) << result.output;  // the first failure was the drawing
  EXPECT_NE(result.output.find(fifo + ": error: not a regular file\n"), std::string::npos)
      << result.output;
  EXPECT_NE(
      result.output.find("error: cannot load module '" + fifo + "': it is not a shared object\n"),
      std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("cannot read menu file '" + fifo + "': not a regular file\n"),
            std::string::npos)
      << result.output;
}

}  // namespace
