// Sessions driven as a user would: scripts against small drawings, with the test modules loaded,
// checking the transcript and the exit status.
#include "platform/text/utf_convert.h"
#include "session_fixture.h"
#include "testsupport/files.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

using cadshell::ShellOptions;
using shelltest::kModule;
using shelltest::kSmallDrawing;

namespace {

// Adds to the temporary directory of each test the options most sessions here start from.
class Session : public shelltest::SessionTest {
 protected:
  // The drawing and the test module, as `cadhost --load module drawing.dxf` gives them.
  ShellOptions withModuleAndDrawing() {
    ShellOptions options;
    // Written anew at each call, so a test may call this in a loop and have each session open the
    // same content.
    options.drawing = file("small.dxf", kSmallDrawing);
    options.modules = {kModule};
    return options;
  }
};

// The transcript after the start-up lines (drawing summary, module start-up, menu, "loaded").
std::string afterStartUp(const std::string& out) {
  // Without the marker line the whole transcript comes back, so a failed comparison shows why the
  // module did not load instead of an empty string.
  const auto at = out.find("loaded module 'shell_test_module.drx'\n");
  return at == std::string::npos
             ? out
             : out.substr(at + std::string("loaded module 'shell_test_module.drx'\n").size());
}

}  // namespace

// Compares the complete transcript, which fixes the order: the drawing is opened before the module
// starts, the module's menu group is loaded during its start-up, and "loaded module" comes last.
// At the end the module is shut down before it is deleted.
TEST_F(Session, StartUpOpensTheDrawingAndLoadsTheModule) {
  const auto result = run("QUIT\n", withModuleAndDrawing());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, path("small.dxf") +
                            ": 3 entities in model space\n"
                            "shell test module: start-up, instance handle is the load address\n"
                            "loaded menu group 'ShellTest' (1 pull-down)\n"
                            "loaded module 'shell_test_module.drx'\n"
                            "Command: QUIT\n"
                            "shell test module: shut-down\n"
                            "shell test module: deleted\n");
}

// Handles and layer names match in either case. MESH holds 2F and 3A, and 3A was picked first,
// hence 1 duplicate and 2 total; LINE and SOLID then match 30 and again 3A, for 3 total. The
// module receives 3A 2F 30, the order of first picks and not that of the drawing.
TEST_F(Session, SelectionAnswersAccumulateAndTheModuleGetsThemInOrder) {
  const auto result =
      run("shelltestselect\n"
          "handle 3a\n"
          "layer MESH\n"
          "type LINE SOLID\n"
          "\n"
          "QUIT\n",
          withModuleAndDrawing());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(afterStartUp(result.out),
            "Command: shelltestselect\n"
            "Pick things: handle 3a\n"
            "1 found\n"
            "Pick things: layer MESH\n"
            "2 found (1 duplicate), 2 total\n"
            "Pick things: type LINE SOLID\n"
            "2 found (1 duplicate), 3 total\n"
            "Pick things: \n"
            "picked 3: 3A/AcDbSolid 2F/AcDbFace 30/AcDbLine\n"
            "Command: QUIT\n"
            "shell test module: shut-down\n"
            "shell test module: deleted\n");
}

TEST_F(Session, AllSelectsModelSpaceInDrawingOrderAndTheLeadingUnderscoreIsAccepted) {
  // There is no QUIT: running out of input at the command prompt ends a session normally, with
  // status 0. The blank line is what finishes the selection.
  const auto result = run("_ShellTestSelect\nall\n\n", withModuleAndDrawing());
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("Pick things: all\n3 found\nPick things: \npicked 3: 2F/AcDbFace "
                            "30/AcDbLine 3A/AcDbSolid\n"),
            std::string::npos)
      << result.out;
}

TEST_F(Session, TheModuleGetsThePickedEntitiesInTheOrderPicked) {
  struct Case {
    const char* answers;
    const char* picked;
  };
  // The drawing holds 2F (face), 30 (line), 3A (solid) in that order: picked in that order the
  // ids are gathered in place, otherwise copied.
  const Case cases[] = {
      {"handle 30\nhandle 3a\n", "picked 2: 30/AcDbLine 3A/AcDbSolid\n"},
      {"handle 2f\nhandle 3a\n", "picked 2: 2F/AcDbFace 3A/AcDbSolid\n"},
      {"handle 3a\nhandle 30\n", "picked 2: 3A/AcDbSolid 30/AcDbLine\n"},
      {"handle 3a\n", "picked 1: 3A/AcDbSolid\n"},
      {"handle 30\nall\n", "picked 3: 30/AcDbLine 2F/AcDbFace 3A/AcDbSolid\n"},
  };
  // The blank line appended after the answers ends the selection. The last case mixes both orders:
  // 30 keeps its first place and "all" adds 2F and 3A behind it in drawing order.
  for (const Case& c : cases) {
    const auto result =
        run(std::string("ShellTestSelect\n") + c.answers + "\nQUIT\n", withModuleAndDrawing());
    EXPECT_EQ(result.status, 0) << c.answers;
    EXPECT_NE(result.out.find(c.picked), std::string::npos) << c.answers << result.out;
  }
}

// Reads a script and notes, at each selection prompt, what the shell says is selected so far.
class SelectionWatchingInput final : public cadshell::InputSource {
 public:
  SelectionWatchingInput(std::istream& in, std::ostream& out) : lines_(in, out) {}
  cadshell::InputLine readLine(std::string_view prompt, cadshell::PromptKind kind) override {
    // The selection is read before the answer, so each note shows the effect of the answers before
    // this prompt and not of the one about to be read. The shell pointer is null until the
    // session's started hook sets it.
    if (shell != nullptr && prompt.starts_with("Pick things:")) {
      std::string seen;
      // Entities are noted as their indexes in the drawing, each followed by a space, so an empty
      // selection is an empty string.
      for (uint32_t entity : shell->selectionSoFar()) seen += std::to_string(entity) + " ";
      seenAtPrompts.push_back(seen);
    }
    return lines_.readLine(prompt, kind);
  }
  bool echoesAnswers() const override { return true; }

  // Not owned. It points to the shell that runShell hands to the started hook and is used only
  // from readLine, during that session.
  cadshell::Shell* shell = nullptr;
  std::vector<std::string> seenAtPrompts;

 private:
  cadshell::StreamInputSource lines_;
};

// The first note of each case is empty because nothing has been answered yet. Picking 3A and then
// 30 gives "2 " and "2 1 "; removing 30 after "all" takes index 1 out and leaves the others in
// order. Where keepSelectionSoFar was not called, the notes stay empty although the same answers
// do select.
TEST_F(Session, TheSelectionSoFarIsKeptForAWindowThatAsksForIt) {
  struct Case {
    bool keep;
    const char* answers;
    // At each "Pick things:" prompt, in the order picked (2F, 30 and 3A are entities 0, 1, 2).
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {true, "handle 3a\nhandle 30\n\n", {"", "2 ", "2 1 "}},
      {true, "all\nremove handle 30\n\n", {"", "0 1 2 ", "0 2 "}},
      {false, "handle 3a\nall\n\n", {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keep ? "kept: " : "not asked for: ") + c.answers);
    std::istringstream in(std::string("ShellTestSelect\n") + c.answers + "LIST\nQUIT\n");
    std::ostringstream out;
    SelectionWatchingInput input(in, out);
    cadshell::SessionHooks hooks;
    // The hook runs before the first prompt is read, so both the pointer and the request are in
    // place when the selection starts.
    hooks.started = [&](cadshell::Shell& shell) {
      input.shell = &shell;
      if (c.keep) shell.keepSelectionSoFar();
    };
    EXPECT_EQ(cadshell::runShell(withModuleAndDrawing(), input, out, hooks), 0) << out.str();
    EXPECT_EQ(input.seenAtPrompts, c.seen) << out.str();
  }
}

// Reads a script and lets `watch` see each prompt, with the kind the shell gave it, before its
// answer is read.
class WatchingInput final : public cadshell::InputSource {
 public:
  using Watch = std::function<void(std::string_view prompt, cadshell::PromptKind kind)>;
  // Takes over the callback and wraps an ordinary stream source, so prompts and answers go to the
  // transcript just as in an unwatched session.
  WatchingInput(std::istream& in, std::ostream& out, Watch watch)
      : lines_(in, out), watch_(std::move(watch)) {}
  cadshell::InputLine readLine(std::string_view prompt, cadshell::PromptKind kind) override {
    watch_(prompt, kind);
    return lines_.readLine(prompt, kind);
  }
  bool echoesAnswers() const override { return true; }
  // Passed on so that errors can name the script line, as in "<stdin>:1"; the outcome tests below
  // compare that text.
  std::string position() const override { return lines_.position(); }

 private:
  cadshell::StreamInputSource lines_;
  Watch watch_;
};

// The kind tells who asks and for what: the module's selection prompt is ModuleSelection, while
// the same question from the built-in EXPLODE is Selection. OPEN and GETVAR are typed without
// their argument so that each has to prompt for it.
TEST_F(Session, EveryPromptComesWithItsKind) {
  using cadshell::PromptKind;
  const std::string other = file("other.dxf", shelltest::kSmallDrawing);
  // The blank line after EXPLODE ends its selection with nothing picked, which brings the command
  // prompt back without a failure.
  std::istringstream in("ShellTestSelect\nall\n\nEXPLODE\n\nOPEN\n" + other +
                        "\nGETVAR\n_VERNUM\nQUIT\n");
  std::ostringstream out;
  std::vector<std::pair<std::string, PromptKind>> prompts;
  WatchingInput input(in, out, [&](std::string_view prompt, PromptKind kind) {
    prompts.emplace_back(std::string(prompt), kind);
  });
  EXPECT_EQ(cadshell::runShell(withModuleAndDrawing(), input, out), 0) << out.str();
  // "Pick things:" occurs twice, once for "all" and once for the blank line that finishes. The
  // full list is compared, so an extra or missing prompt fails the test too.
  const std::vector<std::pair<std::string, PromptKind>> expected{
      {"Command: ", PromptKind::Command},
      {"Pick things: ", PromptKind::ModuleSelection},
      {"Pick things: ", PromptKind::ModuleSelection},
      {"Command: ", PromptKind::Command},
      {"Select objects: ", PromptKind::Selection},
      {"Command: ", PromptKind::Command},
      {"Drawing to open: ", PromptKind::FileName},
      {"Command: ", PromptKind::Command},
      {"Variable name: ", PromptKind::Answer},
      {"Command: ", PromptKind::Command},
  };
  EXPECT_EQ(prompts, expected) << out.str();
}

// What a session showed of its outcomes: at each "Command: " prompt the outcome of the command
// before it, and the session's first failure at the last.
struct WatchedOutcomes {
  int status = -1;
  std::string out;
  // Element 0 is read before any command has run, so element n belongs to the nth command of the
  // script.
  std::vector<cadshell::CommandOutcome> outcomes;
  std::optional<cadshell::CommandOutcome> firstFailure;
};

// Runs `script` with `options`, going on after a failed command.
WatchedOutcomes runWatchingOutcomes(const std::string& script, ShellOptions options) {
  // The outcome of a command is read at the command prompt that follows it. The last command is
  // covered too, since the shell prompts once more before it meets the end of the input.
  WatchedOutcomes watched;
  std::istringstream in(script);
  std::ostringstream out;
  cadshell::Shell* shell = nullptr;
  WatchingInput input(in, out, [&](std::string_view, cadshell::PromptKind kind) {
    // Prompts inside a command are skipped, as that command has no outcome yet.
    if (shell == nullptr || kind != cadshell::PromptKind::Command) return;
    watched.outcomes.push_back(shell->lastOutcome());
    watched.firstFailure = shell->firstFailure();
  });
  cadshell::SessionHooks hooks;
  hooks.started = [&](cadshell::Shell& started) { shell = &started; };
  // Without this the first failed command would end the session, and there would be no later
  // prompt at which to read its outcome.
  options.keepGoing = true;
  watched.status = cadshell::runShell(options, input, out, hooks);
  watched.out = out.str();
  return watched;
}

// "command" holds the registered name and not the typed one: shelltestfail is reported as
// ShellTestFail. "said" is the full line of the transcript with its place, while "message" is the
// reason alone. Only the failed OPEN sets drawingFailed.
TEST_F(Session, EachCommandEndsWithItsOutcomeAsAValue) {
  using Status = cadshell::CommandOutcome::Status;
  struct Case {
    const char* line;
    bool outOfMemory;  // the test module's command runs out of memory
    Status status;
    std::u16string command;
    std::u16string said;
    std::u16string message;
    bool drawingFailed;
  };
  const Case cases[] = {
      {"GETVAR _VERNUM", false, Status::Succeeded, u"GETVAR", u"", u"", false},
      {"shelltestfail", false, Status::Failed, u"ShellTestFail",
       u"<stdin>:1: error: test module failure", u"test module failure", false},
      {"ShellTestFail", true, Status::Failed, u"ShellTestFail", u"<stdin>:1: error: std::bad_alloc",
       u"std::bad_alloc", false},
      {"OPEN nosuch.dxf", false, Status::Failed, u"OPEN",
       u"<stdin>:1: error: OPEN failed: cannot open 'nosuch.dxf'",
       u"OPEN failed: cannot open 'nosuch.dxf'", true},
      {"NOSUCHCOMMAND", false, Status::Failed, u"NOSUCHCOMMAND",
       u"<stdin>:1: error: unknown command 'NOSUCHCOMMAND'; HELP lists the commands",
       u"unknown command 'NOSUCHCOMMAND'; HELP lists the commands", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The module reads the environment of this process, so the variable is set for one run and
    // removed straight after it. That has to happen before the assertions, because a failing
    // ASSERT leaves the test and would let the variable reach later tests.
    if (c.outOfMemory) setenv("SHELL_TEST_FAIL_MEMORY", "1", 1);
    const WatchedOutcomes input =
        runWatchingOutcomes(std::string(c.line) + "\n", withModuleAndDrawing());
    unsetenv("SHELL_TEST_FAIL_MEMORY");
    const std::string& out = input.out;
    // One line of script gives two command prompts: the one where it is read and the one after it.
    ASSERT_EQ(input.outcomes.size(), 2u) << out;
    const cadshell::CommandOutcome& outcome = input.outcomes[1];
    EXPECT_EQ(outcome.status, c.status) << out;
    EXPECT_EQ(outcome.command, c.command);
    EXPECT_EQ(outcome.position, c.status == Status::Failed ? "" : "<stdin>:1")
        << "a failed command's place is said with it";
    EXPECT_EQ(outcome.said, c.said) << out;
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.outOfMemory, c.outOfMemory);
    EXPECT_EQ(outcome.drawingFailed, c.drawingFailed);
    EXPECT_NE(out.find(ConvertUtf16ToUtf8(c.said)), std::string::npos) << out;
    // A success must leave no first failure behind, and a failure must leave one. In the first
    // failure the position is filled in, while the last outcome of a failed command leaves it
    // empty.
    ASSERT_EQ(input.firstFailure.has_value(), c.status == Status::Failed);
    if (input.firstFailure) {
      EXPECT_EQ(input.firstFailure->said, c.said);
      EXPECT_EQ(input.firstFailure->position, "<stdin>:1");
    }
  }
}

TEST_F(Session, TheFirstFailureIsTheFirstFailedCommandsOutcome) {
  const WatchedOutcomes input = runWatchingOutcomes(
      "GETVAR _VERNUM\nShellTestFail\nOPEN nosuch.dxf\n", withModuleAndDrawing());
  EXPECT_EQ(input.status, 1) << input.out;
  ASSERT_TRUE(input.firstFailure) << input.out;
  EXPECT_EQ(input.firstFailure->command, u"ShellTestFail");
  EXPECT_EQ(input.firstFailure->position, "<stdin>:2");
  EXPECT_EQ(input.firstFailure->message, u"test module failure");
  // Three commands and the entry from before the first one make four, so index 3 is the outcome of
  // OPEN.
  ASSERT_EQ(input.outcomes.size(), 4u);
  EXPECT_TRUE(input.outcomes[3].drawingFailed) << "the last command's outcome is its own";
}

TEST_F(Session, CancelWordAndEndOfInputCancelTheSelection) {
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"ShellTestSelect\nall\n^C\nQUIT\n",
       "Command: ShellTestSelect\nPick things: all\n3 found\nPick things: ^C\n*Cancel*\n"
       "<stdin>:1: error: ShellTestSelect failed: cancelled\n"},
      {"ShellTestSelect\nall\n",
       "Command: ShellTestSelect\nPick things: all\n3 found\nPick things: \n*Cancel*\n"
       "<stdin>:1: error: ShellTestSelect failed: cancelled\n"},
  };
  for (const auto& c : cases) {
    const auto result = run(c.script, withModuleAndDrawing());
    EXPECT_EQ(result.status, 1) << c.script;
    const std::string transcript = afterStartUp(result.out);
    // The module's farewell lines are cut off, as they are the same for both cases.
    EXPECT_EQ(transcript.substr(0, transcript.find("shell test module: shut-down")), c.expected);
  }
}

TEST_F(Session, CtrlCInAScriptCancelsTheCommandAndEndsTheScript) {
  // ShellTestBreak raises the user break as Ctrl-C would, then asks: the prompt is cancelled
  // unshown, and the lines meant for it are not taken for commands.
  const auto result = run("ShellTestBreak\nall\n\nGETVAR _VERNUM\n", withModuleAndDrawing());
  // An interrupt has a status of its own, so a caller can tell it from a failed command. Its
  // message names no script line, and neither the answers nor GETVAR after them appear in the
  // transcript.
  EXPECT_EQ(result.status, cadshell::Shell::kInterruptedStatus);
  EXPECT_EQ(afterStartUp(result.out),
            "Command: ShellTestBreak\n"
            "*Cancel*\n"
            "error: interrupted by Ctrl-C; the rest of the input is not read\n"
            "shell test module: shut-down\n"
            "shell test module: deleted\n");
}

// The shell does not refuse a module command for want of a drawing. The command runs, finds no
// active document and says so itself, which leaves the status at 0.
TEST_F(Session, CommandWithoutDrawingRunsWithoutContext) {
  ShellOptions options;
  options.modules = {kModule};
  const auto result = run("ShellTestSelect\n", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("Command: ShellTestSelect\nShellTestSelect needs an active drawing\n"),
            std::string::npos)
      << result.out;
}

// A session gives 1 as soon as a command failed, and by default the rest of the script is skipped.
// A cancel at the command prompt and blank lines are no commands, so they leave the status at 0.
TEST_F(Session, ExitStatusSaysWhetherEveryCommandRan) {
  struct Case {
    const char* name;
    const char* script;
    int status;
    const char* printed;
  };
  const Case cases[] = {
      {"every command ran", "LIST\nGETVAR _VERNUM\nShellTestVernum\n", 0, "_VERNUM is 10.0\n"},
      {"unknown command", "FROB\nLIST\n", 1,
       "<stdin>:1: error: unknown command 'FROB'; HELP lists the commands\nshell test module"},
      {"host error escaped", "LIST\nShellTestFail\nShellTestVernum\n", 1,
       "<stdin>:2: error: test module failure\nshell test module: shut-down"},
      {"end of input in a prompt", "OPEN\n", 1,
       "Command: OPEN\nDrawing to open: \n<stdin>:1: error: OPEN failed: the input ended inside "
       "its prompts\n"},
      {"module command given arguments", "ShellTestVernum now\n", 1,
       "<stdin>:1: error: command 'ShellTestVernum' takes nothing on its command line; answer its "
       "prompts on the lines that follow\n"},
      {"built-in given too many", "LIST a b\n", 1, "<stdin>:1: error: LIST takes no arguments\n"},
      {"cancel at the command prompt", "^C\nLIST\n", 0, "Command: ^C\n*Cancel*\nCommand: LIST\n"},
      {"blank lines do nothing", "\n\nGETVAR _vernum\n", 0, "_vernum = 10.0\n"},
  };
  for (const auto& c : cases) {
    const auto result = run(c.script, withModuleAndDrawing());
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_NE(result.out.find(c.printed), std::string::npos) << c.name << "\n" << result.out;
  }
}

// The module is asked before and after SETVAR, so the change must reach a module that is already
// loaded. The quotes keep "8.0 beta" together as one value and are not part of it.
TEST_F(Session, VernumComesFromTheOptionAndSetvar) {
  ShellOptions options;
  options.modules = {kModule};
  options.vernum = "9.1";
  const auto result = run(
      "ShellTestVernum\nSETVAR _VERNUM \"8.0 beta\"\nShellTestVernum\nGETVAR _VERNUM\n", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find(
                "Command: ShellTestVernum\n_VERNUM is 9.1\nCommand: SETVAR _VERNUM \"8.0 beta\"\n"
                "Command: ShellTestVernum\n_VERNUM is 8.0 beta\nCommand: GETVAR _VERNUM\n_VERNUM = "
                "8.0 beta\n"),
            std::string::npos)
      << result.out;
  // The next session starts from the host's default again.
  options.vernum.reset();
  // Sessions in this test share one process, so a value kept in a global would show up here as 8.0
  // beta.
  EXPECT_NE(run("ShellTestVernum\n", options).out.find("_VERNUM is 10.0"), std::string::npos);
}

// The extents span entities of different types: the line from (0, 0, 0) to (5, 2, -1) sets the
// largest x and y and the smallest z, while the faces lie within 1 of the origin at z 0. For the
// single point both corners are the point itself.
TEST_F(Session, ListShowsCountsExtentsAndOpenReplacesTheDrawing) {
  file(
      "two.dxf",
      "0\nSECTION\n2\nENTITIES\n0\nPOINT\n5\n10\n8\nP\n10\n1.5\n20\n2\n30\n0\n0\nENDSEC\n0\nEOF\n");
  ShellOptions options;
  options.drawing = file("small.dxf", kSmallDrawing);
  // The second list, typed in lower case, has to show only the new drawing: one entity, one type,
  // one layer. Anything left from the first would change the counts.
  const auto result = run("LIST\nOPEN " + path("two.dxf") + "\nlist\n", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, path("small.dxf") +
                            ": 3 entities in model space\n"
                            "Command: LIST\n"
                            "Drawing " +
                            path("small.dxf") +
                            "\n"
                            "  3 entities in model space\n"
                            "  By type:\n"
                            "    3DFACE  1\n"
                            "    LINE    1\n"
                            "    SOLID   1\n"
                            "  By layer:\n"
                            "    0       1\n"
                            "    Mesh    2\n"
                            "  Extents: (0, 0, -1) to (5, 2, 0)\n"
                            "Command: OPEN " +
                            path("two.dxf") + "\n" + path("two.dxf") +
                            ": 1 entity in model space\n"
                            "Command: list\n"
                            "Drawing " +
                            path("two.dxf") +
                            "\n"
                            "  1 entity in model space\n"
                            "  By type:\n"
                            "    POINT  1\n"
                            "  By layer:\n"
                            "    P      1\n"
                            "  Extents: (1.5, 2, 0) to (1.5, 2, 0)\n"
                            "Command: \n");
}

// "~" at OPEN, on the line or at its prompt, is the home folder, as a shell and a file dialog read
// it; so for the other built-ins that take a file.
TEST_F(Session, ATildeInAFileArgumentIsTheHomeFolder) {
  file("small.dxf", kSmallDrawing);
  const char* previousHome = std::getenv("HOME");
  // Copied, because the pointer from getenv may not survive the setenv that follows.
  const std::string savedHome = previousHome ? previousHome : "";
  ASSERT_EQ(setenv("HOME", dir_.c_str(), 1), 0);
  const auto result = run("OPEN ~/small.dxf\nOPEN\n\"~/small.dxf\"\nLOAD ~/none.drx\n");
  // HOME is put back before anything is checked, and an unset HOME is removed again rather than
  // set to an empty string, which programs read differently.
  if (previousHome) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  // The tilde is echoed as typed, but the summary shows the expanded path. At the prompt it may
  // stand inside quotes and is still expanded, unlike in a POSIX shell.
  EXPECT_EQ(result.out.substr(0, result.out.find("Command: LOAD")),
            "Command: OPEN ~/small.dxf\n" + path("small.dxf") +
                ": 3 entities in model space\n"
                "Command: OPEN\nDrawing to open: \"~/small.dxf\"\n" +
                path("small.dxf") + ": 3 entities in model space\n");
  // The file does not exist, so the path can only appear in the error message, and in full only if
  // the tilde was expanded.
  EXPECT_NE(result.out.find(path("none.drx")), std::string::npos) << result.out;
}

TEST_F(Session, ReaderWarningsAreCountedAtOpenAndListedByList) {
  ShellOptions options;
  // The SEQEND closes no polyline, so the reader warns and goes on; the point before it is still
  // counted as the one entity.
  options.drawing = file("warn.dxf",
                         "0\nSECTION\n2\nENTITIES\n0\nPOINT\n5\n10\n8\nP\n10\n1\n20\n2\n30\n0\n"
                         "0\nSEQEND\n5\n77\n8\n0\n0\nENDSEC\n0\nEOF\n");
  const auto result = run("LIST\n", options);
  EXPECT_EQ(result.status, 0);  // a warning is no failure
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            path("warn.dxf") + ": 1 entity in model space, 1 reader warning (LIST shows them)");
  const std::string listed = "  1 warning from the reader:\n    " + path("warn.dxf") + ":";
  // The search for the warning text starts where the listing was found, so a mention earlier in
  // the transcript would not satisfy it.
  const auto at = result.out.find(listed);
  ASSERT_NE(at, std::string::npos) << result.out;
  EXPECT_NE(result.out.find("warning: SEQEND", at), std::string::npos) << result.out;
}

// A drawing named at start-up that fails to open has its own exit status, apart from the 1 of a
// failed command.
TEST_F(Session, DrawingThatCannotBeOpenedFailsTheSession) {
  ShellOptions options;
  options.drawing = path("missing.dxf");
  const auto result = run("LIST\n", options);
  EXPECT_EQ(result.status, cadshell::Shell::kDrawingStatus);
  EXPECT_NE(result.out.find("missing.dxf"), std::string::npos) << result.out;
  // The script was written for that drawing: none of it runs.
  EXPECT_EQ(result.out.find("Command:"), std::string::npos) << result.out;
}

// An item is chosen once at MENU's prompt and once on its line. The macro's commands are echoed at
// the command prompt as if typed, with the ^C^C left out. Select takes no answers from its macro,
// so its prompt reads on from the script: "all" and the blank line. The separator has no number,
// which makes Version 5.2.
TEST_F(Session, MenuShowsThePullDownAndRunsAnItem) {
  const auto result = run("MENU\n5.2\nMENU P5.1\nall\n\n", withModuleAndDrawing());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(afterStartUp(result.out)
                .substr(0, afterStartUp(result.out).find("shell test module: shut-down")),
            "Command: MENU\n"
            "P5  Shell Test  (ShellTest.POP1)\n"
            "    5.1  Select...  [^C^CShellTestSelect]\n"
            "        --\n"
            "    5.2  Version  [^C^C_ShellTestVernum]\n"
            "    5.3  Open and list  [^C^COPEN;menu_drawing.dxf;LIST]\n"
            "Item to run (e.g. 10.1), or Enter for none: 5.2\n"
            "Command: _ShellTestVernum\n"
            "_VERNUM is 10.0\n"
            "Command: MENU P5.1\n"
            "Command: ShellTestSelect\n"
            "Pick things: all\n"
            "3 found\n"
            "Pick things: \n"
            "picked 3: 2F/AcDbFace 30/AcDbLine 3A/AcDbSolid\n"
            "Command: \n");
}

// The module's command sends commands to the host while it is running. GETVAR goes through, but
// UNLOAD is refused, since it would remove the code that is still to be returned to. The refusal
// does not stop the chain, whose selection still completes, yet it fails the line: ShellTestVernum
// does not run.
TEST_F(Session, HostCommandsFromAModuleRunAndCannotPullTheModuleAway) {
  const auto result = run("ShellTestChain\nShellTestVernum\n", withModuleAndDrawing());
  EXPECT_EQ(result.status, 1);  // the refused UNLOAD
  const std::string transcript = afterStartUp(result.out);
  EXPECT_EQ(transcript.substr(0, transcript.find("shell test module: shut-down")),
            "Command: ShellTestChain\n"
            "_VERNUM = 10.0\n"
            "<stdin>:1: error: UNLOAD cannot run while a module's command runs\n"
            "Pick things: handle 30\n"
            "1 found\n"
            "Pick things: \n"
            "picked 1: 30/AcDbLine\n");
}

TEST_F(Session, MenuloadAndTheMenuCommandWhenTyped) {
  // There is no MENUGROUP line, so the group takes the name of the file, "extra".
  file("extra.mnu", "***POP1\n[Extra]\n[Quit]^C^CQUIT\n");
  const auto result =
      run("_MENULOAD " + path("extra.mnu") + "\nMENU\n\n_menuload " + path("none.mnu") + "\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Command: _MENULOAD " + path("extra.mnu") +
                            "\n"
                            "loaded menu group 'extra' (1 pull-down)\n"
                            "Command: MENU\n"
                            "The menu bar is empty.\n"
                            "Command: \n"
                            "Command: _menuload " +
                            path("none.mnu") +
                            "\n"
                            "<stdin>:4: error: cannot read menu file '" +
                            path("none.mnu") + "': No such file or directory\n");
}

// Unloading runs in a fixed order: shut-down, deletion, menu group, then the module itself. The
// second LOAD goes through the full start-up again. UNLOAD accepts the file name without its
// extension.
TEST_F(Session, UnloadShutsTheModuleDownAndLoadGivesAFreshOne) {
  ShellOptions options;
  options.modules = {kModule};
  // The command is meant to fail while the module is away; without this the LOAD after it would
  // not be reached.
  options.keepGoing = true;
  const auto result =
      run("UNLOAD shell_test_module\nShellTestVernum\nLOAD " + kModule + "\nShellTestVernum\n",
          options);
  EXPECT_EQ(result.status, 1);  // the command was unknown while the module was away
  EXPECT_NE(result.out.find("Command: UNLOAD shell_test_module\n"
                            "shell test module: shut-down\n"
                            "shell test module: deleted\n"
                            "unloaded menu group 'ShellTest'\n"
                            "unloaded module 'shell_test_module.drx'\n"
                            "Command: ShellTestVernum\n"
                            "<stdin>:2: error: unknown command 'ShellTestVernum'; HELP lists the "
                            "commands\n"
                            "Command: LOAD " +
                            kModule +
                            "\n"
                            "shell test module: start-up, instance handle is the load address\n"
                            "loaded menu group 'ShellTest' (1 pull-down)\n"
                            "loaded module 'shell_test_module.drx'\n"
                            "Command: ShellTestVernum\n"
                            "_VERNUM is 10.0\n"),
            std::string::npos)
      << result.out;
}

TEST_F(Session, ModulesThatCannotLoadAreRefusedWithAReason) {
  const std::string text = file("notes.drx", "this is no shared object\n");
  // Messages about a file that could be resolved name its canonical path, so links in the build or
  // temporary directory must be resolved here too. The missing file and the folder are reported by
  // the path as given.
  const std::string v3 = std::filesystem::canonical(shelltest::kModuleV3).string();
  const std::string bare = std::filesystem::canonical(shelltest::kModuleBare).string();
  // A module cut short after its headers: mapping it as it is would end in SIGBUS.
  const std::string image = testsupport::readFile(shelltest::kModule);
  // Half of a real module keeps valid headers that describe more bytes than the file has. The
  // message must give both sizes: half the image as found and the whole image as needed.
  const std::string cut = file("cut.drx", image.substr(0, image.size() / 2));
  const std::string directory = path("dir.drx");
  std::filesystem::create_directory(directory);
  struct Case {
    std::string module;
    std::string message;
  };
  const Case cases[] = {
      {path("nope.drx"),
       "error: cannot load module '" + path("nope.drx") + "': No such file or directory\n"},
      {v3, "error: cannot load module '" + v3 +
               "': it is built for host API 3.0.0.0, this host serves 2.5.x\n"},
      {bare, "error: cannot load module '" + bare +
                 "': it has no entry point odrxGetAPIVersion (is it a module for this host?)\n"},
      {text, "error: cannot load module '" + std::filesystem::canonical(text).string() +
                 "': it is not a shared object\n"},
      {directory, "error: cannot load module '" + directory + "': it is a folder, not a module\n"},
      {cut, "error: cannot load module '" + std::filesystem::canonical(cut).string() +
                "': the file is truncated (" + std::to_string(image.size() / 2) +
                " bytes, its ELF headers need " + std::to_string(image.size()) + ")\n"},
  };
  for (const auto& c : cases) {
    ShellOptions options;
    options.modules = {c.module};
    options.keepGoing = true;  // HELP shows that nothing of it stayed
    const auto result = run("HELP\n", options);
    EXPECT_EQ(result.status, 1) << c.module;
    // The message has to open the transcript: modules are loaded before the first prompt, and the
    // error names no script line.
    EXPECT_EQ(result.out.substr(0, c.message.size()), c.message) << result.out;
    EXPECT_NE(result.out.find("No module commands are loaded.\n"), std::string::npos) << result.out;
  }
}

// The start-up fails after the menu group was loaded, so there is something to undo. The module
// still gets its shut-down and is deleted before the error is reported, and the command it would
// have given must be unknown afterwards.
TEST_F(Session, AStartUpThatThrowsIsUndoneAndReported) {
  setenv("SHELL_TEST_FAIL_STARTUP", "1", 1);
  ShellOptions options;
  options.modules = {kModule};
  options.keepGoing = true;
  const auto result = run("ShellTestVernum\n", options);
  // Cleared before the checks, because later tests load the same module in this process.
  unsetenv("SHELL_TEST_FAIL_STARTUP");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "shell test module: start-up, instance handle is the load address\n"
            "loaded menu group 'ShellTest' (1 pull-down)\n"
            "shell test module: shut-down\n"
            "shell test module: deleted\n"
            "error: cannot load module '" +
                std::filesystem::canonical(kModule).string() +
                "': its start-up failed: start-up refused\n"
                "Command: ShellTestVernum\n"
                "<stdin>:1: error: unknown command 'ShellTestVernum'; HELP lists the commands\n"
                "Command: \n");
}

// The second entry is an error of its own and gives status 1 even though the first load succeeded
// and the script is empty.
TEST_F(Session, LoadingTheSameModuleTwiceIsRefused) {
  ShellOptions options;
  options.modules = {kModule, kModule};
  const auto result = run("", options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("error: module '" + std::filesystem::canonical(kModule).string() +
                            "' is already loaded\n"),
            std::string::npos)
      << result.out;
}

// ShellTestForget makes the module skip removing its commands at shut-down. The shell then has to
// drop them itself, as they would point into code that is no longer loaded. HELP shows that none
// is listed, and the failed ShellTestVernum shows that none can be run, which is what makes the
// status 1.
TEST_F(Session, CommandsAModuleLeavesBehindAreRemovedAtUnload) {
  ShellOptions options;
  options.modules = {kModule};
  const auto result =
      run("ShellTestForget\nUNLOAD shell_test_module.drx\nHELP\nShellTestVernum\n", options);
  EXPECT_EQ(result.status, 1);
  const std::string module = "'" + std::filesystem::canonical(kModule).string() + "'";
  EXPECT_NE(result.out.find("warning: module " + module +
                            " left command 'ShellTestSelect' of group 'Shell Test' registered "
                            "after shut-down; removed\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("No module commands are loaded.\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("error: unknown command 'ShellTestVernum'"), std::string::npos)
      << result.out;
}

// What goes wrong at unload fails the session by its severity: a shut-down that throws is an
// error, commands left behind (and removed) only a warning.
TEST_F(Session, UnloadProblemsFailTheSessionByTheirSeverity) {
  const std::string module = "'" + std::filesystem::canonical(kModule).string() + "'";
  struct Case {
    const char* name;
    const char* failShutdown;  // SHELL_TEST_FAIL_SHUTDOWN, or null
    std::string script;
    std::string message;
    int status;
  };
  const Case cases[] = {
      {"leftover commands", nullptr, "ShellTestForget\nUNLOAD shell_test_module.drx\n",
       "warning: module " + module +
           " left command 'ShellTestSelect' of group 'Shell Test' registered after shut-down; "
           "removed\n",
       0},
      {"shut-down throws", "1", "UNLOAD shell_test_module.drx\n",
       "error: module " + module + ": its shut-down failed: shut-down refused\n", 1},
      {"shut-down throws at the end", "1", "",
       "error: module " + module + ": its shut-down failed: shut-down refused\n", 1},
  };
  for (const Case& c : cases) {
    // A null leaves the variable unset. It is removed after each run, so a failure asked for in
    // one case does not carry over to another.
    if (c.failShutdown) setenv("SHELL_TEST_FAIL_SHUTDOWN", c.failShutdown, 1);
    ShellOptions options;
    options.modules = {kModule};
    const auto result = run(c.script, options);
    unsetenv("SHELL_TEST_FAIL_SHUTDOWN");
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.out;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << c.name << "\n" << result.out;
  }
}

// The answer to a message box is the next line of the script, and both the short form "y" and the
// full word "no" are taken. An owner window exists by default; noMainWindow takes it away, and the
// box must still be answered.
TEST_F(Session, MessageBoxesAreAnsweredFromTheScriptWithOrWithoutAnOwner) {
  ShellOptions options;
  options.modules = {kModule};
  auto result = run("ShellTestAsk\ny\n", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("answer yes, with owner\n"), std::string::npos) << result.out;
  options.noMainWindow = true;
  result = run("ShellTestAsk\nno\n", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("answer no, without owner\n"), std::string::npos) << result.out;
  // With no line left there is no answer to give, so the command fails instead of assuming yes or
  // no.
  result = run("ShellTestAsk\n", options);
  EXPECT_EQ(result.status, 1);  // the input ended inside the message box
}

TEST_F(Session, HelpListsBuiltinsModuleCommandsAndTheSelectionLanguage) {
  ShellOptions options;
  options.modules = {kModule};
  const auto result = run("HELP\n", options);
  // A command with a menu item is described by the item's label and place (5.1), one without by
  // its group. Fragments are searched, so a new built-in does not break the test.
  for (const char* text :
       {"  OPEN FILE           open a DWG or DXF drawing", "  QUIT", "  MENULOAD FILE",
        "  ShellTestSelect   Select... (menu Shell Test, 5.1)\n",
        "  ShellTestAsk      a command of group 'Shell Test'\n",
        "all | layer NAME | type NAME [NAME ...] | handle H [H ...]", "^C as an answer"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
  }
}

TEST_F(Session, HelpNameDescribesOneCommand) {
  const auto result =
      run("HELP open\nHELP shelltestvernum\n? _QUIT\nHELP NOSUCH\n", withModuleAndDrawing());
  EXPECT_EQ(result.status, 1) << "an unknown name fails the script";
  EXPECT_NE(
      afterStartUp(result.out)
          .find("Command: HELP open\n"
                "OPEN FILE\n  open a DWG or DXF drawing in place of the open one\n"
                "  Arguments not given on the line are asked for; ? at those prompts says "
                "what they take\n"
                "Command: HELP shelltestvernum\n"
                "ShellTestVernum\n  a command of group 'Shell Test'\n"
                "  Version (menu Shell Test, 5.2)\n"
                "  It takes nothing on its line: answer its prompts on the lines that follow\n"
                "Command: ? _QUIT\n"
                "QUIT\n  end the session (EXIT is the same)\n  EXIT is the same command\n"
                "Command: HELP NOSUCH\n"
                "<stdin>:4: error: unknown command 'NOSUCH'; HELP lists the commands\n"),
      std::string::npos)
      << result.out;
}

TEST_F(Session, AnUnknownCommandThatAModuleGaveSaysHowToLoadIt) {
  ShellOptions options = withModuleAndDrawing();
  // Neither folder exists yet, so the shell has to create the one it keeps its list of commands
  // in. The start-up script is only named, not written: the hint needs its path, and a missing one
  // is no error.
  options.knownCommandsFile = path("state/cadhost/module-commands");
  options.startupScript = path("config/cadhost/startup.scr");
  EXPECT_EQ(run("QUIT\n", options).status, 0);  // the module's commands are noted as it loads

  // The second session loads no module, so it can know the command only from the file the first
  // one left.
  options.modules.clear();
  const auto result = run("shelltestvernum\nQUIT\n", options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.out.find("error: unknown command 'shelltestvernum'; module '" + kModule +
                      "' gave it in an earlier session: LOAD \"" + kModule + "\" (a LOAD line in " +
                      path("config/cadhost/startup.scr") + " loads it in every session)\n"),
      std::string::npos)
      << result.out;
}

// A module unloaded in this session gave its commands until then; a module file that is gone is
// not offered to LOAD.
TEST_F(Session, AnUnknownCommandOfAnUnloadedOrVanishedModuleSaysSo) {
  ShellOptions options = withModuleAndDrawing();
  // One line of the list is a command name in upper case, a tab and the module's path. This one
  // names a module file that does not exist.
  options.knownCommandsFile = file("module-commands", "SHELLTESTGONE\t" + path("gone.drx") + "\n");
  const auto result = run("UNLOAD " + kModule + "\nshelltestvernum\nQUIT\n", options);
  EXPECT_NE(result.out.find("error: unknown command 'shelltestvernum'; module '" + kModule +
                            "' gave it until UNLOAD: LOAD \"" + kModule + "\" loads it again\n"),
            std::string::npos)
      << result.out;
  // The same file serves a second session, so its entry must have survived the first one. With the
  // module file gone the message must not suggest a LOAD that could only fail.
  const auto gone = run("shelltestgone\nQUIT\n", options);
  EXPECT_NE(gone.out.find("error: unknown command 'shelltestgone'; module '" + path("gone.drx") +
                          "' gave it in an earlier session, but that file is gone; HELP lists "
                          "the commands\n"),
            std::string::npos)
      << gone.out;
}

// The start-up script runs in the session itself: its lines are echoed as commands, and the module
// and variable it sets up are there for the script that follows. A line starting with ";" is
// echoed and otherwise ignored.
TEST_F(Session, TheStartUpScriptRunsBeforeTheFirstPromptUnlessSkipped) {
  ShellOptions options;
  options.drawing = file("small.dxf", kSmallDrawing);
  options.startupScript = file("startup.scr", "; the test module, and an older host\nLOAD \"" +
                                                  kModule + "\"\nSETVAR _VERNUM 8.0\n");
  auto result = run("ShellTestVernum\nQUIT\n", options);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Command: ; the test module, and an older host\nCommand: LOAD \"" +
                            kModule + "\"\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(
      result.out.find("Command: SETVAR _VERNUM 8.0\nCommand: ShellTestVernum\n_VERNUM is 8.0"),
      std::string::npos)
      << result.out;

  // With the start-up script skipped, nothing loads the module, so the same script now fails on
  // its first line.
  options.noStartup = true;
  result = run("ShellTestVernum\nQUIT\n", options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("error: unknown command 'ShellTestVernum'"), std::string::npos)
      << result.out;

  options.noStartup = false;
  options.startupScript = path("none.scr");  // not there: nothing to run, nothing wrong
  EXPECT_EQ(run("QUIT\n", options).status, 0);
}

// Each near miss has two neighbouring letters swapped, and both module and built-in names are
// suggested, in their registered spelling. A word close to no name gets the pointer to HELP
// instead of a far-fetched guess.
TEST_F(Session, AMistypedCommandGetsTheNearestName) {
  struct Case {
    const char* typed;
    const char* said;
  };
  const Case cases[] = {
      {"shelltestvrenum",
       "error: unknown command 'shelltestvrenum'; did you mean 'ShellTestVernum'?"},
      {"GETVRA", "error: unknown command 'GETVRA'; did you mean 'GETVAR'?"},
      {"lsit", "error: unknown command 'lsit'; did you mean 'LIST'?"},
      {"frobnicate", "error: unknown command 'frobnicate'; HELP lists the commands"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto result = run(std::string(c.typed) + "\n", withModuleAndDrawing());
    EXPECT_EQ(result.status, 1);
    // The added line end makes sure that nothing follows the suggestion.
    EXPECT_NE(result.out.find(std::string(c.said) + "\n"), std::string::npos) << result.out;
  }
}

TEST_F(Session, ScriptRunsTheLinesOfAFileInTheSessionThenTheSessionGoesOn) {
  const std::string inner = file("inner.scr", "SETVAR EXPERT 2\nGETVAR EXPERT\n");
  const auto result =
      run("SCRIPT " + inner + "\nGETVAR EXPERT\nSCRIPT " + path("none.scr") + "\nQUIT\n");
  EXPECT_EQ(result.status, 1);  // the missing script
  EXPECT_NE(result.out.find("Command: SCRIPT " + inner +
                            "\n"
                            "Command: SETVAR EXPERT 2\n"
                            "Command: GETVAR EXPERT\n"
                            "EXPERT = 2\n"
                            "Command: GETVAR EXPERT\n"
                            "EXPERT = 2\n"
                            "Command: SCRIPT " +
                            path("none.scr") + "\n<stdin>:3: error: cannot read script '" +
                            path("none.scr") + "': No such file or directory\n"),
            std::string::npos)
      << result.out;
}

// QUIT ends the whole session and not just the inner file. Had the outer script gone on, the
// unknown command would have been echoed and the status would be 1.
TEST_F(Session, AQuitInAScriptEndsTheSessionThere) {
  const std::string inner = file("inner.scr", "QUIT\n");
  const auto result = run("SCRIPT " + inner + "\nNOSUCHCOMMAND\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find("NOSUCHCOMMAND"), std::string::npos) << result.out;
}

// A pull-down left in the bar would offer macros for commands that went with the module. MENU
// finds the bar empty and does not prompt, so QUIT is read as a command and the status stays 0.
TEST_F(Session, UnloadingAModuleTakesTheMenuGroupItLoadedOutOfTheMenuBar) {
  ShellOptions options;
  options.modules = {kModule};
  const auto result = run("UNLOAD shell_test_module\nMENU\nQUIT\n", options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("unloaded menu group 'ShellTest'\n"
                            "unloaded module 'shell_test_module.drx'\n"
                            "Command: MENU\n"
                            "The menu bar is empty.\n"),
            std::string::npos)
      << result.out;
}
