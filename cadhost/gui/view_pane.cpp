// The view's part of the window: the widget, its menu, and what it does at each prompt.
#include "cadhost/gui/view_pane.h"

#include "cadhost/gui/main_window.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/drawing_report.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "cadhost/viewwidget/model_view.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace cadgui {
namespace {

struct PaneState {
  cadview::ModelView* view = nullptr;
  cadshell::Shell* shell = nullptr;  // valid while a prompt waits
  const cadrt::Database* drawing = nullptr;
  bool waiting = false;
  bool selecting = false;
  uint64_t seenChanges = 0;
  int historySeen = 0;  // characters of the command history looked at for exports
  QPushButton* showExport = nullptr;
};

// After a command wrote an OBJ file ("wrote '/home/me/house.obj' (629 bytes)"), the window offers
// to open it for looking at.
void offerExportedFile(PaneState& s, MainWindow& window) {
  const QString history = window.commandWindow()->history()->toPlainText();
  const QString added = history.mid(std::min<int>(s.historySeen, int(history.size())));
  s.historySeen = int(history.size());
  static const QRegularExpression wrote(QStringLiteral("wrote '(.+\\.[oO][bB][jJ])' \\("));
  QString path;
  for (auto it = wrote.globalMatch(added); it.hasNext();) path = it.next().captured(1);
  if (path.isEmpty()) return;
  if (!s.showExport) {
    s.showExport = new QPushButton(&window);
    s.showExport->setObjectName(QStringLiteral("showExportButton"));
    window.statusBar()->addPermanentWidget(s.showExport);
  }
  s.showExport->setText(QStringLiteral("Show ") + path.section(QLatin1Char('/'), -1));
  s.showExport->setToolTip(QStringLiteral("Open ") + path + QStringLiteral(" to look at it"));
  QObject::disconnect(s.showExport, nullptr, nullptr, nullptr);
  QObject::connect(s.showExport, &QPushButton::clicked, &window,
                   [&window, path, button = s.showExport] {
                     if (window.runCommand(QStringLiteral("OPEN \"") + path + QStringLiteral("\"")))
                       button->hide();
                   });
  s.showExport->show();
}

QString handleText(uint64_t handle) { return QString::number(handle, 16).toUpper(); }

void shareViewWithCommands(PaneState& s) {
  if (!s.waiting || !s.shell) return;
  cadshell::ShellView& shared = s.shell->view();
  static_cast<cadview::SavedView&>(shared.session) = s.view->session();
  s.seenChanges = shared.changes;
}

}  // namespace

void attachModelView(MainWindow& window) {
  auto state = std::make_shared<PaneState>();
  auto* view = new cadview::ModelView(&window);
  state->view = view;
  window.setCentralView(view);

  QMenu* menu = window.viewMenu();
  menu->addSeparator();
  for (const cadview::StandardView standard :
       {cadview::StandardView::Top, cadview::StandardView::Bottom, cadview::StandardView::Front,
        cadview::StandardView::Back, cadview::StandardView::Left, cadview::StandardView::Right,
        cadview::StandardView::SwIso, cadview::StandardView::SeIso, cadview::StandardView::NeIso,
        cadview::StandardView::NwIso}) {
    QAction* action = menu->addAction(QString::fromUtf8(cadview::standardViewTitle(standard)));
    action->setObjectName(QStringLiteral("view") +
                          QString::fromUtf8(cadview::standardViewTitle(standard)).remove(' '));
    QObject::connect(action, &QAction::triggered, view,
                     [view, standard] { view->showStandardView(standard); });
  }
  menu->addSeparator();
  QAction* extents = menu->addAction(QStringLiteral("Zoom &Extents"));
  extents->setObjectName(QStringLiteral("viewZoomExtents"));
  QObject::connect(extents, &QAction::triggered, view, [view] { view->zoomExtents(); });
  QAction* perspective = menu->addAction(QStringLiteral("&Perspective"));
  perspective->setObjectName(QStringLiteral("viewPerspective"));
  perspective->setCheckable(true);
  QObject::connect(perspective, &QAction::toggled, view, [view, state](bool on) {
    view->session().state.perspective = on;
    // The variable PNGOUT reads, set while the session waits at a prompt.
    if (state->waiting) cadrt::setVariable(u"PERSPECTIVE", on ? u"1" : u"0");
    view->zoomExtents();
  });

  view->onViewChanged = [state] { shareViewWithCommands(*state); };
  view->canPick = [state] { return state->waiting && state->selecting && state->drawing; };
  view->onEnter = [&window] { window.answerPrompt(QString()); };
  view->onPicked = [state, &window](const std::vector<uint32_t>& entities, bool remove) {
    if (entities.empty() || !state->drawing) return;
    const cadrt::DrawingStore& store = state->drawing->store();
    QString answer = remove ? QStringLiteral("remove handle") : QStringLiteral("handle");
    for (const uint32_t e : entities) answer += QLatin1Char(' ') + handleText(store.handleOf(e));
    window.answerPrompt(answer);  // the next prompt brings the selection, highlighted
  };

  window.addBusyListener([state] { state->waiting = false; });
  window.addPromptListener(
      [state, &window](const QString&, cadshell::PromptKind kind, const SessionSnapshot& snapshot) {
        PaneState& s = *state;
        s.waiting = true;
        if (kind == cadshell::PromptKind::Command) offerExportedFile(s, window);
        s.shell = snapshot.shell;
        s.drawing = snapshot.drawing;
        // EXPLODE adds parts: the count of stored entities tells that the drawing changed; the name
        // tells a drawing opened in place of another (which may live where the last one did).
        uint64_t generation = 0;
        if (snapshot.drawing)
          generation = std::hash<std::string>{}(snapshot.drawing->name()) * 31 +
                       snapshot.drawing->store().records.size();
        s.view->showDrawing(snapshot.drawing, generation);
        if (s.shell) {
          cadshell::ShellView& shared = s.shell->view();
          if (shared.changes != s.seenChanges) {  // VPOINT, -VIEW or ZOOM ran
            static_cast<cadview::SavedView&>(s.view->session()) = shared.session;
            s.seenChanges = shared.changes;
            s.view->update();
          } else {
            shareViewWithCommands(s);  // PNGOUT draws what the window shows
          }
        }
        // A module's selection is the export's: the view shows what the export takes.
        const bool meshes = kind == cadshell::PromptKind::ModuleSelection;
        const bool selecting = meshes || kind == cadshell::PromptKind::Selection;
        if (selecting && !s.selecting) {
          if (meshes && snapshot.drawing) {
            const QString hint = QString::fromStdU16String(
                cadshell::describeHiddenMeshes(*snapshot.drawing, u""));  // as OPEN says it
            if (!hint.isEmpty()) window.commandWindow()->appendOutput(hint);
          }
        }
        // Whatever chose them (picks, boxes, typed answers), the selection so far shows
        // highlighted.
        if (selecting && s.shell)
          s.view->setHighlighted(s.shell->selectionSoFar());
        else if (s.selecting)
          s.view->setHighlighted({});
        s.selecting = selecting;
        s.view->setSelecting(selecting, meshes);
      });
}

}  // namespace cadgui
