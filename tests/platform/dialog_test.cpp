// CDialog driven by the scripted presenter: data exchange in and out, OK, Cancel, no answer.
#include "platform/mfc/afx.h"
#include "platform/mfc/scripted_presenter.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kOptionsDialog = 200;
constexpr int kYUp = 1023;

// The order matters: ShowsTheTemplateWithTheMemberState reads these entries by index, and the
// template below gives their count, 4, by hand. Adding or moving a control means changing both.
const DialogControlTemplate kOptionsControls[] = {
    {kYUp, u"Button", u"Y axis points upwards", 0x50010003, 7, 7, 84, 10, 0, 0},
    {IDOK, u"Button", u"&OK", 0x50010001, 25, 33, 50, 14, 0, 0},
    {IDCANCEL, u"Button", u"&Cancel", 0x50010000, 83, 33, 50, 14, 0, 0},
    {-1, u"Static", u"", 0x50000010, 7, 23, 146, 1, 0, 0},
};
const DialogTemplate kTemplates[] = {
    {kOptionsDialog, 0, 0, 0x80C800C0, 0, 0, 160, 54, u"Vantril Options", u"MS Sans Serif", 8,
     kOptionsControls, 4},
};
AFX_REGISTER_DIALOG_TEMPLATES(kTemplates)

// An options dialog as a module writes it: reads its member in OnInitDialog, stores it in OnOK.
class COptionsDlg : public CDialog {
 public:
  explicit COptionsDlg(int initial, CWnd* parent = nullptr)
      : CDialog(kOptionsDialog, parent), m_initial(initial) {}
  int m_bYUp = 0;
  int m_initial;
  // -1 is neither check box value the tests expect, so finding it after DoModal shows that OnOK
  // never reached its store.
  int stored = -1;
  int initCalls = 0;

 protected:
  // One exchange serves both directions: UpdateData(FALSE) copies the member into the check box,
  // UpdateData(TRUE) copies the box back into the member.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, kYUp, m_bYUp); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ++initCalls;
    // Must come before UpdateData(FALSE), which copies whatever the member holds at that moment.
    // With the two swapped, an initial value of 1 would still show an unchecked box.
    m_bYUp = m_initial;
    UpdateData(FALSE);
    return TRUE;
  }
  void OnOK() override {
    // Returning here skips CDialog::OnOK, so after a failed exchange the dialog stays open and
    // stored keeps its old value.
    if (!UpdateData(TRUE)) return;
    stored = m_bYUp;
    CDialog::OnOK();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
END_MESSAGE_MAP()

class PlatformDialog : public ::testing::Test {
 protected:
  // Declared before installed, which takes its address: members are built in this order and
  // destroyed in reverse, so the presenter outlives its installation.
  ScriptedPresenter presenter;
  ScopedPresenter installed{&presenter};
};

TEST_F(PlatformDialog, ShowsTheTemplateWithTheMemberState) {
  presenter.answerDialog(IDOK);
  COptionsDlg dialog(1);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  const auto& shown = presenter.dialogs[0];
  EXPECT_EQ(shown.templateId, kOptionsDialog);
  EXPECT_EQ(shown.caption, u"Vantril Options");
  ASSERT_EQ(shown.controls.size(), 4u);
  EXPECT_EQ(shown.controls[0].id, kYUp);
  EXPECT_EQ(shown.controls[0].text, u"Y axis points upwards");
  // The 1 given to the constructor got here through m_initial, m_bYUp and the UpdateData(FALSE) in
  // OnInitDialog.
  EXPECT_EQ(shown.controls[0].checkState, BST_CHECKED);
  EXPECT_EQ(shown.controls[1].text, u"&OK");
  EXPECT_EQ(shown.controls[2].text, u"&Cancel");
  EXPECT_EQ(shown.controls[3].className, u"Static");
  EXPECT_EQ(shown.owner, nullptr);
  // The scripted answer sets no check state, so the box still holds the 1 it opened with and OnOK
  // reads that back.
  EXPECT_EQ(dialog.stored, 1);
  EXPECT_EQ(dialog.m_hWnd, nullptr) << "no longer shown";
}

TEST_F(PlatformDialog, CheckStatesComeBackThroughDataExchangeOnOk) {
  struct Case {
    int initial;
    UINT answer;
    int expected;
  };
  // In the first case the dialog opens with 0, the answer checks the box, and UpdateData(TRUE) in
  // OnOK brings 1 into m_bYUp and then into stored. The last case shows that an unchanged box
  // stays 0.
  const Case cases[] = {{0, BST_CHECKED, 1}, {1, BST_UNCHECKED, 0}, {0, BST_UNCHECKED, 0}};
  for (const Case& c : cases) {
    presenter.answerDialog(IDOK, {{kYUp, c.answer}});
    COptionsDlg dialog(c.initial);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bYUp, c.expected);
    EXPECT_EQ(dialog.stored, c.expected);
  }
}

TEST_F(PlatformDialog, CancelLeavesTheMemberAndSkipsOnOk) {
  // The answer does check the box, so a member that is still 0 afterwards proves the box was not
  // read back.
  presenter.answerDialog(IDCANCEL, {{kYUp, BST_CHECKED}});
  COptionsDlg dialog(0);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.m_bYUp, 0) << "no exchange from the controls on cancel";
  EXPECT_EQ(dialog.stored, -1);
}

TEST_F(PlatformDialog, NoAnswerCancels) {
  // Nothing is queued for the first run, yet the dialog is still recorded as shown. The second run
  // gets an explicit empty answer and must end the same way.
  COptionsDlg dialog(1);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(presenter.dialogs.size(), 1u);
  presenter.answerDialogWithNothing();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(PlatformDialog, WithoutPresenterDialogsCancel) {
  // Takes away the presenter that the fixture installed. OnInitDialog still runs once, so a
  // dialog's own set-up happens even when there is nothing to show it.
  setPresenter(nullptr);
  COptionsDlg dialog(1);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.initCalls, 1);
}

TEST_F(PlatformDialog, MissingTemplateGivesMinusOne) {
  // No entry of kTemplates has the id 999, so DoModal fails before the presenter is asked.
  CDialog dialog(999);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(PlatformDialog, OwnerIsTheParentWindow) {
  // Needed before AfxGetMainWnd, which gives null while the host has no main window; main is
  // dereferenced below.
  AfxSetHostMainWindow(true);
  CWnd* main = AfxGetMainWnd();
  presenter.answerDialog(IDOK);
  COptionsDlg dialog(0, CWnd::FromHandle(main->m_hWnd));
  dialog.DoModal();
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(presenter.dialogs[0].owner, main->m_hWnd);
  AfxResetHostThread();
}

// A dialog whose exchange names a control the template lacks: OK fails and the dialog stays.
class CBrokenDlg : public CDialog {
 public:
  CBrokenDlg() : CDialog(kOptionsDialog) {}
  int value = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    // 4242 is not in kOptionsControls. Limiting the exchange to the save direction lets the dialog
    // open normally, so the failure comes from OK and not from the set-up.
    if (pDX->m_bSaveAndValidate) DDX_Check(pDX, 4242, value);
  }
};

TEST_F(PlatformDialog, FailedExchangeKeepsTheDialogOpen) {
  presenter.answerDialog(IDOK);
  // The failed OK uses up the first answer, so the dialog needs this second one to end.
  presenter.answerDialog(IDCANCEL);
  CBrokenDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(presenter.dialogs.size(), 2u) << "shown again after the failed OK";
}

// OnCancel that refuses to close: with no answers left the dialog still ends.
class CStubbornDlg : public CDialog {
 public:
  CStubbornDlg() : CDialog(kOptionsDialog) {}

 protected:
  // Leaves out the base call, so Cancel by itself does not end the dialog.
  void OnCancel() override {}
};

TEST_F(PlatformDialog, DialogEndsWhenNobodyAnswersEvenIfCancelIsRefused) {
  presenter.answerDialog(IDCANCEL);
  CStubbornDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The first showing takes the queued Cancel, which is refused. The second finds the queue empty,
  // and that ends the dialog in spite of OnCancel.
  EXPECT_EQ(presenter.dialogs.size(), 2u);
}

TEST_F(PlatformDialog, UpdateDataOutsideDoModalFails) {
  COptionsDlg dialog(0);
  // Outside DoModal there are no controls to exchange with, so the call reports failure.
  EXPECT_EQ(dialog.UpdateData(TRUE), FALSE);
}

}  // namespace
