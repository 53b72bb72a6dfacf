// The drawing command context, its user IO through a recording HostServices, host variables and
// the SDS functions.
#include "cadhost/runtime/testing.h"
#include "host/host.h"

#include <gtest/gtest.h>

using cadrt::testing::DrawingBuilder;
using cadrt::testing::RecordingHostServices;

namespace {

// A command that runs a function with its context.
class LambdaCommand : public OdStaticRxObject<OdEdCommand> {
 public:
  // The lambdas passed in capture locals of the test by reference, which works because each
  // command is run and finished before those locals go out of scope.
  explicit LambdaCommand(std::function<void(OdEdCommandContext*)> body) : m_body(std::move(body)) {}
  OdString groupName() const override { return OdString(u"Test"); }
  OdString globalName() const override { return OdString(u"Run"); }
  void execute(OdEdCommandContext* context) override { m_body(context); }

 private:
  std::function<void(OdEdCommandContext*)> m_body;
};

TEST(UserIO, PrintAndSelectThroughHostServices) {
  DrawingBuilder b;
  const OdDbObjectId f = b.addFace({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  const OdDbObjectId l = b.addLine({0, 0, 0}, {1, 0, 0});
  auto db = b.finish();
  RecordingHostServices host;
  // The line is queued before the face, the reverse of the order they were added in, so the
  // comparison of `seen` below also shows that the selection keeps its own order.
  host.queueSelection({l, f});
  // Counted after the drawing and the host services exist, so that the difference at the end
  // covers just what running the command created. The smart pointers inside the lambda must have
  // let go of all of it by then.
  const long before = cadrt::liveObjectCount();
  std::vector<OdDbObjectId> seen;
  LambdaCommand cmd([&](OdEdCommandContext* context) {
    OdDbCommandContextPtr dbContext(context);
    EXPECT_EQ(dbContext->database(), db.get());
    EXPECT_EQ(dbContext->baseDatabase(), db.get());
    OdDbUserIOPtr io(dbContext->userIO());
    io->putString(OdString(u"Hello\n"));
    OdSelectionSetPtr set =
        io->select(OdString(u"Select mesh objects:"), 0, nullptr, OdString::kEmpty, nullptr);
    EXPECT_EQ(set->numEntities(), 2u);
    for (OdSelectionSetIteratorPtr it = set->newIterator(); !it->done(); it->next())
      seen.push_back(it->objectId());
  });
  cadrt::executeCommand(&cmd, db.get());
  EXPECT_EQ(seen, (std::vector<OdDbObjectId>{l, f}));
  EXPECT_EQ(host.printedText(), u"Hello\n");
  EXPECT_EQ(host.prompts, (std::vector<std::u16string>{u"Select mesh objects:"}));
  EXPECT_EQ(cadrt::liveObjectCount(), before);
}

TEST(UserIO, CancelledSelectionThrowsOdEdCancelAndReleasesAll) {
  cadrt::Database db("d.dxf");
  RecordingHostServices host;
  host.queueCancel();
  const long before = cadrt::liveObjectCount();
  // The handler catches OdError alone. OdEdCancel has to pass through it and reach the caller of
  // executeCommand; were it an OdError, it would be caught here and the failure recorded.
  // Unwinding also releases the user IO object, which the live count checks.
  LambdaCommand cmd([](OdEdCommandContext* context) {
    OdDbUserIOPtr io(OdDbCommandContextPtr(context)->userIO());
    try {
      io->select(OdString(u"Select:"));
    } catch (const OdError&) {
      ADD_FAILURE() << "a cancel is no OdError";
    }
  });
  EXPECT_THROW(cadrt::executeCommand(&cmd, &db), OdEdCancel);
  EXPECT_EQ(cadrt::liveObjectCount(), before);
  // With nothing queued, the recording services cancel too.
  EXPECT_THROW(cadrt::executeCommand(&cmd, &db), OdEdCancel);
}

TEST(UserIO, VariablesAndGetvar) {
  // Three spellings of the name, _vernum, _VERNUM and _VerNum, reach the same variable: lookup
  // ignores case.
  EXPECT_EQ(cadrt::getVariable(u"_vernum"), u"10.0");
  cadrt::setVariable(u"_VERNUM", u"9.1.2");
  sds_resbuf* rb = sds_newrb(RTSTR);
  ASSERT_EQ(sds_getvar(u"_VerNum", rb), RTNORM);
  EXPECT_EQ(rb->restype, RTSTR);
  EXPECT_EQ(std::u16string(rb->resval.rstring), u"9.1.2");
  ASSERT_EQ(sds_getvar(u"_VERNUM", rb), RTNORM);  // a second read replaces the buffer's text
  // A failed read leaves the buffer as it was, so the text from the last good read is still there.
  EXPECT_EQ(sds_getvar(u"NOSUCHVAR", rb), RTERROR);
  EXPECT_EQ(std::u16string(rb->resval.rstring), u"9.1.2");
  EXPECT_EQ(sds_getvar(nullptr, rb), RTERROR);
  EXPECT_EQ(sds_relrb(rb), RTNORM);
  EXPECT_EQ(sds_relrb(nullptr), RTNORM);
  // Variables outlive the test, so the value it started with is set again for the tests that
  // follow.
  cadrt::setVariable(u"_VERNUM", u"10.0");
}

TEST(UserIO, CommandMenuAndPrintfReachTheHost) {
  RecordingHostServices host;
  // The arguments are pairs of a type code and a value, closed by RTNONE. The first pair must be a
  // string, the command's name; the rest become its arguments.
  EXPECT_EQ(sds_command(RTSTR, u"_menuload", RTSTR, u"/opt/v/Vantril.mnu", RTNONE), RTNORM);
  EXPECT_EQ(sds_command(RTSTR, u"_zoom", RTSHORT, 3, RTREAL, 0.5, RTNONE), RTNORM);
  // Both calls are refused before the host sees them: one starts with a number instead of a name,
  // the other has 4711 where a type code belongs. That is why two commands are recorded, not four.
  EXPECT_EQ(sds_command(RTSHORT, 3, RTNONE), RTERROR);
  EXPECT_EQ(sds_command(RTSTR, u"_x", 4711, RTNONE), RTERROR);
  ASSERT_EQ(host.commands.size(), 2u);
  EXPECT_EQ(host.commands[0].name, u"_menuload");
  EXPECT_EQ(host.commands[0].args, (std::vector<std::u16string>{u"/opt/v/Vantril.mnu"}));
  // Numbers reach the host as text, the short as "3" and the real as "0.5".
  EXPECT_EQ(host.commands[1].args, (std::vector<std::u16string>{u"3", u"0.5"}));
  EXPECT_EQ(sds_menucmd(u"P10=+Vantril.pop1"), RTNORM);
  EXPECT_EQ(host.menuCommands, (std::vector<std::u16string>{u"P10=+Vantril.pop1"}));
  EXPECT_EQ(sds_printf(u"Failure [%s]\n", u"disk full"), RTNORM);
  // %5u pads 42 on the left to five places, %-3x pads ff on the right to three, and %% prints one
  // percent sign.
  EXPECT_EQ(sds_printf(u"%d meshes, %5u|%-3x|%%", 3, 42u, 255u), RTNORM);
  EXPECT_EQ(host.prints,
            (std::vector<std::u16string>{u"Failure [disk full]\n", u"3 meshes,    42|ff |%"}));
}

}  // namespace
