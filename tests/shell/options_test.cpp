// Tests of cadhost's option parsing.
#include "cadhost/shell/options.h"

#include <gtest/gtest.h>

using cadshell::parseShellOptions;

// Argument lists are parsed into options, and the tests check the values, the exact error texts
// and the choice of the thread count. parseShellOptions reports failure through an error string
// that is empty on success, so the tests check it before they use the options. resolveJobs runs
// afterwards, because the environment counts only where the command line gave no number.
TEST(Options, TakesEveryOptionAndTheDrawing) {
  const auto parsed =
      parseShellOptions({"--load", "a.drx", "--load=b.drx", "d.dxf", "--script", "s.scr",
                         "--vernum", "9.1", "--no-main-window", "--jobs=3"});
  ASSERT_EQ(parsed.error, "");
  const auto& o = parsed.options;
  // Repeated --load options add up in the order given, whether the value follows as its own
  // argument or after "=".
  EXPECT_EQ(o.modules, (std::vector<std::string>{"a.drx", "b.drx"}));
  EXPECT_EQ(o.drawing, "d.dxf");
  EXPECT_EQ(o.script, "s.scr");
  EXPECT_EQ(o.vernum, "9.1");
  EXPECT_TRUE(o.noMainWindow);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_FALSE(o.showHelp);
}

TEST(Options, DoubleDashEndsOptions) {
  // After "--" even a name that begins with dashes is taken as the drawing.
  const auto parsed = parseShellOptions({"--", "--odd-name.dxf"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.drawing, "--odd-name.dxf");
}

TEST(Options, ReportsBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // 0 and 257 lie just outside the range 1 to 256, and "4x" shows that trailing characters spoil a
  // number.
  const Case cases[] = {
      {{"--load"}, "option '--load' needs a value"},
      {{"--script"}, "option '--script' needs a value"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"a.dxf", "b.dxf"}, "more than one drawing given: 'a.dxf' and 'b.dxf'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"--jobs"}, "option '--jobs' needs a value"},
      {{"--jobs", "0"}, "option '--jobs' must be a number of threads from 1 to 256, not '0'"},
      {{"--jobs=257"}, "option '--jobs' must be a number of threads from 1 to 256, not '257'"},
      {{"--jobs", "-2"}, "option '--jobs' must be a number of threads from 1 to 256, not '-2'"},
      {{"--jobs", "4x"}, "option '--jobs' must be a number of threads from 1 to 256, not '4x'"},
  };
  for (const auto& c : cases) {
    // The message prints the first argument, so a case added here needs at least one.
    EXPECT_EQ(parseShellOptions(c.args).error, c.error) << c.args[0];
  }
}

TEST(Options, HelpNamesEveryOptionAndTheCancelWord) {
  const std::string usage = cadshell::usageText();
  for (const char* word : {"--load MODULE", "--script FILE", "--vernum TEXT", "--jobs N",
                           "--no-main-window", "--help", "--version", "^C"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

TEST(Options, JobsComeFromTheOptionThenTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    int jobs;
    const char* error;
  };
  // An empty variable counts as unset and leaves 0, meaning no number was given. With --jobs 2 the
  // variable is not judged at all, so even "many" raises no error. A leading blank, as in " 4", is
  // refused.
  const Case cases[] = {
      {{}, nullptr, 0, ""},
      {{}, "", 0, ""},
      {{}, "5", 5, ""},
      {{"--jobs", "2"}, "5", 2, ""},
      {{"--jobs", "2"}, "many", 2, ""},
      {{}, "many", 0, "VANTRIL_JOBS must be a number of threads from 1 to 256, not 'many'"},
      {{}, " 4", 0, "VANTRIL_JOBS must be a number of threads from 1 to 256, not ' 4'"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseShellOptions(c.args);
    ASSERT_EQ(parsed.error, "");
    // Starting from -1 shows that resolveJobs writes jobs itself, even when it fails and the
    // expected value is 0.
    int jobs = -1;
    std::string error;
    // *c.error == 0 holds when the expected message is empty, so the call must return true exactly
    // in the cases without an error.
    EXPECT_EQ(cadshell::resolveJobs(parsed.options, c.environment, jobs, error), *c.error == 0)
        << (c.environment ? c.environment : "(unset)");
    EXPECT_EQ(jobs, c.jobs) << (c.environment ? c.environment : "(unset)");
    EXPECT_EQ(error, c.error);
  }
}
