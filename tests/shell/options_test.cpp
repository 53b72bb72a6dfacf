// Tests of cadhost's option parsing.
#include "cadhost/shell/options.h"

#include <gtest/gtest.h>

using cadshell::parseShellOptions;

TEST(Options, TakesEveryOptionAndTheDrawing) {
  const auto parsed = parseShellOptions({"--load", "a.drx", "--load=b.drx", "d.dxf", "--script",
                                         "s.scr", "--vernum", "9.1", "--no-main-window"});
  ASSERT_EQ(parsed.error, "");
  const auto& o = parsed.options;
  EXPECT_EQ(o.modules, (std::vector<std::string>{"a.drx", "b.drx"}));
  EXPECT_EQ(o.drawing, "d.dxf");
  EXPECT_EQ(o.script, "s.scr");
  EXPECT_EQ(o.vernum, "9.1");
  EXPECT_TRUE(o.noMainWindow);
  EXPECT_FALSE(o.showHelp);
}

TEST(Options, DoubleDashEndsOptions) {
  const auto parsed = parseShellOptions({"--", "--odd-name.dxf"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.drawing, "--odd-name.dxf");
}

TEST(Options, ReportsBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--load"}, "option '--load' needs a value"},
      {{"--script"}, "option '--script' needs a value"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"a.dxf", "b.dxf"}, "more than one drawing given: 'a.dxf' and 'b.dxf'"},
      {{"--help=yes"}, "option '--help' takes no value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseShellOptions(c.args).error, c.error) << c.args[0];
  }
}

TEST(Options, HelpNamesEveryOptionAndTheCancelWord) {
  const std::string usage = cadshell::usageText();
  for (const char* word : {"--load MODULE", "--script FILE", "--vernum TEXT", "--no-main-window",
                           "--help", "--version", "^C"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}
