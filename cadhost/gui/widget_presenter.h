// The presenter of the window: every dialog, file dialog, message box and About box as real
// widgets, modal and centred on their owner. Runs on the window's thread only.
#pragma once

#include "platform/mfc/presenter.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace cadgui {

class WidgetPresenter final : public Presenter {
 public:
  // `mainWindow`: the host's main window, the owner of what the module shows (it may be null in
  // tests: the dialogs then have no parent).
  explicit WidgetPresenter(QWidget* mainWindow);

  // Whether Qt's own replace question is turned off for Save As (EXPERT at 2 or more).
  void setReplaceSilently(bool silently) { replaceSilently_ = silently; }

  std::optional<int> runDialog(DialogSession& dialog) override;
  std::optional<std::u16string> askFileName(const FileDialogRequest& request) override;
  std::optional<bool> confirmReplace(const std::u16string& path, HWND owner) override;
  int showMessageBox(const MessageBoxRequest& request) override;
  void showAbout(const AboutBoxRequest& request) override;

  // Called with each dialog once it is built and before it is shown modally; tests answer
  // through it. May be empty.
  void setDialogObserver(std::function<void(QWidget* dialog)> observer) {
    observer_ = std::move(observer);
  }

 private:
  // The widget that owns what is shown now: a modal dialog already up (a message box of a
  // dialog), else the main window.
  QWidget* owner() const;
  void observe(QWidget* dialog) const;

  QPointer<QWidget> mainWindow_;
  bool replaceSilently_ = false;
  QString confirmedPath_;  // the Save As dialog asked about replacing it already
  std::function<void(QWidget*)> observer_;
};

// The Qt name filters of a file dialog request: "Wavefront OBJ Files (*.obj)" as it is; a
// description without its pattern gets it ("Drawings" with "*.dxf;*.DXF" reads
// "Drawings (*.dxf *.DXF)").
QStringList nameFiltersOf(const FileDialogRequest& request);

}  // namespace cadgui
