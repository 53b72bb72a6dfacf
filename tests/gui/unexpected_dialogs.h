// A dialog no test answers holds its own event loop, and with it the test, until a person closes
// it: under ctest the run then waits for the time limit and says nothing of why. This watch fails
// the running test instead, naming the dialog (its class, title and text), and closes it, so the
// test goes on to its end.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace guitest {

class UnexpectedDialogWatch {
 public:
  // A test answers its dialogs at once (answerDialogs, answerNextModal); one still up after this
  // long was not expected.
  static constexpr int kGraceMs = 30000;

  UnexpectedDialogWatch() {
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
    timer_.start();
  }
  void setGraceMs(int ms) { graceMs_ = ms; }

  // "QMessageBox 'Replace?': x.obj already exists", for the failure.
  static QString describe(QWidget* dialog) {
    QString text = QString::fromLatin1(dialog->metaObject()->className());
    if (!dialog->windowTitle().isEmpty())
      text += QStringLiteral(" '%1'").arg(dialog->windowTitle());
    QStringList said;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      said << box->text();
    } else {
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty()) said << label->text();
    }
    if (!said.isEmpty()) text += QStringLiteral(": ") + said.join(QStringLiteral(" / "));
    return text;
  }

 private:
  void check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != shown_) {
      shown_ = modal;
      since_.start();
      return;
    }
    if (!modal || since_.elapsed() < graceMs_) return;
    ADD_FAILURE() << "a dialog the test did not expect was left open, and is closed: "
                  << describe(modal).toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->done(QDialog::Rejected);
    else
      modal->close();
    shown_ = nullptr;
  }

  QTimer timer_;
  QPointer<QWidget> shown_;
  QElapsedTimer since_;
  int graceMs_ = kGraceMs;
};

// The watch of this test program (made in its main).
inline UnexpectedDialogWatch*& dialogWatch() {
  static UnexpectedDialogWatch* watch = nullptr;
  return watch;
}

}  // namespace guitest
