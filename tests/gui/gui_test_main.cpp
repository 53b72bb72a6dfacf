// The window tests run in one QApplication on Qt's offscreen platform, so that they need no
// display.
#include "unexpected_dialogs.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The offscreen platform says on every dialog that it cannot resize windows to their hints.
void dropPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
  qt_message_output(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(dropPlatformChatter);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  guitest::UnexpectedDialogWatch watch;
  guitest::dialogWatch() = &watch;
  return RUN_ALL_TESTS();
}
