// The presenter of the window: every dialog, file dialog, message box and About box as real
// widgets, modal and centred on their owner. Runs on the window's thread only.
#pragma once

#include "cadhost/gui/help_window.h"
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
  // The desktop's opener; where it finds no program for a help file (.chm), the window's own
  // help window shows it (showHelpWindow), and the opener's reason stays for the command line.
  int openDocument(const std::u16string& path, HWND owner) override;
  // Shows the help file at `path` in the window's help window (one at a time, raised when it
  // shows that file already); false when it is no .chm or chmlib cannot read it.
  bool showHelpWindow(const std::u16string& path);
  HelpWindow* helpWindow() const { return helpWindow_; }

  // Called with each dialog once it is built and before it is shown modally; tests answer
  // through it. May be empty.
  void setDialogObserver(std::function<void(QWidget* dialog)> observer) {
    observer_ = std::move(observer);
  }
  // Where file dialogs start (unset: the current folder), and who hears the file chosen.
  void setStartFolder(std::function<QString()> folder) { startFolder_ = std::move(folder); }
  void setFileChosen(std::function<void(const QString& path)> chosen) {
    fileChosen_ = std::move(chosen);
  }

 private:
  // The widget that owns what is shown now: a modal dialog already up (a message box of a
  // dialog), else the main window.
  QWidget* owner() const;
  void observe(QWidget* dialog) const;

  QPointer<QWidget> mainWindow_;
  QPointer<HelpWindow> helpWindow_;
  std::u16string helpPath_;
  bool replaceSilently_ = false;
  QString confirmedPath_;  // the Save As dialog asked about replacing it already
  std::function<void(QWidget*)> observer_;
  std::function<QString()> startFolder_;
  std::function<void(const QString& path)> fileChosen_;
};

// The Qt name filters of a file dialog request: "Wavefront OBJ Files (*.obj)" as it is; a
// description without its pattern gets it ("Drawings" with "*.dxf;*.DXF" reads
// "Drawings (*.dxf *.DXF)").
QStringList nameFiltersOf(const FileDialogRequest& request);

}  // namespace cadgui
