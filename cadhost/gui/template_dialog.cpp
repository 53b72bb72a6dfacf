// A modal dialog built from a module's dialog template.
#include "cadhost/gui/template_dialog.h"

#include "cadhost/gui/dialog_units.h"
#include "platform/mfc/dialog_template.h"
#include "platform/mfc/win_types.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace cadgui {
namespace {

// Builds a modal dialog of fixed size from a template: the constructor makes one Qt widget for
// each control record, places it in pixels by units measured from the dialog's own font, and keeps
// the pair in controls_. Lookup by id and the copying back of check states both walk that list.
// The session's check states are read during construction and written only by storeCheckStates, so
// a caller runs the dialog, stores the states if it wants them kept, and reads chosenButton. A
// push button ends the dialog with its control id as the result code.
constexpr DWORD kStaticTypeMask = 0x1F;
constexpr DWORD kStaticEtchedVertical = 0x11;
constexpr DWORD kStaticCenter = 0x01;
constexpr DWORD kStaticRight = 0x02;

QString textOf(const char16_t* text) {
  return text != nullptr ? QString::fromUtf16(text) : QString();
}

// The class name is compared without regard to case, and a control with a null class name matches
// no name, so it falls through to the plain label in the constructor.
bool isClass(const DialogControlTemplate& control, const char* name) {
  return control.className != nullptr &&
         QString::fromUtf16(control.className).compare(QLatin1String(name), Qt::CaseInsensitive) ==
             0;
}

Qt::CheckState toQt(UINT state) {
  switch (state) {
    case BST_CHECKED:
      return Qt::Checked;
    case BST_INDETERMINATE:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

UINT fromQt(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked:
      return BST_CHECKED;
    case Qt::PartiallyChecked:
      return BST_INDETERMINATE;
    default:
      return BST_UNCHECKED;
  }
}

// A three-state box steps as the platform's does: unchecked, checked, indeterminate.
class TemplateCheckBox final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {
    // Two-state boxes keep Qt's own step. The override is for three-state ones, which Qt would
    // take from unchecked to partially checked first.
    if (!isTristate()) {
      QCheckBox::nextCheckState();
      return;
    }
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked
                  : checkState() == Qt::Checked ? Qt::PartiallyChecked
                                                : Qt::Unchecked);
  }
};

QWidget* makeStatic(const DialogControlTemplate& control, QWidget* parent) {
  // The low five bits hold one number, not separate flags, so the type is compared whole: 0x11 is
  // the etched vertical line although its lowest bit alone would read as kStaticCenter.
  const DWORD type = control.style & kStaticTypeMask;
  if (type == SS_ETCHEDHORZ || type == kStaticEtchedVertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(type == SS_ETCHEDHORZ ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
  }
  // A label shows its access key only for a buddy it does not have here.
  auto* label = new QLabel(QString::fromStdU16String(AfxStripAccessKey(control.text)), parent);
  label->setAlignment(type == kStaticCenter  ? Qt::AlignHCenter | Qt::AlignTop
                      : type == kStaticRight ? Qt::AlignRight | Qt::AlignTop
                                             : Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TemplateDialog::TemplateDialog(DialogSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  const DialogTemplate& dialog = session.dialogTemplate();
  setWindowTitle(textOf(dialog.caption));
  setModal(true);
  // The font has to be set before the units are measured from font(); every position and size
  // below depends on them.
  setFont(dialogFont(dialog.fontName, dialog.fontSize));
  const DialogBaseUnits units = measureDialogBaseUnits(font());
  const QRect client = dialogUnitsToPixels(units, 0, 0, dialog.cx, dialog.cy);
  setFixedSize(client.size());

  const DialogControlTemplate* defaultButton = FindDefaultButton(dialog);
  for (std::size_t i = 0; i < dialog.controlCount; ++i) {
    const DialogControlTemplate& control = dialog.controls[i];
    QWidget* widget = nullptr;
    if (IsPushButton(control)) {
      auto* button = new QPushButton(textOf(control.text), this);
      // Only the template's default button takes Enter, wherever the focus is.
      button->setAutoDefault(false);
      // The default button is recognised by its address, not its id, so a repeated id cannot make
      // two buttons the default.
      button->setDefault(&control == defaultButton);
      const int id = control.id;
      connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
      widget = button;
    } else if (IsCheckBox(control)) {
      auto* box = new TemplateCheckBox(textOf(control.text), this);
      const DWORD type = control.style & BS_TYPEMASK;
      box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      box->setCheckState(toQt(session.checkState(control.id)));
      widget = box;
    } else if (isClass(control, "Button") && (control.style & BS_TYPEMASK) == BS_GROUPBOX) {
      // Group boxes share the class "Button" with radio buttons, so this test has to come before
      // the one that takes the remaining buttons as radio buttons.
      widget = new QGroupBox(textOf(control.text), this);
    } else if (isClass(control, "Button")) {
      widget = new QRadioButton(textOf(control.text), this);
    } else if (isClass(control, "Static")) {
      widget = makeStatic(control, this);
    } else if (isClass(control, "Edit")) {
      widget = new QLineEdit(textOf(control.text), this);
    } else {
      // A control of any other class still gets a widget, so its text shows and controlWidget can
      // find it.
      widget = new QLabel(textOf(control.text), this);
    }
    widget->setObjectName(QStringLiteral("control%1").arg(control.id));
    widget->setGeometry(dialogUnitsToPixels(units, control.x, control.y, control.cx, control.cy));
    widget->setEnabled((control.style & WS_DISABLED) == 0);
    widget->setVisible((control.style & WS_VISIBLE) != 0);
    // Without WS_TABSTOP the widget takes focus neither by Tab nor by a click, and the search for
    // the first focus below passes over it.
    if ((control.style & WS_TABSTOP) == 0) widget->setFocusPolicy(Qt::NoFocus);
    controls_.push_back({&control, widget});
  }
  // The first control that takes the focus has it when the dialog opens, as on the platform.
  for (const Control& entry : controls_) {
    // The dialog is not on screen yet, so isVisible() would be false for every control;
    // isVisibleTo(this) tells whether it will show once the dialog does.
    if (entry.widget->isVisibleTo(this) && entry.widget->isEnabled() &&
        entry.widget->focusPolicy() != Qt::NoFocus) {
      entry.widget->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

QWidget* TemplateDialog::controlWidget(int controlId) const {
  for (const Control& entry : controls_)
    if (entry.control->id == controlId) return entry.widget;
  return nullptr;
}

// Asked before the dialog has ended, this gives IDCANCEL too, since result() starts at 0.
int TemplateDialog::chosenButton() const {
  // QDialog gives 0 (Rejected) for Esc and the close button; no push button has id 0.
  return result() == QDialog::Rejected ? IDCANCEL : result();
}

void TemplateDialog::storeCheckStates() const {
  for (const Control& entry : controls_) {
    if (!IsCheckBox(*entry.control)) continue;
    // The cast relies on the constructor having made a check box for each control that IsCheckBox
    // accepts; the two places must change together.
    session_.setCheckState(entry.control->id,
                           fromQt(static_cast<QCheckBox*>(entry.widget)->checkState()));
  }
}

}  // namespace cadgui
