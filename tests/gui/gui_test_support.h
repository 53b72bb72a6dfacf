// Answering modal dialogs in tests: what a person does once the dialog is up, run from the
// dialog's own event loop.
#pragma once

#include "cadhost/gui/widget_presenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace guitest {

// A test's own registry, settings and state, in its folder: VANTRIL_REGISTRY, XDG_CONFIG_HOME and
// XDG_STATE_HOME point there (Qt reads the configuration folder once a process, so its settings
// path is set too) until forgetTestFolders.
inline void useTestFolders(const std::filesystem::path& dir) {
  setenv("VANTRIL_REGISTRY", (dir / "registry.ini").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString(dir / "config"));
}
inline void forgetTestFolders() {
  for (const char* name : {"VANTRIL_REGISTRY", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) unsetenv(name);
}

// Each dialog the presenter shows is handed to `answer` once its modal loop runs.
inline void answerDialogs(cadgui::WidgetPresenter& presenter,
                          std::function<void(QWidget* dialog)> answer) {
  presenter.setDialogObserver([answer](QWidget* dialog) {
    QTimer::singleShot(0, dialog, [answer, dialog] { answer(dialog); });
  });
}

// The modal widget that is up once the event loop runs again (a question a dialog asks), handed
// to `answer`.
inline void answerNextModal(std::function<void(QWidget* modal)> answer) {
  QTimer::singleShot(0, qApp, [answer] {
    if (QWidget* modal = QApplication::activeModalWidget()) answer(modal);
  });
}

// Runs the event loop until `done` holds; false if it still does not after a minute, which only
// a broken session takes (the wait ends as soon as it holds).
inline bool processUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Waits, without running the event loop, until `done` holds (what another thread does); false
// after a minute.
inline bool waitWithoutEvents(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QThread::msleep(1);
  }
  return true;
}

}  // namespace guitest
