// The files cadhost keeps for itself (the commands each module gave) when they are no regular
// file: a FIFO or a link to /dev/zero is neither waited for nor read without end, nor replaced;
// the session says so once and goes on.
#include "tests/faults/fault_fixture.h"

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::ChildResult;
using testsupport::ChildRun;

class StateFiles : public faults::FaultTest {};

TEST_F(StateFiles, AKnownCommandsFileThatIsNoRegularFileIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to /dev/zero",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       "it is a folder"},
  };
  const std::string known = path("state/cadhost/module-commands");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path("state"));
    std::filesystem::create_directories(path("state/cadhost"));
    c.make(known);
    const auto kind = std::filesystem::symlink_status(known).type();
    // An unknown command reads the file for its hint; loading a module would note its commands.
    ChildRun run = cadhostRun("", "FROB\n");
    run.argv.push_back("--keep-going");
    run.env.emplace_back("XDG_STATE_HOME", path("state"));
    const ChildResult result = testsupport::runChild(run);
    ASSERT_TRUE(result.exited) << testsupport::describe(result) << "\n" << result.output;
    EXPECT_EQ(result.status, 1) << result.output;  // the unknown command
    EXPECT_NE(result.output.find("warning: cannot read '" + known + "': " + c.reason +
                                 "; the commands of the modules loaded are not noted\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("error: unknown command 'FROB'"), std::string::npos)
        << result.output;
    EXPECT_EQ(std::filesystem::symlink_status(known).type(), kind);
  }
}

}  // namespace
