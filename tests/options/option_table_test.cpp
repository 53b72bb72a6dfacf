// Tests of the option tables: the parser every program shares, and each program's table through
// it (both value forms, help naming every row).
#include "cadhost/options/option_table.h"

#include "cadhost/batch/batch_options.h"
#include "cadhost/gui/gui_options.h"
#include "cadhost/shell/options.h"

#include <gtest/gtest.h>

namespace {

using cadoptions::Option;
using cadoptions::ProgramOptions;

// A table that records what its rows and operands were given.
struct Recorder {
  // What the callbacks were given, as "name=value", in the order they ran.
  std::vector<std::string> taken;
  ProgramOptions table;
  // The callbacks keep `this`, so a Recorder must stay where it was built: a copy's table would
  // still write to the first object's `taken`. The tests make a fresh one in place for each use.
  Recorder() {
    const auto record = [this](const std::string& what) {
      // `what` is held by value because each callback runs long after record() has returned.
      return [this, what](const std::string& value) {
        taken.push_back(what + "=" + value);
        // A non-empty string is an error. The value is recorded before it is refused, so `taken`
        // shows that the callback did run.
        return value == "bad" ? "option '" + what + "' refuses 'bad'" : std::string();
      };
    };
    table.program = "prog";
    table.synopsis = "[options] FILE";
    // The third field names the value in the help and also decides whether there is one: "" makes
    // --flag refuse a value, "N" makes --value demand one.
    table.groups.push_back(
        {"Options:",
         {{"--flag", "-f", "", cadoptions::ValueKind::Text, {}, "a flag", record("--flag")},
          {"--value", "-v", "N", cadoptions::ValueKind::Text, {}, "a value", record("--value")}}});
    table.operand = record("operand");
  }
};

TEST(OptionTable, ParsesBothValueFormsShortNamesAndOperands) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> taken;
    std::string error;
  };
  // A separate value is whatever argument comes next, even "--flag". A lone "-" is an operand, and
  // after "--" everything is. Only long names have the joined form, so "-v=3" is unknown as a
  // whole, while "--value=" passes on an empty value. Parsing stops at the first error: after
  // "bad" is refused, --flag is never recorded.
  const Case cases[] = {
      {{"--value", "3", "--value=4", "-v", "5"}, {"--value=3", "--value=4", "--value=5"}, ""},
      {{"--value="}, {"--value="}, ""},
      {{"--value", "--flag"}, {"--value=--flag"}, ""},
      {{"--flag", "-f", "a", "-"}, {"--flag=", "--flag=", "operand=a", "operand=-"}, ""},
      {{"--", "--flag", "-v"}, {"operand=--flag", "operand=-v"}, ""},
      {{"-v=3"}, {}, "unknown option '-v=3'"},
      {{"--flag=1"}, {}, "option '--flag' takes no value"},
      {{"--value"}, {}, "option '--value' needs a value"},
      {{"-v"}, {}, "option '-v' needs a value"},
      {{"--other=1"}, {}, "unknown option '--other=1'"},
      {{"--value", "bad", "--flag"}, {"--value=bad"}, "option '--value' refuses 'bad'"},
  };
  for (const Case& c : cases) {
    Recorder r;
    // The first argument labels a failure, so a case needs at least one.
    EXPECT_EQ(cadoptions::parseArguments(r.table, c.args), c.error) << c.args.front();
    EXPECT_EQ(r.taken, c.taken) << c.args.front();
  }
}

TEST(OptionTable, HelpWrapsEachRowBesideItsLabel) {
  Recorder r;
  // Help starts at column 20. The first line ends at 75, since " wrapped" would carry it to 83,
  // past 80 columns.
  r.table.groups[0].options[1].help =
      "a long help text that goes on and on until it has to be wrapped onto a second line";
  // This label is too wide for its column, so its help starts on a line of its own. The row is
  // only printed and never parsed, which is why it can do without a callback.
  r.table.groups[0].options.push_back(
      {"--a-very-long-name", "", "VALUE", cadoptions::ValueKind::Text, {}, "below", nullptr});
  EXPECT_EQ(cadoptions::usageText(r.table),
            "Usage: prog [options] FILE\n"
            "\n"
            "Options:\n"
            "  --flag, -f        a flag\n"
            "  --value, -v N     a long help text that goes on and on until it has to be\n"
            "                    wrapped onto a second line\n"
            "  --a-very-long-name VALUE\n"
            "                    below\n");
}

// Each program's table: every row is in its --help, and a valued row takes its value in both
// forms with the same outcome.
struct ProgramCase {
  // Also the key by which tableOf picks the table.
  const char* program;
  std::function<std::string()> usage;
  std::function<std::string(const std::vector<std::string>&)> parse;  // the error
  std::vector<std::string> needed;  // what the program needs besides the option tried
};

// cadbatch refuses a command line without plans and --out, so its case supplies both; the other
// two programs parse an option alone.
std::vector<ProgramCase> programCases() {
  return {
      {"cadhost",
       [] { return cadshell::usageText(); },
       [](const std::vector<std::string>& args) { return cadshell::parseShellOptions(args).error; },
       {}},
      {"cadhost-gui",
       [] { return cadgui::guiUsageText(); },
       [](const std::vector<std::string>& args) { return cadgui::parseGuiOptions(args).error; },
       {}},
      {"cadbatch",
       [] { return cadbatch::batchUsageText(); },
       [](const std::vector<std::string>& args) { return cadbatch::parseBatchOptions(args).error; },
       {"plans", "--out", "objs"}},
  };
}

// The caller owns all three option structs, since a table is built over the one it fills and must
// not outlive it. A name that is neither of the first two gets the cadbatch table.
ProgramOptions tableOf(const std::string& program, cadshell::ShellOptions& shell,
                       cadgui::GuiOptions& gui, cadbatch::BatchOptions& batch) {
  if (program == "cadhost") return cadshell::shellOptionTable(shell);
  if (program == "cadhost-gui") return cadgui::guiOptionTable(gui);
  return cadbatch::batchOptionTable(batch);
}

// A value each kind of option takes.
std::string goodValue(const Option& option) {
  // Choices come first: such a row takes only listed values, whatever its value is called.
  if (!option.choices.empty()) return option.choices.front();
  // A new value name that needs a special form must be added here, or its row is tried with
  // "x.txt".
  if (option.value == "N" || option.value == "SECONDS") return "2";
  if (option.value == "SIZE") return "4G";
  if (option.value == "K/N") return "1/2";
  return "x.txt";
}

TEST(ProgramOptionTables, EveryRowIsInHelpAndTakesBothValueForms) {
  for (const ProgramCase& p : programCases()) {
    cadshell::ShellOptions shell;
    cadgui::GuiOptions gui;
    cadbatch::BatchOptions batch;
    const ProgramOptions table = tableOf(p.program, shell, gui, batch);
    const std::string usage = p.usage();
    for (const auto& group : table.groups) {
      for (const Option& option : group.options) {
        // The two spaces are the indent of a help row, so a label merely mentioned inside another
        // row's text does not easily match.
        EXPECT_NE(usage.find("  " + cadoptions::optionLabel(option)), std::string::npos)
            << p.program << " " << option.name;
        EXPECT_FALSE(option.help.empty()) << p.program << " " << option.name;
        // No value name means a flag, for which the checks below make no sense.
        if (option.value.empty()) continue;
        const std::string value = goodValue(option);
        // The needed arguments come first and the tried option last. For cadbatch's own --out the
        // option is then given twice, which must also parse.
        std::vector<std::string> separate = p.needed, joined = p.needed;
        separate.insert(separate.end(), {option.name, value});
        joined.push_back(option.name + "=" + value);
        EXPECT_EQ(p.parse(separate), "") << p.program << " " << option.name;
        EXPECT_EQ(p.parse(joined), "") << p.program << " " << option.name;
        // Here the needed arguments are left out on purpose: the missing value has to be reported
        // before anything else the program lacks.
        EXPECT_EQ(p.parse({option.name}), "option '" + option.name + "' needs a value")
            << p.program;
      }
    }
  }
}

TEST(ProgramOptionTables, TheWindowTakesItsLogInBothFormsAndHelpsWithKeepGoing) {
  EXPECT_EQ(cadgui::parseGuiOptions({"--log=a.log", "d.dxf"}).options.logFile, "a.log");
  // Mixes a separate value, a flag and a joined value, to show that none of them swallows its
  // neighbour.
  const auto parsed = cadgui::parseGuiOptions({"--log", "b.log", "--keep-going", "--script=s.scr"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.logFile, "b.log");
  // Options shared with the shell land in the nested `shell` struct, the log file in the window's
  // own.
  EXPECT_TRUE(parsed.options.shell.keepGoing);
  EXPECT_EQ(parsed.options.shell.script, "s.scr");
  EXPECT_NE(cadgui::guiUsageText().find("--keep-going"), std::string::npos);
  // An option the window does not take must be missing from its help as well as refused by its
  // parser.
  EXPECT_EQ(cadgui::guiUsageText().find("--no-main-window"), std::string::npos);
  EXPECT_EQ(cadgui::parseGuiOptions({"--no-main-window"}).error,
            "unknown option '--no-main-window'");
}

TEST(ProgramOptionTables, EveryProgramNamesThePackageVersion) {
  const std::string version = cadoptions::programVersion();
  EXPECT_EQ(cadshell::versionText(), "cadhost " + version + " (host API 2.5)\n");
  EXPECT_EQ(cadgui::guiVersionText(), "cadhost-gui " + version + " (host API 2.5)\n");
  // Unlike the two hosts, cadbatch names no host API.
  EXPECT_EQ(cadbatch::batchVersionText(), "cadbatch " + version + "\n");
}

}  // namespace
