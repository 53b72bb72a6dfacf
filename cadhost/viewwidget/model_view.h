// The 3D view as a Qt widget: the view's renderer in a QOpenGLWidget, with CAD navigation (the
// wheel zooms about the cursor, middle drag pans, Shift + middle or right drag orbits, a double
// click of the middle button fits the drawing), the axis triad, and selection by the mouse at
// the selection prompts (a pick box, a window left to right, a crossing window right to left,
// Shift removes). It tells what the user picked; whoever answers the prompt decides the set.
#pragma once

#include "cadhost/view/offscreen_view.h"
#include "cadhost/view/picking.h"
#include "cadhost/view/renderer.h"
#include "cadhost/view/view_owner.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cadview {

class ModelView final : public QOpenGLWidget {
 public:
  explicit ModelView(QWidget* parent = nullptr);
  ~ModelView() override;

  // The view state the widget shows and the mouse moves: its own one until it is given the one
  // it shares with a session (which VPOINT, -VIEW and ZOOM change; update() shows a change).
  void shareView(std::shared_ptr<ViewOwner> owner);
  ViewOwner& viewOwner() { return *m_owner; }

  // The drawing shown, for the view state's current drawing. Its picture is made here and now:
  // the caller must let it read the drawing now. Later it is read again only for picking and
  // for curves made finer, and only while canRead says it may be (unset: always). A new
  // generation (the drawing changed: EXPLODE) makes the picture again.
  void showDrawing(const cadrt::Database* db, uint64_t generation);
  const cadrt::Database* drawing() const { return m_db; }

  // Mouse navigation's standard view and fit, for tests and the double middle click.
  void showStandardView(StandardView view);
  void zoomExtents();

  // At a selection prompt the mouse selects; exportPreview dims what the export passes over.
  void setSelecting(bool selecting, bool exportPreview);
  bool selecting() const { return m_selecting; }
  // The entities drawn highlighted (the selection so far), by entity index.
  void setHighlighted(std::vector<uint32_t> entities);

  // The entities a pick or a box took, in drawing order (empty: nothing there); remove: Shift
  // was held.
  std::function<void(const std::vector<uint32_t>& entities, bool remove)> onPicked;
  // Whether the drawing may be read now (a prompt waits); unset: always.
  std::function<bool()> canRead;
  // The mouse moved over the view: the point under it on the view's plane (the plane through the
  // view's target, facing the viewer); nullopt once it left the view.
  std::function<void(std::optional<glm::dvec3> at)> onCursorMoved;
  // Shown in the middle of the view while no drawing is (how to open one).
  void setEmptyText(QString text);
  // A line across the top of the view that says what it shows (empty: none).
  void setCaption(QString text);
  const QString& caption() const { return m_caption; }
  // A click when no selection prompt waits: the entity under the pick box (nullopt: none), for
  // showing what it is.
  std::function<void(std::optional<uint32_t> entity)> onInspected;
  // A right click at a selection prompt: Enter.
  std::function<void()> onEnter;
  // The camera and viewport picking uses now (logical pixels, as the mouse gives them).
  PickCamera pickCamera() const;
  // Pick box half size in logical pixels.
  static constexpr double kPickBox = 3;

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Drag { None, Pan, Orbit, Box, RightPending, Inspect };
  void startMoving();
  void finishPick(QPoint at, bool remove);
  void finishBox(QPoint from, QPoint to, bool remove);
  double aspect() const;
  bool mayRead() const { return m_db && (!canRead || canRead()); }
  // The camera as drawn now, a pending fit resolved.
  ViewState currentView();
  // Changes the view state for the drawing shown (not once the session opened another).
  void moveView(const std::function<void(ViewSession&)>& edit);

  std::unique_ptr<Renderer> m_renderer;
  const cadrt::Database* m_db = nullptr;
  uint64_t m_generation = UINT64_MAX;
  uint64_t m_viewDrawing = 0;           // the view state's drawing when this one was shown
  std::optional<Scene> m_pendingScene;  // made, not yet handed to the renderer
  std::optional<cadrt::Extents> m_bounds;
  double m_tolerance = 0;  // of the curves in the scene, model units
  std::shared_ptr<ViewOwner> m_owner = std::make_shared<ViewOwner>();
  bool m_selecting = false, m_exportPreview = false;
  std::vector<uint32_t> m_highlighted;
  Drag m_drag = Drag::None;
  QPoint m_pressAt, m_lastAt;
  bool m_boxShift = false;
  bool m_moving = false;
  QTimer m_settle;  // full quality once the view has been still for a moment
  QString m_emptyText, m_caption;
};

}  // namespace cadview
