// The watch of dialogs nobody answers: a question left open fails the test with its title and
// text, and is closed so that the test ends.
#include "unexpected_dialogs.h"

#include <QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A second "replace?" question, as a window fault once left one, shown and not answered.
void askNobodyAnswers() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Replace?"),
                  QStringLiteral("x.obj already exists. Replace it?"),
                  QMessageBox::Yes | QMessageBox::No);
  box.exec();
}

TEST(UnexpectedDialogs, ADialogLeftOpenFailsTheTestNamingItAndIsClosed) {
  ASSERT_NE(guitest::dialogWatch(), nullptr);
  guitest::dialogWatch()->setGraceMs(200);
  EXPECT_NONFATAL_FAILURE(askNobodyAnswers(),
                          "a dialog the test did not expect was left open, and is closed: "
                          "QMessageBox 'Replace?': x.obj already exists. Replace it?");
  guitest::dialogWatch()->setGraceMs(guitest::UnexpectedDialogWatch::kGraceMs);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
