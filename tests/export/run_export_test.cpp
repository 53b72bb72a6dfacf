// RunExport: every outcome of the export flow with its exact text, the dialogs it shows and their
// owner, the Y-up rotation, and the release of every host object on every path.
#include "export/run_export.h"

#include "convert/last_error_text.h"
#include "platform/mfc/dialog_template.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/wnd.h"
#include "platform/mosk/MoskOBJ.h"
#include "platform/userbreak/user_break.h"
#include "tests/export/export_fixture.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using cadrt::testing::faceRecord;
using cadrt::testing::vertex;
using vt::Point3;

// Follows RunExport through its stages: selection, conversion of the entities, file dialog,
// options dialog and writing. The tests script the user by queueing a selection on the host and
// answers on the presenter, call Run, and then look at the result, the printed text and the
// dialogs recorded. A stage that fails prints its reason as "Failure [...]" and returns 0 without
// starting the next one, whereas a cancelled selection or a break during conversion leaves as an
// exception. The last tests replace the command context itself, to see which channel a message
// takes and whether references are given back.
const Point3 a{1, 2, 3}, b{4, 2, 3}, c{4, 6, 3}, d{1, 6, 3};

// The base SetUp must come first, since it creates the directory and points the settings at it.
// The drawing exists before Run takes its count of live objects, so it is part of the baseline and
// not reported as a leak.
class RunExportTest : public vt::ExportTest {
 protected:
  // A drawing of a quad 3D face and a line; `selection` is what the user picks.
  void SetUp() override {
    vt::ExportTest::SetUp();
    cadrt::testing::DrawingBuilder builder;
    face = builder.addFace(a, b, c, d);
    line = builder.addLine(a, c);
    db = builder.finish();
  }
  std::unique_ptr<cadrt::Database> db;
  OdDbObjectId face, line;
};

TEST_F(RunExportTest, WithoutDrawingOnlyTheWarningIsShown) {
  // The missing drawing is reported in a message box and not at the prompt, and nothing is asked
  // of the user.
  EXPECT_EQ(Run(nullptr), 0);
  ASSERT_EQ(presenter.messageBoxes.size(), 1u);
  const MessageBoxRequest& box = presenter.messageBoxes[0];
  EXPECT_EQ(box.text, u"This command needs an active drawing");
  EXPECT_EQ(box.caption, vt::kTitle);
  EXPECT_EQ(box.style, 0x30u);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_TRUE(host.prints.empty());
}

TEST_F(RunExportTest, TheWarningBelongsToTheOwnerWindow) {
  AfxSetHostMainWindow(true);
  HWND main = AfxGetMainWnd()->GetSafeHwnd();
  EXPECT_EQ(Run(nullptr, &main), 0);
  // Resets the window state before the ASSERT below, which would leave the test early and pass the
  // main window on to the next one.
  AfxResetHostThread();
  ASSERT_EQ(presenter.messageBoxes.size(), 1u);
  EXPECT_EQ(presenter.messageBoxes[0].owner, main);
}

TEST_F(RunExportTest, EmptySelectionFailsBeforeTheFileDialog) {
  host.queueSelection({});
  EXPECT_EQ(Run(db.get()), 0);
  EXPECT_EQ(host.prompts, (std::vector<std::u16string>{u"Select mesh objects:"}));
  EXPECT_EQ(host.printedText(), u"Failure [No entities selected]\n");
  EXPECT_TRUE(presenter.fileDialogs.empty());
}

// A line was picked but converts to no mesh, so the text differs from that of an empty selection.
TEST_F(RunExportTest, UnsupportedSelectionFailsBeforeTheFileDialog) {
  host.queueSelection({line});
  EXPECT_EQ(Run(db.get()), 0);
  EXPECT_EQ(host.printedText(), u"Failure [No meshes selected]\n");
  EXPECT_TRUE(presenter.fileDialogs.empty());
}

TEST_F(RunExportTest, HostErrorOfTheWalkIsPrinted) {
  // The fault strikes when the entity is opened for conversion; its text is placed between the
  // brackets unchanged.
  db->setOpenFault(face, OdError(OdString(u"object #100 could not be read")));
  host.queueSelection({face});
  EXPECT_EQ(Run(db.get()), 0);
  EXPECT_EQ(host.printedText(), u"Failure [object #100 could not be read]\n");
}

TEST_F(RunExportTest, HostTextsArePrintedAsTheyAreNeverAsFormats) {
  // The percent sequences would ask for arguments that do not exist if this text were used as a
  // format. The symbol needs two UTF-16 units, so a conversion that handles units one by one would
  // damage it.
  db->setOpenFault(face, OdError(OdString(u"plan \U0001F4D0 100% %s %d damaged")));
  host.queueSelection({face});
  EXPECT_EQ(Run(db.get()), 0);
  EXPECT_EQ(host.printedText(), u"Failure [plan \U0001F4D0 100% %s %d damaged]\n");
}

TEST_F(RunExportTest, CancelledFileDialogEndsBeforeTheOptions) {
  host.queueSelection({face});
  // The selection holds a usable face, so the export gets as far as the file dialog; giving no
  // name counts as cancelling.
  presenter.answerFileNameWithNothing();
  EXPECT_EQ(Run(db.get()), 0);
  EXPECT_EQ(host.printedText(), u"Failure [Command cancelled]\n");
  ASSERT_EQ(presenter.fileDialogs.size(), 1u);
  const FileDialogRequest& request = presenter.fileDialogs[0];
  EXPECT_FALSE(request.openFile);
  EXPECT_EQ(request.defaultExtension, u"obj");
  EXPECT_EQ(request.initialName, u"Export.obj");
  EXPECT_EQ(request.flags, 6u);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].first, u"Wavefront OBJ Files (*.obj)");
  EXPECT_EQ(request.filters[0].second, u"*.obj");
  EXPECT_EQ(request.owner, nullptr);
  EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(RunExportTest, CancelledOptionsWriteNothingAndKeepTheSetting) {
  StoreYUp(1);
  host.queueSelection({face});
  presenter.answerFileName(OutputPath());
  // The box is cleared and then cancelled while the stored value is 1, so a setting written by
  // mistake would show as 0.
  presenter.answerDialog(IDCANCEL, {{1023, BST_UNCHECKED}});
  EXPECT_EQ(Run(db.get()), 0);
  EXPECT_EQ(host.printedText(), u"Failure [Command cancelled]\n");
  EXPECT_FALSE(OutputExists());
  EXPECT_EQ(StoredYUp(), 1);
}

// One owner handle passed to RunExport has to reach both the file dialog and the options dialog.
TEST_F(RunExportTest, DialogsHaveTheHostMainWindowAsOwner) {
  AfxSetHostMainWindow(true);
  HWND main = AfxGetMainWnd()->GetSafeHwnd();
  host.queueSelection({face});
  presenter.answerFileName(OutputPath());
  presenter.answerDialog(IDOK);
  EXPECT_EQ(Run(db.get(), &main), 1);
  AfxResetHostThread();
  ASSERT_EQ(presenter.fileDialogs.size(), 1u);
  EXPECT_EQ(presenter.fileDialogs[0].owner, main);
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(presenter.dialogs[0].owner, main);
}

TEST_F(RunExportTest, SuccessReportsTheMeshCountWithoutLineFeed) {
  cadrt::testing::DrawingBuilder builder;
  // Four entities give three meshes: the face with its last corner repeated, the polyface mesh
  // with triangles and a quad, and the 3 x 3 grid closed in both directions. The line is left out
  // of the count.
  const std::vector<OdDbObjectId> ids = {
      builder.addFace(a, b, c, c), builder.addLine(a, b),
      builder.addPolyFaceMesh({vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0),
                               faceRecord(1, 2, 3), faceRecord(1, 3, 4), faceRecord(1, 2, 3, 4)}),
      builder.addPolygonMesh(3, 3, true, true,
                             {a, b, c, d, {0, 0, 0}, {5, 5, 5}, {7, 1, 2}, {2, 9, 4}, {3, 3, 8}})};
  const auto drawing = builder.finish();
  host.queueSelection(ids);
  presenter.answerFileName(OutputPath());
  presenter.answerDialog(IDOK);
  EXPECT_EQ(Run(drawing.get()), 1);
  // Unlike the failure texts, this one ends without a line feed, and the comparison is exact.
  EXPECT_EQ(host.printedText(), u"Successfully exported 3 meshes");
  EXPECT_TRUE(OutputExists());
}

TEST_F(RunExportTest, WriterFailureIsPrintedWithTheWritersText) {
  host.queueSelection({face});
  presenter.answerFileName(WriterFailingPath());
  presenter.answerDialog(IDOK);
  EXPECT_EQ(Run(db.get()), 0);
  // The writer's last error is still readable after the export has returned. The check that it is
  // not empty matters, because otherwise "Failure []" would pass as a correct message.
  const std::u16string writerText(MoskOBJ::GetError().View());
  EXPECT_FALSE(writerText.empty());
  EXPECT_EQ(host.printedText(), u"Failure [" + writerText + u"]\n");
}

// The counterpart of the rotation test: with the box cleared, the corners reach the file in their
// order and with their values.
TEST_F(RunExportTest, YUpOffKeepsTheDrawingsCoordinates) {
  host.queueSelection({face});
  presenter.answerFileName(OutputPath());
  presenter.answerDialog(IDOK, {{1023, BST_UNCHECKED}});
  ASSERT_EQ(Run(db.get()), 1);
  EXPECT_NE(ReadOutput().find("v 1 2 3\nv 4 2 3\nv 4 6 3\nv 1 6 3\n"), std::string::npos)
      << ReadOutput();
}

// Two meshes are exported so that turning just the first would be noticed. The repeated last
// corner makes each a triangle, hence three v lines per object; the corner (0, 1, 0) of the second
// ends as 0 0 1.
TEST_F(RunExportTest, YUpOnTurnsEveryMeshAQuarterAboutX) {
  cadrt::testing::DrawingBuilder builder;
  const OdDbObjectId first = builder.addFace(a, b, c, c);
  const OdDbObjectId second = builder.addSolid({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0});
  const auto drawing = builder.finish();
  host.queueSelection({first, second});
  presenter.answerFileName(OutputPath());
  presenter.answerDialog(IDOK, {{1023, BST_CHECKED}});
  ASSERT_EQ(Run(drawing.get()), 1);
  // (x, y, z) -> (x, -z, y), exactly: (1, 2, 3) -> (1, -3, 2).
  EXPECT_NE(ReadOutput().find("o mesh1\nv 1 -3 2\nv 4 -3 2\nv 4 -3 6\n"), std::string::npos)
      << ReadOutput();
  // -z of a zero z is the float -0, which the writer writes as 0.
  EXPECT_NE(ReadOutput().find("o mesh2\nv 0 0 0\nv 1 0 0\nv 0 0 1\n"), std::string::npos)
      << ReadOutput();
}

TEST_F(RunExportTest, OptionsDialogThatCannotOpenStopsTheExport) {
  // Without its template the dialog cannot be shown; the export must not go on unrotated.
  AFX_MODULE_STATE* state = AfxGetStaticModuleState();
  const DialogTemplate* options = AfxFindDialogTemplate(state->m_hCurrentResourceHandle, 200);
  ASSERT_NE(options, nullptr);
  AfxUnregisterDialogTemplates(state, options);
  // With the setting at 1, going on without the dialog would write a file that ignores the user's
  // stored choice. The file name is already answered by then, so the test also shows that choosing
  // a name creates no file.
  StoreYUp(1);
  host.queueSelection({face});
  presenter.answerFileName(OutputPath());
  const int result = Run(db.get());
  // Must happen before the checks, as later tests need the template of this shared module state.
  AfxRegisterDialogTemplates(state, options, 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(host.printedText(), u"Failure [Export options dialog could not be opened]\n");
  EXPECT_FALSE(OutputExists());
}

TEST_F(RunExportTest, CancelledSelectionLeavesWithEverythingReleased) {
  host.queueCancel();
  // Run checks the count of live objects in its catch block before it rethrows, so the release is
  // tested on this path as well.
  EXPECT_THROW(Run(db.get()), OdEdCancel);
  EXPECT_TRUE(host.prints.empty());
}

TEST_F(RunExportTest, UserBreakDuringTheWalkCancelsTheCommandWithEverythingReleased) {
  host.queueSelection({face, line});
  // The break is raised before Run and stays pending until the conversion notices it. It ends the
  // command by exception, not with a printed failure.
  RaiseUserBreak();  // Ctrl-C while the entities are converted
  EXPECT_THROW(Run(db.get()), OdEdCancel);
  // The break state outlives the command; left raised, it would cancel the export of the next
  // test.
  ClearUserBreak();
  EXPECT_TRUE(presenter.fileDialogs.empty());
  EXPECT_TRUE(host.prints.empty());
}

// Answers the options dialog, then the user presses Ctrl-C: the break comes while the file is
// written.
class BreakAfterOptionsPresenter : public ScriptedPresenter {
 public:
  // The answer is taken first and the break raised after it, so the dialog still returns its
  // button and the break is met in the next stage, the writing.
  std::optional<int> runDialog(DialogSession& dialog) override {
    const std::optional<int> button = ScriptedPresenter::runDialog(dialog);
    RaiseUserBreak();
    return button;
  }
};

// A break at this stage is an ordinary failure with result 0, unlike one during conversion. The
// old content must survive, and no file whose name starts with ".out.obj" may stay behind in the
// directory.
TEST_F(RunExportTest, UserBreakDuringTheWriteFailsTheExportAndKeepsTheOldFile) {
  // The temporary stream closes at the end of the statement, so the old text is on disk before the
  // export starts.
  std::ofstream(dir / "out.obj") << "old file\n";
  BreakAfterOptionsPresenter breaking;
  // Takes the place of the fixture's presenter, which is why the answers below are queued on this
  // one. It is declared after the presenter it points to and so is destroyed before it.
  const ScopedPresenter installed(&breaking);
  host.queueSelection({face});
  breaking.answerFileName(OutputPath());
  // The chosen file exists already, so the file dialog also needs an answer to its question about
  // replacing it.
  breaking.answerReplace(true);
  breaking.answerDialog(IDOK);
  const int result = Run(db.get());
  ClearUserBreak();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(host.printedText(),
            u"Failure [write to '" + OutputPath() + u"' cancelled by the user]\n");
  EXPECT_EQ(ReadOutput(), "old file\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".out.obj")) << entry.path();
}

// The drawing's user IO seen through a wrapper that keeps what is printed through it (the host's
// prints then hold only what went through sds_printf) and the arguments of the selection.
class RecordingUserIO : public OdDbUserIO {
 public:
  explicit RecordingUserIO(OdDbUserIO* drawing) : m_drawing(drawing) {}
  // Counts references but deletes nothing at zero, so the object can live in an optional of the
  // test. A balance of 0 at the end means that each addRef was matched by a release.
  long refs = 0;
  std::u16string printed;
  struct Selection {
    std::u16string prompt;
    int options;
    // Kept as a bare pointer and compared with null only; it must not be followed after the call.
    const OdSelectionSet* defaults;
    std::u16string keywords;
    void* tracker;
  };
  std::vector<Selection> selections;

  void addRef() override { ++refs; }
  void release() override { --refs; }
  // Does not pass the text on. That is what separates the channels: text sent here never appears
  // among the host's prints.
  void putString(const OdString& text) override { printed += text.str(); }
  OdSelectionSetPtr select(const OdString& prompt, int options, const OdSelectionSet* defaults,
                           const OdString& keywords, void* tracker) override {
    // Records the arguments and then lets the real user IO select, so the selection queued on the
    // host still takes effect.
    selections.push_back({prompt.str(), options, defaults, keywords.str(), tracker});
    return m_drawing->select(prompt, options, defaults, keywords, tracker);
  }

 private:
  OdDbUserIO* m_drawing;
};

// A drawing context that hands out the recording user IO.
class RecordingContext : public OdDbCommandContext {
 public:
  RecordingContext(OdDbCommandContext* drawing, RecordingUserIO* io)
      : m_drawing(drawing), m_io(io) {}
  long refs = 0;
  void addRef() override { ++refs; }
  void release() override { --refs; }
  // Both ways of asking for the user IO lead to the recorder, while the database calls are
  // forwarded, so the export works on the real drawing.
  OdEdUserIO* userIO() override { return m_io; }
  OdRxObject* baseDatabase() override { return m_drawing->baseDatabase(); }
  OdDbDatabase* database() override { return m_drawing->database(); }
  OdDbUserIO* dbUserIO() override { return m_io; }

 private:
  OdDbCommandContext* m_drawing;
  RecordingUserIO* m_io;
};

struct ChannelCase {
  const char* name;
  enum { kEmptySelection, kFileCancelled, kOptionsCancelled, kWritten, kWriterFails } outcome;
  const char16_t* userIOText;  // the writer's failure text is filled in for kWriterFails
  bool toSdsPrintf;
};
// GoogleTest finds this by argument-dependent lookup and shows the case name in its messages
// instead of the bytes of the struct.
void PrintTo(const ChannelCase& tc, std::ostream* os) { *os << tc.name; }

// The four outcomes marked false expect their full text on the user IO. The writer's failure
// expects nothing there, and its text is put together in the test once the writer has set it.
const ChannelCase kChannelCases[] = {
    {"empty_selection", ChannelCase::kEmptySelection, u"Failure [No entities selected]\n", false},
    {"file_dialog_cancelled", ChannelCase::kFileCancelled, u"Failure [Command cancelled]\n", false},
    {"options_cancelled", ChannelCase::kOptionsCancelled, u"Failure [Command cancelled]\n", false},
    {"written", ChannelCase::kWritten, u"Successfully exported 1 meshes", false},
    {"writer_fails", ChannelCase::kWriterFails, u"", true},
};

class RunExportChannel : public RunExportTest, public ::testing::WithParamInterface<ChannelCase> {};

// Every message but the writer's failure goes through the drawing's user IO; that one goes through
// sds_printf alone. The selection is asked with the prompt and no options, defaults, keywords or
// tracker, and every reference taken on the context and the user IO is given back.
TEST_P(RunExportChannel, EachMessageTakesItsChannel) {
  const ChannelCase& cc = GetParam();
  host.queueSelection(cc.outcome == ChannelCase::kEmptySelection ? std::vector<OdDbObjectId>{}
                                                                 : std::vector<OdDbObjectId>{face});
  if (cc.outcome == ChannelCase::kFileCancelled)
    presenter.answerFileNameWithNothing();
  else if (cc.outcome == ChannelCase::kWriterFails)
    presenter.answerFileName(WriterFailingPath());
  else
    presenter.answerFileName(OutputPath());
  // Queued for every case, although an empty selection or a cancelled file dialog ends the export
  // before the answer is used.
  presenter.answerDialog(cc.outcome == ChannelCase::kOptionsCancelled ? IDCANCEL : IDOK);

  // Declared outside the command so that texts and counts can be read after it ends, but filled
  // inside, where the host's context becomes available.
  std::optional<RecordingUserIO> io;
  std::optional<RecordingContext> context;
  int result = -1;
  vt::BodyCommand command([&](OdEdCommandContext* hostContext) {
    const OdDbCommandContextPtr drawing(hostContext);
    io.emplace(drawing->dbUserIO());
    context.emplace(drawing.get(), &*io);
    result = RunExport(nullptr, &*context);
  });
  // Calls the host directly instead of going through Run, because RunExport has to receive the
  // wrapping context.
  cadrt::executeCommand(&command, db.get());

  EXPECT_EQ(result, cc.outcome == ChannelCase::kWritten ? 1 : 0);
  EXPECT_EQ(io->printed, cc.userIOText);
  const std::u16string sdsText =
      cc.toSdsPrintf ? u"Failure [" + std::u16string(MoskOBJ::GetError().View()) + u"]\n" : u"";
  // Checked in each case: an empty string here proves that the message did not take both channels.
  EXPECT_EQ(host.printedText(), sdsText);
  ASSERT_EQ(io->selections.size(), 1u);
  const RecordingUserIO::Selection& selection = io->selections[0];
  EXPECT_EQ(selection.prompt, u"Select mesh objects:");
  EXPECT_EQ(selection.options, 0);
  EXPECT_EQ(selection.defaults, nullptr);
  EXPECT_EQ(selection.keywords, u"");
  EXPECT_EQ(selection.tracker, nullptr);
  EXPECT_EQ(io->refs, 0);
  EXPECT_EQ(context->refs, 0);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RunExportChannel, ::testing::ValuesIn(kChannelCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A command context that is no drawing context.
class PlainContext : public OdEdCommandContext {
 public:
  // Shows whether the failed cast left a reference behind.
  long refs = 0;
  void addRef() override { ++refs; }
  void release() override { --refs; }
  OdEdUserIO* userIO() override { return nullptr; }
  OdRxObject* baseDatabase() override { return nullptr; }
};

// RunExport is called without a command, as the cast fails before a drawing is needed. The error
// must come out as an exception; neither the warning about a missing drawing nor a printed failure
// may replace it.
TEST_F(RunExportTest, ContextOfAnotherClassRaisesTheCastErrorAndPrintsNothing) {
  PlainContext context;
  try {
    RunExport(nullptr, &context);
    FAIL() << "no error";
  } catch (const OdError_NotThatKindOfClass& error) {
    EXPECT_EQ(error.wantedClass(), OdDbCommandContext::desc());
  }
  EXPECT_EQ(context.refs, 0);
  EXPECT_TRUE(host.prints.empty());
  EXPECT_TRUE(presenter.messageBoxes.empty());
}

}  // namespace
