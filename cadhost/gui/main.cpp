// cadhost-gui: the CAD host in a window. Parses the options, makes the main window and runs the
// shell's session in it.
#include "cadhost/gui/gui_options.h"
#include "cadhost/gui/main_window.h"
#include "cadhost/gui/view_pane.h"
#include "cadhost/shell/options.h"
#include "cadhost/shell/user_files.h"
#include "cadhost/view/gl_driver.h"
#include "cadhost/view/renderer_threads.h"
#include "platform/threads/worker_threads.h"

#include <QApplication>
#include <QIcon>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Qt says at every start where XDG_RUNTIME_DIR is unset (a session without a login manager's, a
// container) that it uses a folder of its own instead; that is what it should do, and nothing a
// person need be told. Everything else Qt says goes through.
void dropRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
    return;
  qt_message_output(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cadshell;
  // Help and version need no display, so they are answered before Qt looks for one.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::cout << cadgui::guiUsageText();
      return 0;
    }
    if (arg == "--version") {
      std::cout << cadgui::guiVersionText();
      return 0;
    }
  }

  // The view's renderer needs OpenGL 3.3 core; one context shared by all, so that a view whose
  // dock floats keeps its buffers.
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qInstallMessageHandler(dropRuntimeFolderNote);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("cadhost-gui"));
  QApplication::setOrganizationName(QStringLiteral("cadhost"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/cadhost-gui.png")));
  // The desktop's icons for the toolbar where the platform names no theme (a bare X session):
  // GNOME's, when installed; the window draws its own where neither has one.
  QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  // Qt's own dialogs everywhere: the same on every desktop, and tests can drive them.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

  // Qt took its own options out of argv.
  const cadgui::ParsedGuiOptions parsed =
      cadgui::parseGuiOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "cadhost-gui: error: " << parsed.error << "\nTry 'cadhost-gui --help'.\n";
    return 2;
  }
  ShellOptions options = parsed.options.shell;
  const std::optional<std::string>& logFile = parsed.options.logFile;
  // The installed start-up script loads the installed module: not with --load, which loads it.
  options.startupScript = options.modules.empty() ? startupScriptForProgram() : startupScriptPath();
  options.knownCommandsFile = knownCommandsFilePath();
  int jobs = 0;
  std::string jobsError;
  if (!resolveJobs(options, std::getenv(kJobsVariable), jobs, jobsError)) {
    std::cerr << "cadhost-gui: error: " << jobsError << "\n";
    return 2;
  }
  SetWorkerThreadCount(jobs);
  // The view and PNGOUT draw with Mesa's software renderer where there is no GPU: as many threads
  // as the rest, within the memory limit.
  cadview::limitRendererThreads(jobs);

  cadgui::MainWindow window(options, historyFilePath());
  std::string logError;
  if (logFile && !window.commandWindow()->keepLog(*logFile, logError)) {
    std::cerr << "cadhost-gui: error: " << logError << "\n";
    return 1;
  }
  // Without OpenGL (no display's GL, Qt's offscreen platform) a GL widget takes the whole window
  // down at its first paint; the window then runs without its 3D view, and says so.
  QOpenGLContext probe;
  if (probe.create()) {
    cadview::keepGlDriverLoaded();
    cadgui::attachModelView(window);
  } else {
    std::cerr << "cadhost-gui: note: no OpenGL on this display: the window runs without its 3D "
                 "view\n";
  }
  window.onSessionEnded = [](int status) { QCoreApplication::exit(status); };
  window.show();
  window.start();
  return app.exec();
}
