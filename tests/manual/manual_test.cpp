// Tests of the manual pages and bash completions made at build time: each page renders with no
// warning and has every option of its program's table and the README's sections; each completion
// offers every option of the table, and values and operands by their kind.
#include "cadhost/batch/batch_options.h"
#include "cadhost/gui/gui_options.h"
#include "cadhost/manual/bash_completion.h"
#include "cadhost/manual/roff.h"
#include "cadhost/options/option_table.h"
#include "cadhost/shell/options.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using cadoptions::ProgramOptions;

// The two completion tests skip when this file is absent. When it is present, complete() sources
// it before the completion under test, so the generated script runs with the library's helper
// functions defined.
constexpr char kBashCompletion[] = "/usr/share/bash-completion/bash_completion";
// Only the presence check uses this path; the scripts call plain man and leave finding it to the
// shell.
constexpr char kMan[] = "/usr/bin/man";

// Members are initialised in the order they are declared, so the three option objects must stay
// above the list that is built from them. Keeping them in one struct also lets them live as long
// as the tables.
struct Tables {
  cadshell::ShellOptions shell;
  cadgui::GuiOptions gui;
  cadbatch::BatchOptions batch;
  std::vector<ProgramOptions> all = {cadshell::shellOptionTable(shell), cadgui::guiOptionTable(gui),
                                     cadbatch::batchOptionTable(batch)};
};

// The build passes the root folder in as a macro. Pages and completions sit in subfolders of it:
// kind "man1" with name "cadhost.1" gives man1/cadhost.1, while a completion has the bare program
// name as its file name.
std::string manualFile(const std::string& kind, const std::string& name) {
  return (fs::path(VANTRIL_MANUAL_DIR) / kind / name).string();
}

// Runs the script under bash -c. The word "test" fills $0, so the first entry of args is $1. Paths
// and words go in as arguments, not as script text, and so need no quoting of their own even with
// blanks in them.
testsupport::ChildResult runShell(const std::string& script, std::vector<std::string> args = {},
                                  const std::string& folder = "") {
  testsupport::ChildRun run;
  run.argv = {"/bin/bash", "-c", script, "test"};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.workingDirectory = folder;
  // A fixed width and locale keep the rendered page the same on each machine; the page test
  // searches for exact line starts and exact tags.
  run.env = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}};
  return testsupport::runChild(run);
}

TEST(Roff, TheReadmesMarkdownBecomesManText) {
  struct Case {
    const char* markdown;
    const char* roff;
  };
  // Each row pins one conversion rule. A hyphen is escaped in code but not in prose, and a dot at
  // the start of a line gets \& so that roff does not take it for a request. A table loses its
  // header, its first column becomes the tag, and further columns are joined with "; ". A bar
  // inside backticks does not split a cell, so the first row ends as "a | b; c".
  const Case cases[] = {
      {"a `--opt` b\\c", ".PP\na \\fB\\-\\-opt\\fR b\\ec\n"},
      {"up-to-date\n.starts the line", ".PP\nup-to-date\n\\&.starts the line\n"},
      {"one\n\ntwo", ".PP\none\n.PP\ntwo\n"},
      {"- item\n  goes on\n- next", ".IP \\(bu 2\nitem\ngoes on\n.IP \\(bu 2\nnext\n"},
      {"| status | when |\n|---|---|\n| `0` | **all** ran, [see](x.md) |\n| 1 | a `|` b | c |",
       ".TP\n\\fB0\\fR\n\\fBall\\fR ran, see\n.TP\n1\na \\fB|\\fR b; c\n"},
      {"text:\n\n    cadbatch -q\n    .x\n\nafter",
       ".PP\ntext:\n.PP\n.RS 4\n.nf\ncadbatch \\-q\n\\&.x\n\n.fi\n.RE\n.PP\nafter\n"},
      {"### Sub", ".SS Sub\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cadmanual::markdownToRoff(c.markdown), c.roff) << c.markdown;
  // A section runs to the next heading of its own level, so "### More" stays inside Files and "##
  // Next" ends it. A heading that does not occur gives an empty string.
  const std::string readme = "# Title\n## Files\none\n### More\ntwo\n## Next\nthree\n";
  EXPECT_EQ(cadmanual::readmeSection(readme, "Files"), "one\n### More\ntwo\n");
  EXPECT_EQ(cadmanual::readmeSection(readme, "Next"), "three\n");
  EXPECT_EQ(cadmanual::readmeSection(readme, "Missing"), "");
}

TEST(ManualPages, RenderWithNoWarningAndHoldEveryOptionAndTheReadmeSections) {
  if (!fs::exists(kMan)) GTEST_SKIP() << "man-db is not installed (scripts/setup.sh installs it)";
  Tables tables;
  for (const ProgramOptions& table : tables.all) {
    const std::string page = manualFile("man1", table.program + ".1");
    // Only the warnings: the page itself goes to /dev/null.
    const auto warnings = runShell("man --warnings -l \"$1\" 2>&1 >/dev/null", {page});
    // Redirections apply from left to right: stderr first takes over the captured stdout, and only
    // then is stdout sent away. In the other order both would go to /dev/null and the empty output
    // would prove nothing.
    EXPECT_EQ(warnings.status, 0) << table.program;
    EXPECT_EQ(warnings.output, "") << table.program;
    const auto rendered = runShell("man -l \"$1\" 2>/dev/null", {page});
    ASSERT_EQ(rendered.status, 0) << table.program;
    // The line breaks on both sides make the match a heading that starts in the first column and
    // fills its line; the same word inside running text does not count.
    for (const char* section : {"\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n",
                                "\nEXIT STATUS\n", "\nFILES\n", "\nENVIRONMENT\n"})
      EXPECT_NE(rendered.output.find(section), std::string::npos) << table.program << section;
    for (const auto& group : table.groups) {
      for (const auto& option : group.options) {
        // The tag on a line of its own, or before its help when it is short.
        std::string tag = "\n       ";
        tag += cadoptions::optionLabel(option);
        const size_t at = rendered.output.find(tag);
        // The character after the tag shows that the whole label matched: a label "--log" found at
        // the start of "--log-file" would be followed by '-', which fails. A missing tag gives 0,
        // which fails too, so no separate check is needed.
        const char after = at == std::string::npos ? 0 : rendered.output[at + tag.size()];
        EXPECT_TRUE(after == '\n' || after == ' ') << table.program << " " << option.name;
      }
    }
    EXPECT_NE(rendered.output.find("Vantril " + std::string(cadoptions::programVersion())),
              std::string::npos);
  }
}

// What `completion` offers for the command line `words`, the last being the word completed, run
// in `folder`.
std::vector<std::string> complete(const std::string& completion,
                                  const std::vector<std::string>& words,
                                  const std::string& folder = "") {
  // Stands in for bash's own completion call. After the shift, "$@" holds the command line, and
  // `complete -p` tells which function the completion registered. For the words cadhost, --load
  // and "", COMP_CWORD is 2 and the function gets "cadhost", "" and "--load": the command, the
  // word completed and the one before it. The ';' ahead of printf prints COMPREPLY whatever the
  // function returned.
  const std::string script =
      std::string("source ") + kBashCompletion +
      " && source \"$1\" && shift &&"
      // compopt works only while bash itself is completing.
      " compopt() { :; } && COMP_WORDS=(\"$@\") &&"
      " COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && COMP_LINE=\"$*\" &&"
      " COMP_POINT=${#COMP_LINE} &&"
      " fn=$(complete -p \"$1\" | sed 's/.*-F \\([^ ]*\\) .*/\\1/') &&"
      " $fn \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\""
      "; printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::vector<std::string> args = {completion};
  args.insert(args.end(), words.begin(), words.end());
  const auto result = runShell(script, args, folder);
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<std::string> offered;
  std::istringstream lines(result.output);
  // With nothing offered, printf still writes one empty line. Dropping empty lines turns that into
  // an empty list.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.push_back(line);
  // The sort compares bytes, so capitals come first: "B.DWG" stands before "a.dxf" in the expected
  // lists.
  std::ranges::sort(offered);
  return offered;
}

TEST(BashCompletion, OffersEveryOptionOfTheTable) {
  if (!fs::exists(kBashCompletion))
    GTEST_SKIP() << "bash-completion is not installed (scripts/setup.sh installs it)";
  Tables tables;
  for (const ProgramOptions& table : tables.all) {
    std::vector<std::string> expected;
    for (const auto& group : table.groups) {
      for (const auto& option : group.options) {
        // An option that takes a value is offered with its "=" attached, as "--mode=" would be; a
        // short name is offered bare.
        expected.push_back(option.name + (option.value.empty() ? "" : "="));
        if (!option.shortName.empty()) expected.push_back(option.shortName);
      }
    }
    std::ranges::sort(expected);
    // A lone "-" starts every option, so nothing is filtered out. Comparing whole lists also
    // catches an extra or doubled entry.
    EXPECT_EQ(complete(manualFile("completions", table.program), {table.program, "-"}), expected)
        << table.program;
  }
}

TEST(BashCompletion, OffersValuesAndOperandsByTheirKind) {
  if (!fs::exists(kBashCompletion))
    GTEST_SKIP() << "bash-completion is not installed (scripts/setup.sh installs it)";
  testsupport::TempDir dir("manual_completion");
  // A folder is offered beside matching files, so that the user can go down into it; for --out it
  // is the only thing offered.
  fs::create_directory(dir.path() / "plans");
  // One file for each kind of value, with a capital extension to show that case is ignored. Each
  // stream closes at the end of its statement, so the files are complete before bash runs.
  for (const char* name : {"a.dxf", "B.DWG", "notes.txt", "run.scr", "Vantril.drx"})
    std::ofstream(dir / name) << "x";
  // A table of a choice, beside the programs' own.
  ProgramOptions choosing;
  choosing.program = "choosing";
  choosing.groups.push_back(
      {"Options:", {cadoptions::choice("--mode", "MODE", {"fast", "exact"}, "how", nullptr)}});
  // Text operands have no candidates, so the last case expects nothing for "x" although the folder
  // is full of files.
  choosing.operandKind = cadoptions::ValueKind::Text;
  std::ofstream(dir / "choosing-completion") << cadmanual::bashCompletion(choosing);
  struct Case {
    std::string completion;
    std::vector<std::string> words;
    std::vector<std::string> offered;
  };
  const std::string cadhost = manualFile("completions", "cadhost");
  const std::string gui = manualFile("completions", "cadhost-gui");
  const std::string batch = manualFile("completions", "cadbatch");
  // Each row pairs a command line with what may follow. An empty last word asks for all
  // candidates, and a prefix narrows them: "r" after --script leaves run.scr and drops plans,
  // which an empty word would offer.
  const Case cases[] = {
      {cadhost, {"cadhost", ""}, {"B.DWG", "a.dxf", "plans"}},
      {cadhost, {"cadhost", "--load", ""}, {"Vantril.drx", "plans"}},
      {cadhost, {"cadhost", "--script", "r"}, {"run.scr"}},
      {cadhost, {"cadhost", "--jobs", ""}, {}},
      {cadhost, {"cadhost", "--keep-g"}, {"--keep-going"}},
      {gui, {"cadhost-gui", "--log", "n"}, {"notes.txt"}},
      {gui, {"cadhost-gui", "--no-"}, {"--no-startup"}},
      {batch, {"cadbatch", ""}, {"B.DWG", "a.dxf", "plans"}},
      {batch, {"cadbatch", "--out", ""}, {"plans"}},
      {batch, {"cadbatch", "-o", "p"}, {"plans"}},
      {batch, {"cadbatch", "--script", ""}, {"plans", "run.scr"}},
      {dir / "choosing-completion", {"choosing", "--mode", ""}, {"exact", "fast"}},
      {dir / "choosing-completion", {"choosing", "--mode", "f"}, {"fast"}},
      {dir / "choosing-completion", {"choosing", "x"}, {}},
  };
  for (const Case& c : cases) {
    // Every row has at least two words, so the index of the word before the last is valid.
    EXPECT_EQ(complete(c.completion, c.words, dir.path().string()), c.offered)
        << c.words[0] << " " << c.words[c.words.size() - 2] << " '" << c.words.back() << "'";
  }
}

}  // namespace
