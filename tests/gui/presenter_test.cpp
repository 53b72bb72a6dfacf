// The window's presenter: dialogs from templates, Save As, message boxes and About, each request
// answered through the real widgets as a person would.
#include "platform/mfc/presenter.h"

#include "cadhost/gui/dialog_units.h"
#include "cadhost/gui/template_dialog.h"
#include "cadhost/gui/widget_presenter.h"
#include "export/ask_export_options.h"
#include "gui_test_support.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/win_types.h"
#include "testsupport/temp_dir.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace {

using cadgui::DialogBaseUnits;
using cadgui::WidgetPresenter;

// A template like the module's options dialog, with a three-state box and a disabled control.
const DialogControlTemplate kControls[] = {
    {1023, u"Button", u"Y axis points upwards", 0x50010003, 7, 7, 84, 10, 0, 0},
    {1024, u"Button", u"Maybe", 0x50010006, 7, 18, 60, 10, 0, 0},
    {1025, u"Button", u"Never", 0x58010003, 90, 18, 60, 10, 0, 0},
    {IDOK, u"Button", u"&OK", 0x50010001, 25, 33, 50, 14, 0, 0},
    {IDCANCEL, u"Button", u"&Cancel", 0x50010000, 83, 33, 50, 14, 0, 0},
    {-1, u"Static", u"", 0x50000010, 7, 29, 146, 1, 0, 0},
};
// Sizes are in dialog units, so 160 by 54 becomes pixels only through the font named here. The
// closing 6 is the number of rows in kControls and has to change with them.
const DialogTemplate kTemplate = {
    200, 0, 0, 0x80C800C0, 0, 0, 160, 54, u"Test Options", u"MS Sans Serif", 8, kControls, 6};

struct UnitsCase {
  const char* name;
  DialogBaseUnits units;
  int x, y, cx, cy;
  QRect pixels;
};

// Across, pixels are units times x / 4, and down, units times y / 8, rounded to the nearest with
// halves away from zero: 50 x 7 / 4 = 87.5 gives 88 and 14 x 14 / 8 = 24.5 gives 25. At 6 x 13 the
// position 7, 7 gives 10.5 and 11.375, both 11, and -1, -1 gives -1.5 and -1.625, both -2.
const UnitsCase kUnitsCases[] = {
    // 7 x 14 is what the notes measured for Sans Serif 9 pt under Xvfb: 50 x 14 DLU is 88 x 25.
    {"a button at 7 x 14", {7, 14}, 0, 0, 50, 14, {0, 0, 88, 25}},
    {"halves round up", {6, 13}, 1, 1, 2, 4, {2, 2, 3, 7}},
    {"the options dialog at 6 x 13", {6, 13}, 7, 7, 84, 10, {11, 11, 126, 16}},
    {"nothing stays nothing", {8, 16}, 0, 0, 0, 0, {0, 0, 0, 0}},
    {"negative positions round away from zero", {6, 13}, -1, -1, 1, 1, {-2, -2, 2, 2}},
};

TEST(DialogUnits, ConvertAsTheTemplateFontMeasures) {
  for (const UnitsCase& c : kUnitsCases) {
    EXPECT_EQ(cadgui::dialogUnitsToPixels(c.units, c.x, c.y, c.cx, c.cy), c.pixels) << c.name;
  }
}

TEST(DialogUnits, TheBaseUnitsGrowWithTheFont) {
  const DialogBaseUnits small =
      cadgui::measureDialogBaseUnits(cadgui::dialogFont(u"MS Sans Serif", 8));
  const DialogBaseUnits large =
      cadgui::measureDialogBaseUnits(cadgui::dialogFont(u"MS Sans Serif", 16));
  EXPECT_GT(small.x, 0);
  EXPECT_GT(small.y, small.x);
  EXPECT_GT(large.x, small.x);
  EXPECT_GT(large.y, small.y);
}

TEST(TemplateDialog, PlacesEachControlAtTheTemplatePositionInItsFont) {
  DialogSession session(kTemplate, nullptr);
  cadgui::TemplateDialog dialog(session, nullptr);
  // Measured from the dialog's own font, so the expected rectangles hold for whichever font Qt
  // picks for MS Sans Serif on this machine.
  const DialogBaseUnits units = cadgui::measureDialogBaseUnits(dialog.font());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Test Options"));
  EXPECT_EQ(dialog.size(), cadgui::dialogUnitsToPixels(units, 0, 0, 160, 54).size());
  for (const DialogControlTemplate& control : kControls) {
    // The line has the id -1, which does not serve to look a control up; it is found below by its
    // object name, control-1.
    if (control.id == -1) continue;
    QWidget* widget = dialog.controlWidget(control.id);
    ASSERT_NE(widget, nullptr) << control.id;
    EXPECT_EQ(widget->geometry(),
              cadgui::dialogUnitsToPixels(units, control.x, control.y, control.cx, control.cy))
        << control.id;
  }
  auto* line = dialog.findChild<QFrame*>(QStringLiteral("control-1"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->frameShape(), QFrame::HLine);
  EXPECT_EQ(static_cast<QPushButton*>(dialog.controlWidget(IDOK))->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(static_cast<QPushButton*>(dialog.controlWidget(IDOK))->isDefault());
  EXPECT_FALSE(static_cast<QPushButton*>(dialog.controlWidget(IDCANCEL))->isDefault());
  EXPECT_FALSE(dialog.controlWidget(1025)->isEnabled());
  EXPECT_TRUE(static_cast<QCheckBox*>(dialog.controlWidget(1024))->isTristate());
}

// One visit to the dialog: the states put into the session, what the person does once it is up,
// then the button returned and the states read back from the session.
struct CheckCase {
  const char* name;
  UINT yUpIn, maybeIn;
  std::function<void(QWidget* dialog)> person;
  int button;
  UINT yUpOut, maybeOut;
};

// Controls carry the object name control plus their id, so 1023 is control1023. A wrong id, or a
// control of another class, gives null.
QCheckBox* box(QWidget* dialog, int id) {
  return dialog->findChild<QCheckBox*>(QStringLiteral("control%1").arg(id));
}
QPushButton* button(QWidget* dialog, int id) {
  return dialog->findChild<QPushButton*>(QStringLiteral("control%1").arg(id));
}

TEST(WidgetPresenter, CheckStatesGoInAndOutOfTheDialog) {
  const CheckCase cases[] = {
      {"ticked, then OK", BST_UNCHECKED, BST_UNCHECKED,
       [](QWidget* d) {
         QTest::mouseClick(box(d, 1023), Qt::LeftButton);
         QTest::mouseClick(button(d, IDOK), Qt::LeftButton);
       },
       IDOK, BST_CHECKED, BST_UNCHECKED},
      {"shown as stored, untouched, Enter takes the default button", BST_CHECKED, BST_INDETERMINATE,
       [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }, IDOK, BST_CHECKED,
       BST_INDETERMINATE},
      {"space on the focused first box, then Cancel", BST_CHECKED, BST_UNCHECKED,
       [](QWidget* d) {
         // The first box has the focus without a click, so Space unticks it. Cancel comes back as
         // IDCANCEL, yet the session holds the new unchecked state: a caller that wants the old
         // value after Cancel has to go by the button.
         EXPECT_EQ(d->focusWidget(), box(d, 1023));
         QTest::keyClick(d->focusWidget(), Qt::Key_Space);
         QTest::mouseClick(button(d, IDCANCEL), Qt::LeftButton);
       },
       IDCANCEL, BST_UNCHECKED, BST_UNCHECKED},
      {"Esc cancels", BST_UNCHECKED, BST_UNCHECKED,
       [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, IDCANCEL, BST_UNCHECKED,
       BST_UNCHECKED},
      {"a three-state box steps to its third state", BST_UNCHECKED, BST_CHECKED,
       [](QWidget* d) {
         // One click takes the box from checked to indeterminate. A plain tristate QCheckBox goes
         // from checked to unchecked, so this case fails if the dialog leaves the order of the
         // states to Qt.
         QTest::mouseClick(box(d, 1024), Qt::LeftButton);
         QTest::mouseClick(button(d, IDOK), Qt::LeftButton);
       },
       IDOK, BST_UNCHECKED, BST_INDETERMINATE},
  };
  for (const CheckCase& c : cases) {
    QWidget owner;
    WidgetPresenter presenter(&owner);
    DialogSession session(kTemplate, nullptr);
    session.setCheckState(1023, c.yUpIn);
    session.setCheckState(1024, c.maybeIn);
    // Set by the handler and only compared with null afterwards, when the dialog itself may be
    // gone: it proves that a dialog came up.
    QWidget* shown = nullptr;
    // The handler is set before runDialog, because runDialog returns only once the dialog has been
    // answered.
    guitest::answerDialogs(presenter, [&](QWidget* dialog) {
      shown = dialog;
      EXPECT_EQ(box(dialog, 1023)->checkState() == Qt::Checked, c.yUpIn == BST_CHECKED) << c.name;
      c.person(dialog);
    });
    EXPECT_EQ(presenter.runDialog(session), c.button) << c.name;
    EXPECT_EQ(session.checkState(1023), c.yUpOut) << c.name;
    EXPECT_EQ(session.checkState(1024), c.maybeOut) << c.name;
    ASSERT_NE(shown, nullptr) << c.name;
  }
}

// The module's own options dialog, through its data exchange and settings.
class ModuleDialog : public testing::Test {
 protected:
  // setenv copies the string, so the temporary path may end with this line. The settings land in
  // the fixture's own directory, so the test starts with nothing stored there.
  void SetUp() override { setenv("VANTRIL_REGISTRY", (dir_ / "registry.ini").c_str(), 1); }
  void TearDown() override { unsetenv("VANTRIL_REGISTRY"); }
  testsupport::TempDir dir_{"gui_module_dialog"};
};

TEST_F(ModuleDialog, TheOptionsDialogShowsAndStoresYUpThroughTheWidgets) {
  QWidget owner;
  WidgetPresenter presenter(&owner);
  // AskExportOptions gets no presenter as an argument and reaches this one because it is
  // installed; it stays so for both dialogs, until the end of the test.
  ScopedPresenter installed(&presenter);
  guitest::answerDialogs(presenter, [&owner](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vantril Options"));
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_TRUE(dialog->isModal());
    QCheckBox* yUp = dialog->findChild<QCheckBox*>();
    ASSERT_NE(yUp, nullptr);
    EXPECT_EQ(yUp->text(), QStringLiteral("Y axis points upwards"));
    EXPECT_FALSE(yUp->isChecked());
    QTest::mouseClick(yUp, Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  // Starts at -1, neither state of the box, so the 1 below must have been written by the call; the
  // 7 further down shows in the same way that the cancelled run wrote nothing.
  int yUp = -1;
  EXPECT_EQ(AskExportOptions(nullptr, &yUp), 1);
  EXPECT_EQ(yUp, 1);

  // Shown again: the stored setting is ticked; Cancel leaves the value alone.
  guitest::answerDialogs(presenter, [](QWidget* dialog) {
    QCheckBox* box = dialog->findChild<QCheckBox*>();
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  int untouched = 7;
  EXPECT_EQ(AskExportOptions(nullptr, &untouched), 0);
  EXPECT_EQ(untouched, 7);
}

// Save As as the module asks for it.
class SaveAs : public testing::Test {
 protected:
  // Installs the presenter for the length of the call, since CFileDialog is not handed one. The
  // name is copied into a string of its own because the dialog ends with this method; any answer
  // but IDOK, Cancel included, becomes nullopt.
  std::optional<std::u16string> askAsTheModuleDoes(WidgetPresenter& presenter) {
    ScopedPresenter installed(&presenter);
    CFileDialog dialog(FALSE, u"obj", u"Export.obj", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                       u"Wavefront OBJ Files (*.obj)|*.obj||", nullptr);
    if (dialog.DoModal() != IDOK) return std::nullopt;
    return std::u16string(dialog.GetPathName().View());
  }
  // fileNameEdit is the name field in Qt's own file dialog and would not be found in a native one.
  // setText replaces the suggested Export.obj as a whole.
  static void typeName(QWidget* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
  }
  testsupport::TempDir dir_{"gui_save_as"};
};

TEST_F(SaveAs, IsQtsOwnDialogWithTheModulesFilterNameAndExtension) {
  QWidget owner;
  WidgetPresenter presenter(&owner);
  // Typed without an extension, so the .obj in the expected path must come from the default
  // suffix: part becomes part.obj.
  const QString typed = QString::fromStdString(dir_ / "part");
  guitest::answerDialogs(presenter, [&](QWidget* shown) {
    auto* dialog = qobject_cast<QFileDialog*>(shown);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save As"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Wavefront OBJ Files (*.obj)")});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("obj"));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Export.obj"));
    typeName(dialog, typed);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(askAsTheModuleDoes(presenter), (typed + QStringLiteral(".obj")).toStdU16String());
}

TEST_F(SaveAs, AnExistingFileIsReplacedOnlyWhenThePersonSaysYesOnce) {
  const std::string existing = dir_ / "old.obj";
  // The file must exist before the dialog is accepted, or no question is asked. Both rounds find
  // it, as the test only picks a name and writes nothing more.
  std::ofstream(existing) << "v 0 0 0\n";
  for (const bool replace : {true, false}) {
    QWidget owner;
    WidgetPresenter presenter(&owner);
    int questions = 0;
    guitest::answerDialogs(presenter, [&](QWidget* shown) {
      auto* dialog = qobject_cast<QFileDialog*>(shown);
      ASSERT_NE(dialog, nullptr);
      typeName(dialog, QString::fromStdString(existing));
      // Qt's dialog asks whether to replace it; No keeps the dialog open, so the person cancels.
      guitest::answerNextModal([&, dialog](QWidget* modal) {
        auto* question = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(question, nullptr);
        ++questions;
        EXPECT_TRUE(question->text().contains(QStringLiteral("already exists")));
        question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        // Queued, so that the question can close first and reject then meets the file dialog that
        // No left open; without it that dialog would go on waiting. With dialog as the context,
        // the call is dropped if the dialog is gone.
        if (!replace) QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
      });
      // accept is protected in QFileDialog, so it is called by name. The direct call does not
      // return until the question has been answered, which is why that answer is set up first.
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    const auto chosen = askAsTheModuleDoes(presenter);
    EXPECT_EQ(questions, 1) << replace;
    if (replace) {
      EXPECT_EQ(chosen, QString::fromStdString(existing).toStdU16String());
    } else {
      EXPECT_EQ(chosen, std::nullopt);
    }
  }
}

TEST_F(SaveAs, CancelGivesNoName) {
  QWidget owner;
  WidgetPresenter presenter(&owner);
  guitest::answerDialogs(presenter,
                         [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_EQ(askAsTheModuleDoes(presenter), std::nullopt);
}

// style holds MB_ flags and result is the ID the caller gets back. But for the plain OK box,
// pressed differs from defaultButton, so the result shows that the click was taken and not just
// the default.
struct MessageCase {
  const char* name;
  UINT style;
  QMessageBox::Icon icon;
  QList<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton defaultButton;
  QMessageBox::StandardButton pressed;
  int result;
};

// MB_DEFBUTTON2 and MB_DEFBUTTON3 count the buttons in the order the style names them: with Yes,
// No, Cancel the third is Cancel. Without such a flag the first is the default.
TEST(WidgetPresenter, MessageBoxesHonourIconButtonsAndDefault) {
  const MessageCase cases[] = {
      {"OK with information",
       MB_OK | MB_ICONINFORMATION,
       QMessageBox::Information,
       {QMessageBox::Ok},
       QMessageBox::Ok,
       QMessageBox::Ok,
       IDOK},
      {"Yes/No question, No the default",
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::No,
       QMessageBox::Yes,
       IDYES},
      {"OK/Cancel error",
       MB_OKCANCEL | MB_ICONERROR,
       QMessageBox::Critical,
       {QMessageBox::Ok, QMessageBox::Cancel},
       QMessageBox::Ok,
       QMessageBox::Cancel,
       IDCANCEL},
      {"Yes/No/Cancel warning, Cancel the default",
       MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
       QMessageBox::Warning,
       {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
       QMessageBox::Cancel,
       QMessageBox::No,
       IDNO},
      {"Abort/Retry/Ignore without icon",
       MB_ABORTRETRYIGNORE,
       QMessageBox::NoIcon,
       {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
       QMessageBox::Abort,
       QMessageBox::Ignore,
       IDIGNORE},
      {"Retry/Cancel, Cancel the default",
       MB_RETRYCANCEL | MB_DEFBUTTON2,
       QMessageBox::NoIcon,
       {QMessageBox::Retry, QMessageBox::Cancel},
       QMessageBox::Cancel,
       QMessageBox::Retry,
       IDRETRY},
  };
  for (const MessageCase& c : cases) {
    QWidget owner;
    WidgetPresenter presenter(&owner);
    guitest::answerDialogs(presenter, [&](QWidget* shown) {
      auto* box = qobject_cast<QMessageBox*>(shown);
      ASSERT_NE(box, nullptr) << c.name;
      EXPECT_EQ(box->parentWidget(), &owner) << c.name;
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Vantril for Bricscad 10")) << c.name;
      EXPECT_EQ(box->text(), QStringLiteral("No meshes selected")) << c.name;
      EXPECT_EQ(box->icon(), c.icon) << c.name;
      QList<QMessageBox::StandardButton> buttons;
      for (QAbstractButton* b : box->buttons()) buttons << box->standardButton(b);
      // Sorted on both sides because the order in which Qt lists the buttons is not what is
      // checked; the expected list is copied first, as the case is const.
      std::sort(buttons.begin(), buttons.end());
      QList<QMessageBox::StandardButton> expected = c.buttons;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(buttons, expected) << c.name;
      EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton)) << c.name;
      box->button(c.pressed)->click();
    });
    EXPECT_EQ(
        presenter.showMessageBox({u"No meshes selected", u"Vantril for Bricscad 10", c.style}),
        c.result)
        << c.name;
  }
}

TEST(WidgetPresenter, EnterTakesTheDefaultButtonAndAMessageBoxWithoutCaptionSaysError) {
  QWidget owner;
  WidgetPresenter presenter(&owner);
  guitest::answerDialogs(presenter, [](QWidget* shown) {
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Error"));
    QTest::keyClick(shown, Qt::Key_Return);
  });
  EXPECT_EQ(presenter.showMessageBox({u"Replace?", u"", MB_YESNO | MB_DEFBUTTON2}), IDNO);
}

TEST(WidgetPresenter, TheAboutBoxIsTitledWithTheProductAndShowsVersionAndDescription) {
  QWidget owner;
  WidgetPresenter presenter(&owner);
  // The checks sit in the handler, so without this flag the test would pass even if no box came
  // up.
  bool shown = false;
  guitest::answerDialogs(presenter, [&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    shown = true;
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Vantril for Bricscad 10 version 1.0"));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Version 1.0.0")));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("Exports 3D faces")));
    box->button(QMessageBox::Ok)->click();
  });
  presenter.showAbout({u"Vantril for Bricscad 10 version 1.0", u"Version 1.0.0",
                       u"Exports 3D faces, 2D solids, polyface meshes and polygon meshes.",
                       nullptr});
  EXPECT_TRUE(shown);
}

TEST(WidgetPresenter, NameFiltersKeepADescribedPatternAndAddAMissingOne) {
  FileDialogRequest request;
  // The first description already names its pattern and stays as it is. Drawings does not, so its
  // pattern is added in brackets, with the semicolon turned into a space between the two.
  request.filters = {{u"Wavefront OBJ Files (*.obj)", u"*.obj"}, {u"Drawings", u"*.dxf;*.DXF"}};
  EXPECT_EQ(cadgui::nameFiltersOf(request),
            (QStringList{QStringLiteral("Wavefront OBJ Files (*.obj)"),
                         QStringLiteral("Drawings (*.dxf *.DXF)")}));
}

}  // namespace
