// The view's part of the window: the widget, its menu, and what it does at each prompt.
#include "cadhost/gui/view_pane.h"

#include "cadhost/gui/main_window.h"
#include "cadhost/gui/tool_icons.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/shell/drawing_report.h"
#include "cadhost/shell/entity_properties.h"
#include "cadhost/shell/shell.h"
#include "cadhost/viewwidget/model_view.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace cadgui {
namespace {

struct PaneState {
  cadview::ModelView* view = nullptr;
  SessionSnapshot shown;  // of the last prompt shown; its pointers only while it waits
  bool selecting = false;
  QPushButton* showExport = nullptr;
  QString writtenObj;  // the last OBJ file written by the command that runs
  QAction* perspective = nullptr;
};

// After a command wrote an OBJ file (the shell's outcome of it names the files written), the
// window offers to open it for looking at, once the command has ended.
void offerExportedFile(PaneState& s, MainWindow& window, const SessionSnapshot& snapshot,
                       bool commandEnded) {
  for (const cadshell::WrittenFile& file : snapshot.writtenFiles) {
    const QString written = QString::fromStdU16String(file.path);
    if (written.endsWith(QStringLiteral(".obj"), Qt::CaseInsensitive)) s.writtenObj = written;
  }
  if (!commandEnded || s.writtenObj.isEmpty()) return;
  const QString path = std::exchange(s.writtenObj, QString());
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
                     if (window.openFile(path)) button->hide();
                   });
  s.showExport->show();
}

// The toolbar's tile for a standard view: "T", "F", "SW" ...
QString viewShortName(cadview::StandardView view) {
  switch (view) {
    case cadview::StandardView::Top:
      return QStringLiteral("T");
    case cadview::StandardView::Bottom:
      return QStringLiteral("Bo");
    case cadview::StandardView::Front:
      return QStringLiteral("F");
    case cadview::StandardView::Back:
      return QStringLiteral("Ba");
    case cadview::StandardView::Left:
      return QStringLiteral("L");
    case cadview::StandardView::Right:
      return QStringLiteral("R");
    case cadview::StandardView::SwIso:
      return QStringLiteral("SW");
    case cadview::StandardView::SeIso:
      return QStringLiteral("SE");
    case cadview::StandardView::NeIso:
      return QStringLiteral("NE");
    case cadview::StandardView::NwIso:
      return QStringLiteral("NW");
  }
  return {};
}

QString objCaption() {
  return QStringLiteral(
      "As a +Y-up viewer shows it. An export with \"Y axis points upwards\" turns +Z to \u2212Y, "
      "so "
      "a model exported with it stands upside down here.");
}

QString handleText(uint64_t handle) { return QString::number(handle, 16).toUpper(); }

}  // namespace

void attachModelView(MainWindow& window) {
  auto state = std::make_shared<PaneState>();
  auto* view = new cadview::ModelView(&window);
  state->view = view;
  view->shareView(window.viewOwner());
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
    // -VIEW takes the untranslated name ("_swiso") as menu macros give it.
    const QString line = QStringLiteral("-VIEW _") +
                         QString::fromUtf16(cadview::standardViewName(standard)).toLower();
    QObject::connect(action, &QAction::triggered, view,
                     [&window, line] { window.runViewCommands({line}); });
    action->setIcon(viewIcon(viewShortName(standard)));
    window.toolBar()->addAction(action);
  }
  menu->addSeparator();
  QAction* extents = menu->addAction(QStringLiteral("Zoom &Extents"));
  extents->setObjectName(QStringLiteral("viewZoomExtents"));
  QObject::connect(extents, &QAction::triggered, view,
                   [&window] { window.runViewCommands({QStringLiteral("ZOOM _E")}); });
  extents->setIcon(toolIcon({QStringLiteral("zoom-fit-best")}, ToolPicture::ZoomExtents));
  window.toolBar()->addAction(extents);
  QAction* perspective = menu->addAction(QStringLiteral("&Perspective"));
  perspective->setObjectName(QStringLiteral("viewPerspective"));
  perspective->setCheckable(true);
  state->perspective = perspective;
  QObject::connect(perspective, &QAction::triggered, view, [&window, perspective](bool on) {
    // Fitted again, since the perspective fit of a drawing is not its parallel one.
    if (!window.runViewCommands(
            {QStringLiteral("SETVAR PERSPECTIVE %1").arg(on ? 1 : 0), QStringLiteral("ZOOM _E")}))
      perspective->setChecked(!on);
  });

  // The drawing is read only while the prompt that brought it waits (the session's thread is
  // stopped there); once answered the session may change or free it.
  view->canRead = [state, &window] {
    return state->shown.drawing && window.promptWaitsAt(state->shown);
  };
  view->onEnter = [&window] { window.answerPrompt(QString()); };
  view->onInspected = [state, &window](std::optional<uint32_t> entity) {
    if (!entity || !state->shown.drawing || !window.promptWaitsAt(state->shown)) {
      window.propertiesDock()->showEntities({}, 0);
      return;
    }
    window.propertiesDock()->showEntities({cadshell::propertiesOf(*state->shown.drawing, *entity)},
                                          1);
  };
  view->onCursorMoved = [&window](std::optional<glm::dvec3> at) {
    window.showCursorPosition(at ? QStringLiteral("X %1  Y %2  Z %3")
                                       .arg(at->x, 0, 'f', 4)
                                       .arg(at->y, 0, 'f', 4)
                                       .arg(at->z, 0, 'f', 4)
                                 : QString());
  };
  view->setEmptyText(noDrawingHint());
  view->onPicked = [state, &window](const std::vector<uint32_t>& entities, bool remove) {
    if (entities.empty() || !state->shown.drawing || !window.promptWaitsAt(state->shown)) return;
    const cadrt::DrawingStore& store = state->shown.drawing->store();
    QString answer = remove ? QStringLiteral("remove handle") : QStringLiteral("handle");
    for (const uint32_t e : entities) answer += QLatin1Char(' ') + handleText(store.handleOf(e));
    window.answerPrompt(answer);  // the next prompt brings the selection, highlighted
  };

  window.addPromptListener(
      [state, &window](const QString&, cadshell::PromptKind kind, const SessionSnapshot& snapshot) {
        PaneState& s = *state;
        offerExportedFile(s, window, snapshot, kind == cadshell::PromptKind::Command);
        s.shown = snapshot;
        // EXPLODE adds parts: the count of stored entities tells that the drawing changed; the
        // view state's count of drawings tells a drawing opened in place of another (which may
        // live where the last one did).
        uint64_t generation = 0;
        if (snapshot.drawing)
          generation =
              window.viewOwner()->drawing() * 1000003 + snapshot.drawing->store().records.size();
        // -LAYER turned layers on or off, froze or thawed them.
        for (const LayerRow& layer : snapshot.layers)
          generation = generation * 31 + (layer.off ? 1 : 0) + (layer.frozen ? 2 : 0);
        s.view->showDrawing(snapshot.drawing, generation);
        // An OBJ opened to look at is shown turned Y up to Z up, as a +Y-up viewer shows it.
        const bool obj = QString::fromStdString(snapshot.drawingName)
                             .endsWith(QLatin1String(".obj"), Qt::CaseInsensitive);
        s.view->setCaption(obj ? objCaption() : QString());
        s.view->update();  // VPOINT, -VIEW or ZOOM may have turned the view
        {
          const QSignalBlocker quiet(s.perspective);
          s.perspective->setChecked(window.viewOwner()->session().state.perspective);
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
        if (selecting && snapshot.shell)
          s.view->setHighlighted(snapshot.shell->selectionSoFar());
        else if (s.selecting)
          s.view->setHighlighted({});
        s.selecting = selecting;
        s.view->setSelecting(selecting, meshes);
      });
}

}  // namespace cadgui
