// AskExportOptions and CVantrilOptionsDlg: template 200 as the module's resource, the stored
// "Y Up" setting on first use, confirm and cancel, and the rewrite on every confirmation.
#include "export/ask_export_options.h"
#include "export/vantril_options_dlg.h"
#include "platform/mfc/dialog_template.h"
#include "platform/mfc/module_state.h"
#include "tests/export/export_fixture.h"

#include <gtest/gtest.h>

namespace {

// Adds the call under test to the export fixture. As SetUp gives every test its own settings file,
// a test starts with no stored "Y Up" unless it stores one.
class OptionsTest : public vt::ExportTest {
 protected:
  // The dialog's answer, then AskExportOptions; returns its result, the flag in `flag`.
  int Ask(int button, std::vector<std::pair<int, UINT>> checks = {}) {
    // The answer is queued first because AskExportOptions returns only once the dialog has ended.
    // `checks` lists the boxes to change before the button; an empty list leaves them as the
    // dialog showed them.
    presenter.answerDialog(button, std::move(checks));
    return AskExportOptions(nullptr, &flag);
  }
  // `dialog` counts the dialogs shown since the test began, so a second Ask is number 1. Control 0
  // is the check box, an order the template test below fixes.
  UINT ShownCheckState(size_t dialog) const {
    return presenter.dialogs.at(dialog).controls.at(0).checkState;
  }
  // Neither 0 nor 1, so a test can tell a flag that was left alone from one that was written.
  int flag = 7;
};

TEST_F(OptionsTest, TemplateIsTheModulesOwnResource200) {
  const DialogTemplate* t =
      AfxFindDialogTemplate(AfxGetStaticModuleState()->m_hCurrentResourceHandle, IDD_OPTIONS);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, 200u);
  EXPECT_EQ(t->helpId, 0u);
  EXPECT_EQ(t->exStyle, 0u);
  EXPECT_EQ(t->style, 0x80C800C0u);
  // The outer parentheses keep the commas of the array type and its values from splitting the
  // macro's arguments.
  EXPECT_EQ((std::array<short, 4>{t->x, t->y, t->cx, t->cy}),
            (std::array<short, 4>{0, 0, 160, 54}));
  EXPECT_EQ(std::u16string(t->caption), u"Vantril Options");
  EXPECT_EQ(std::u16string(t->fontName), u"MS Sans Serif");
  EXPECT_EQ(t->fontSize, 8);
  // Owning strings and an array, so that EXPECT_EQ compares contents and not pointers.
  struct Control {
    int id;
    std::u16string className, text;
    DWORD style;
    std::array<short, 4> rect;
  };
  const Control expected[] = {
      {1023, u"Button", u"Y axis points upwards", 0x50010003, {7, 7, 84, 10}},
      {1, u"Button", u"&OK", 0x50010001, {25, 33, 50, 14}},
      {2, u"Button", u"&Cancel", 0x50010000, {83, 33, 50, 14}},
      {-1, u"Static", u"", 0x50000010, {7, 23, 146, 1}},
  };
  // Control by control and field by field, so that a difference says where it is.
  ASSERT_EQ(t->controlCount, std::size(expected));
  for (size_t i = 0; i < t->controlCount; ++i) {
    const DialogControlTemplate& c = t->controls[i];
    const Control& e = expected[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(e.id) + ")");
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(std::u16string(c.className), e.className);
    EXPECT_EQ(std::u16string(c.text), e.text);
    EXPECT_EQ(c.style, e.style);
    EXPECT_EQ((std::array<short, 4>{c.x, c.y, c.cx, c.cy}), e.rect);
    EXPECT_EQ(c.helpId, 0u);
    EXPECT_EQ(c.exStyle, 0u);
  }
}

TEST_F(OptionsTest, FirstUseShowsUncheckedAndConfirmingStoresZero) {
  EXPECT_EQ(Ask(IDOK), 1);
  EXPECT_EQ(flag, 0);
  // StoredYUp gives -1 for a missing value, so 0 shows that confirming wrote the setting even
  // though the box was never touched.
  EXPECT_EQ(StoredYUp(), 0);
  ASSERT_EQ(presenter.dialogs.size(), 1u);
  EXPECT_EQ(presenter.dialogs[0].templateId, 200u);
  EXPECT_EQ(presenter.dialogs[0].caption, u"Vantril Options");
  EXPECT_EQ(presenter.dialogs[0].owner, nullptr);
  EXPECT_EQ(ShownCheckState(0), BST_UNCHECKED);
}

TEST_F(OptionsTest, CheckedAndConfirmedIsStoredAndShownNextTime) {
  EXPECT_EQ(Ask(IDOK, {{IDC_Y_UP, BST_CHECKED}}), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(StoredYUp(), 1);
  // No checks are passed this time, so the checked box and the flag of 1 can only come from the
  // stored setting.
  EXPECT_EQ(Ask(IDOK), 1);
  EXPECT_EQ(ShownCheckState(1), BST_CHECKED);
  EXPECT_EQ(flag, 1);
}

TEST_F(OptionsTest, CheckedAndCancelledStoresNothing) {
  StoreYUp(0);
  EXPECT_EQ(Ask(IDCANCEL, {{IDC_Y_UP, BST_CHECKED}}), 0);
  EXPECT_EQ(flag, 7);  // not written
  EXPECT_EQ(StoredYUp(), 0);
  // The second dialog shows that the cancelled check mark was not kept anywhere, neither in the
  // settings nor in memory.
  EXPECT_EQ(Ask(IDCANCEL), 0);
  EXPECT_EQ(ShownCheckState(1), BST_UNCHECKED);
}

// A dialog that ends without an answer returns 0 like Cancel, and here the setting does not even
// come into being: -1 is the value for a missing one.
TEST_F(OptionsTest, NoAnswerCancels) {
  presenter.answerDialogWithNothing();
  EXPECT_EQ(AskExportOptions(nullptr, &flag), 0);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(StoredYUp(), -1);
}

// Changes the stored value while the dialog is open, to see what confirming writes.
class MeddlingPresenter : public ScriptedPresenter {
 public:
  // Runs when the dialog is already under way, then lets the scripted answer proceed as usual.
  std::optional<int> runDialog(DialogSession& dialog) override {
    vt::ExportTest::StoreYUpUnchecked(0);
    return ScriptedPresenter::runDialog(dialog);
  }
};

TEST_F(OptionsTest, ConfirmingUnchangedWritesTheValueAgain) {
  // The order is: 1 is stored, the dialog takes it over, the presenter sets the stored value to 0,
  // and OK is answered. Code that skipped writing an unchanged value would leave 0 behind; the
  // expected 1 proves the write.
  StoreYUp(1);
  MeddlingPresenter meddling;
  // Takes the place of the fixture's presenter, so the answer must be queued on `meddling` and the
  // dialogs are recorded there.
  ScopedPresenter scope(&meddling);
  meddling.answerDialog(IDOK);
  EXPECT_EQ(AskExportOptions(nullptr, &flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(meddling.dialogs.at(0).controls.at(0).checkState, BST_CHECKED);
  EXPECT_EQ(StoredYUp(), 1);
}

TEST_F(OptionsTest, MissingTemplateGivesMinusOneAndLeavesFlagAndSettingAlone) {
  // A dialog that cannot be shown is no confirmation: the caller must not go on as if the box had
  // been left unchecked.
  AFX_MODULE_STATE* state = AfxGetStaticModuleState();
  const DialogTemplate* options =
      AfxFindDialogTemplate(state->m_hCurrentResourceHandle, IDD_OPTIONS);
  // Checked before the template is taken out, so leaving the test here cannot leave it
  // unregistered.
  ASSERT_NE(options, nullptr);
  AfxUnregisterDialogTemplates(state, options);
  StoreYUp(1);
  // With OK waiting, a dialog that did appear would return 1, so -1 can only come from the missing
  // template.
  presenter.answerDialog(IDOK);
  const int result = AskExportOptions(nullptr, &flag);
  // Put back before the results are checked, because the registration belongs to the module and
  // not to this test; the other tests need the template.
  AfxRegisterDialogTemplates(state, options, 1);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(StoredYUp(), 1);
  EXPECT_TRUE(presenter.dialogs.empty());
}

// The dialog is confirmed so that the call runs its full course before the state is compared.
TEST_F(OptionsTest, RestoresTheCallersModuleState) {
  AFX_MODULE_STATE* before = AfxGetModuleState();
  presenter.answerDialog(IDOK);
  AskExportOptions(nullptr, &flag);
  EXPECT_EQ(AfxGetModuleState(), before);
}

// The object is only constructed, never run, so the stored setting plays no part in this 0.
TEST_F(OptionsTest, DialogStartsUncheckedBeforeItIsShown) {
  CVantrilOptionsDlg dialog;
  EXPECT_EQ(dialog.m_bYUp, 0);
}

}  // namespace
