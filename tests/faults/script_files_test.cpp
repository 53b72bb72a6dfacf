// Scripts that are no file of lines (a folder) or that run themselves: cadhost says so, names the
// script (and the chain of scripts that ran each other) and goes on or ends with status 1, from a
// pipe, --script, SCRIPT and the start-up script alike; nothing crashes.
#include "tests/faults/fault_fixture.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

using testsupport::ChildResult;
using testsupport::ChildRun;

class ScriptFiles : public faults::FaultTest {
 protected:
  // cadhost with the given arguments in the scratch folder, its start-up script (when given)
  // in a configuration folder of its own.
  ChildResult run(std::vector<std::string> args, const std::string& input,
                  const std::string& startup) {
    ChildRun child;
    child.argv = {faults::kCadhost};
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    if (!input.empty()) child.standardInput = file("input.txt", input);
    child.workingDirectory = dir_.string();
    child.env = {{"VANTRIL_REGISTRY", settingsPath()}};
    if (!startup.empty()) {
      std::filesystem::create_directories(dir_ / "config/cadhost");
      std::filesystem::remove_all(dir_ / "config/cadhost/startup.scr");
      if (startup == "folder")
        std::filesystem::create_directory(dir_ / "config/cadhost/startup.scr");
      else
        file("config/cadhost/startup.scr", startup);
      child.env.emplace_back("XDG_CONFIG_HOME", path("config"));
    }
    return testsupport::runChild(child);
  }
};

TEST_F(ScriptFiles, AFolderOrAScriptThatRunsItselfIsAnErrorNotACrash) {
  std::filesystem::create_directory(dir_ / "folder");
  const std::string folder = path("folder");
  file("self.scr", "SCRIPT self.scr\n");
  file("a.scr", "SCRIPT b.scr\n");
  file("b.scr", "GETVAR _VERNUM\nSCRIPT a.scr\n");
  const std::string tooDeep = ": scripts run scripts at most 16 deep (";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;    // standard input; empty: /dev/null
    std::string startup;  // the start-up script's text, "folder", or empty: none
    int status;
    std::string said;  // a line of the output
  };
  const Case cases[] = {
      {"SCRIPT of a folder from a pipe",
       {"--no-startup"},
       "SCRIPT " + folder + "\n",
       "",
       1,
       "<stdin>:1: error: cannot read script '" + folder + "': it is a folder\n"},
      {"--script of a folder",
       {"--no-startup", "--script", folder},
       "",
       "",
       1,
       "cadhost: error: cannot read script '" + folder + "': it is a folder\n"},
      {"a start-up script that is a folder",
       {},
       "GETVAR _VERNUM\n",
       "folder",
       0,
       "warning: cannot read start-up script '" + path("config/cadhost/startup.scr") +
           "': it is a folder\nCommand: GETVAR _VERNUM\n_VERNUM = "},
      {"a script that runs itself",
       {"--no-startup", "--script", "self.scr"},
       "",
       "",
       1,
       "self.scr:1: error: cannot run script 'self.scr'" + tooDeep + "self.scr:1 (17 times))\n"},
      {"two scripts that run each other, from a pipe",
       {"--no-startup"},
       "SCRIPT a.scr\n",
       "",
       1,
       "b.scr:2: error: cannot run script 'a.scr'" + tooDeep +
           "<stdin>:1 -> a.scr:1 -> b.scr:2 -> a.scr:1 -> b.scr:2 -> a.scr:1 -> b.scr:2 -> "
           "a.scr:1 -> b.scr:2 -> a.scr:1 -> b.scr:2 -> a.scr:1 -> b.scr:2 -> a.scr:1 -> b.scr:2 "
           "-> a.scr:1 -> b.scr:2)\n"},
      // Before a script the start-up script fails it as any of its lines would.
      {"a start-up script that runs itself",
       {},
       "GETVAR _VERNUM\n",
       "SCRIPT " + path("config/cadhost/startup.scr") + "\n",
       1,
       path("config/cadhost/startup.scr") + ":1: error: cannot run script '" +
           path("config/cadhost/startup.scr") + "'" + tooDeep + path("config/cadhost/startup.scr") +
           ":1 (16 times))\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult result = run(c.args, c.input, c.startup);
    ASSERT_TRUE(result.exited) << testsupport::describe(result) << "\n" << result.output;
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
  }
}

}  // namespace
