// A modal dialog built from a module's dialog template: each control at the template's position,
// converted from dialog units with the dialog's font, the check boxes' states taken from the
// shown dialog and given back to it.
#pragma once

#include "platform/mfc/presenter.h"

#include <QDialog>
#include <vector>

class QAbstractButton;

namespace cadgui {

class TemplateDialog final : public QDialog {
 public:
  // `session` must outlive the dialog; the check boxes start in its states.
  TemplateDialog(DialogSession& session, QWidget* parent);

  // The widget made for the control with that id (the first, for a repeated id), or null.
  // Widgets are also named "control<id>" for tests.
  QWidget* controlWidget(int controlId) const;
  // The push button that ended the dialog: its id, or IDCANCEL when the person pressed Esc or
  // closed the window.
  int chosenButton() const;
  // Writes the check boxes' states into the session, as the dialog's data exchange reads them.
  void storeCheckStates() const;

 private:
  struct Control {
    const DialogControlTemplate* control;
    QWidget* widget;
  };
  DialogSession& session_;
  std::vector<Control> controls_;
};

}  // namespace cadgui
