// The widget's side of the view: events into camera moves and picks, the renderer in paintGL,
// the selection box drawn over the picture with QPainter.
#include "cadhost/viewwidget/model_view.h"

#include "cadhost/view/picking.h"
#include "cadhost/view/scene.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadview {
namespace {

// A press that moves less than this is a click; more is a drag (as LibreCAD counts boxes).
constexpr int kDragThreshold = 10;
constexpr double kWheelStep = 1.2;  // zoom factor a notch
// How long the view must stay still: each camera move by the mouse restarts the wait, so the
// settled picture comes 200 ms after the last one.
constexpr int kSettleMs = 200;

}  // namespace

ModelView::ModelView(QWidget* parent) : QOpenGLWidget(parent) {
  setObjectName(QStringLiteral("modelView"));
  setMouseTracking(true);  // the cursor's place goes to the status bar
  setFocusPolicy(Qt::ClickFocus);
  setMinimumSize(320, 240);
  m_settle.setSingleShot(true);
  m_settle.setInterval(kSettleMs);
  connect(&m_settle, &QTimer::timeout, this, [this] {
    // Clearing the flag before the repaint lets that paintGL draw the resting picture and remake
    // the curves if their tolerance no longer fits.
    m_moving = false;
    update();
  });
}

ModelView::~ModelView() {
  makeCurrent();  // the renderer's GL objects go in their own context
  m_renderer.reset();
  doneCurrent();
}

void ModelView::shareView(std::shared_ptr<ViewOwner> owner) {
  m_owner = std::move(owner);
  m_viewDrawing = m_owner->drawing();
  update();
}

void ModelView::showDrawing(const cadrt::Database* db, uint64_t generation) {
  m_viewDrawing = m_owner->drawing();
  // The same drawing at the same generation keeps its scene, so repeated calls cost only a
  // repaint. A null db goes through here too and leaves an empty scene, which clears the old
  // picture.
  if (db != m_db || generation != m_generation) {
    // Made now, while the drawing may be read: a paint may come once the session has moved on.
    Scene scene;
    if (db) {
      m_tolerance = defaultChordTolerance(*db);
      scene = buildScene(DrawingWalker(*db, m_tolerance));
    }
    // Copied before the scene is moved away; fits and picking need the bounds after the renderer
    // has taken the scene.
    m_bounds = scene.bounds;
    m_pendingScene = std::move(scene);
  }
  m_db = db;
  m_generation = generation;
  update();
}

void ModelView::moveView(const std::function<void(ViewSession&)>& edit) {
  m_owner->changeFor(m_viewDrawing, [&](ViewSession& session) {
    // A fit still pending is settled before the edit, so a pan, orbit or zoom starts from the
    // fitted camera.
    settleFit(session, m_bounds, aspect());
    edit(session);
  });
}

void ModelView::showStandardView(StandardView view) {
  moveView([view](ViewSession& session) {
    setViewPoint(session.state, viewPointOf(view));
    // Only the direction is set here. The fit stays pending until the view is next settled, by
    // currentView in a paint or by the next moveView, and so uses the widget's aspect at that
    // time.
    session.fitPending = true;
    session.zoomAfterFit = 1;
  });
  update();
}

void ModelView::zoomExtents() {
  moveView([](ViewSession& session) {
    session.fitPending = true;
    session.zoomAfterFit = 1;
  });
  update();
}

void ModelView::setEmptyText(QString text) {
  m_emptyText = std::move(text);
  update();
}

void ModelView::setCaption(QString text) {
  if (text == m_caption) return;
  m_caption = std::move(text);
  update();
}

void ModelView::leaveEvent(QEvent* event) {
  if (onCursorMoved) onCursorMoved(std::nullopt);
  QOpenGLWidget::leaveEvent(event);
}

void ModelView::setSelecting(bool selecting, bool exportPreview) {
  m_selecting = selecting;
  // The preview holds only while selecting, so ending the selection also ends the dimming,
  // whatever the second argument says.
  m_exportPreview = selecting && exportPreview;
  setCursor(selecting ? Qt::CrossCursor : Qt::ArrowCursor);
  update();
}

void ModelView::setHighlighted(std::vector<uint32_t> entities) {
  m_highlighted = std::move(entities);
  update();
}

double ModelView::aspect() const { return height() > 0 ? double(width()) / height() : 1; }

ViewState ModelView::currentView() {
  return m_owner->settledFor(m_viewDrawing, m_bounds, aspect());
}

PickCamera ModelView::pickCamera() const {
  PickCamera camera;
  camera.view = m_owner->session().state;
  camera.viewport = {width(), height()};
  // With no bounds, a box from -1 to 1 about the origin gives the projection a depth range.
  camera.depthBox = m_bounds.value_or(cadrt::Extents{{-1, -1, -1}, {1, 1, 1}});
  return camera;
}

void ModelView::initializeGL() {
  const bool again = m_renderer != nullptr;
  try {
    m_renderer = std::make_unique<Renderer>();
  } catch (const GlError& e) {
    // If the first attempt fails, m_renderer stays null and paintGL returns at once, so the widget
    // lives on without a picture.
    qWarning("%s", e.what());
  }
  // A context made again (a floating dock without shared contexts) has lost the scene; it is
  // made again once the drawing may be read.
  if (again && !m_pendingScene) m_generation = UINT64_MAX;
}

void ModelView::paintGL() {
  if (!m_renderer) return;
  // UINT64_MAX marks a scene that has to be made again. Passing generation 0 differs from the
  // mark, so showDrawing rebuilds even though the drawing is the same one.
  if (m_generation == UINT64_MAX && mayRead()) showDrawing(m_db, 0);
  if (m_pendingScene) {
    // The handover waits for paintGL because the widget's GL context is current here, while
    // showDrawing may run outside it.
    m_renderer->setScene(std::move(*m_pendingScene));
    // A moved-from optional still holds a value; without the reset the next paint would hand over
    // the emptied scene.
    m_pendingScene.reset();
  }
  // Curves to the screen: once the view rests, a pixel far from the curves' tolerance (zoomed in
  // or out by more than four times since they were made) has them made again to a pixel.
  if (mayRead() && !m_moving && m_renderer->scene().segmentTotal > 0) {
    // Model units per logical pixel at the target: a view 100 units high in a widget of 500 pixels
    // gives 0.2.
    const double pixel = currentView().height / std::max(1, height());
    // The floor stops deep zooms from asking for ever finer curves: with a default tolerance of
    // 0.64 nothing goes below 0.01.
    const double wanted = std::max(pixel, defaultChordTolerance(*m_db) / 64);
    // The wide band avoids a rebuild at each small zoom. Curves made at 0.1 stay for anything from
    // 0.025 to 0.4; past that, wanted becomes the new middle of the band.
    if (wanted < m_tolerance / 4 || wanted > m_tolerance * 4) {
      m_tolerance = wanted;
      m_renderer->setScene(buildScene(DrawingWalker(*m_db, m_tolerance)));
    }
  }
  // The widget's size is in logical pixels, the framebuffer's in device pixels: 800 wide at a
  // ratio of 1.5 draws 1200.
  const qreal ratio = devicePixelRatioF();
  DrawOptions options;
  options.moving = m_moving;
  options.exportPreview = m_exportPreview;
  options.axisTriad = true;
  options.selected = m_highlighted;
  m_renderer->draw(currentView(), int(width() * ratio), int(height() * ratio), options);

  if (!m_db && !m_emptyText.isEmpty()) {
    // Painted after the renderer's draw so that it lies on top. Each painter lives in its own
    // block, as only one may be active on the widget at a time.
    QPainter painter(this);
    painter.setPen(QColor(200, 204, 210));
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    painter.setFont(font);
    painter.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap,
                     m_emptyText);
  }
  if (m_db && !m_caption.isEmpty()) {
    QPainter painter(this);
    const QRect band(0, 0, width(), painter.fontMetrics().height() * 2 + 8);
    painter.fillRect(band, QColor(0, 0, 0, 140));
    painter.setPen(QColor(230, 232, 236));
    painter.drawText(band.adjusted(8, 4, -8, -4),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_caption);
  }
  if (m_drag == Drag::Box) {
    // Window: solid blue; crossing (dragged right to left): dashed green, both see-through.
    const bool crossing = m_lastAt.x() < m_pressAt.x();
    QPainter painter(this);
    const QColor edge = crossing ? QColor(0, 255, 63) : QColor(0, 127, 255);
    QColor fill = edge;
    fill.setAlphaF(0.25);
    painter.setPen(QPen(edge, 1, crossing ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(fill);
    // Normalized because a drag to the left or upwards gives a rectangle of negative size.
    painter.drawRect(QRect(m_pressAt, m_lastAt).normalized());
  }
}

void ModelView::startMoving() {
  m_moving = true;
  // Starting a running timer restarts it, so a steady drag keeps putting off the timeout.
  m_settle.start();
}

void ModelView::mousePressEvent(QMouseEvent* event) {
  m_pressAt = m_lastAt = event->position().toPoint();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::MiddleButton) {
    m_drag = shift ? Drag::Orbit : Drag::Pan;
  } else if (event->button() == Qt::RightButton) {
    m_drag = Drag::RightPending;  // a click is Enter, a drag orbits
  } else if (event->button() == Qt::LeftButton && m_selecting) {
    m_drag = Drag::Box;  // a click if it hardly moves
    // Shift counts as it was at the press; letting go of it during the drag changes nothing.
    m_boxShift = shift;
  } else if (event->button() == Qt::LeftButton) {
    m_drag = Drag::Inspect;
  }
  event->accept();
}

void ModelView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QPoint delta = at - m_lastAt;
  // Five pixels of travel, across and down added, turn the right press into an orbit, and its
  // release is then no longer Enter. The same event already orbits, by its last step only.
  if (m_drag == Drag::RightPending && (at - m_pressAt).manhattanLength() >= kDragThreshold / 2)
    m_drag = Drag::Orbit;
  if (m_drag == Drag::Pan) {
    // The viewport spans 2 units, so 80 pixels of 800 make 0.2. The sign of dy flips because Qt's
    // y grows downwards.
    const double dx = 2.0 * delta.x() / std::max(1, width());
    const double dy = -2.0 * delta.y() / std::max(1, height());
    moveView([&](ViewSession& session) { pan(session.state, aspect(), dx, dy); });
    startMoving();
  } else if (m_drag == Drag::Orbit) {
    // A drag across the whole width turns half way round.
    const double turn = -std::numbers::pi * delta.x() / std::max(1, width());
    // A drag over the whole height tilts by a quarter turn.
    const double tilt = std::numbers::pi / 2 * delta.y() / std::max(1, height());
    moveView([&](ViewSession& session) { orbit(session.state, turn, tilt); });
    startMoving();
  }
  m_lastAt = at;
  if (onCursorMoved) {
    const ViewState view = m_owner->session().state;
    const glm::dvec3 d = glm::normalize(view.direction);
    const glm::dvec3 up = upOf(d);
    const glm::dvec3 right = glm::normalize(glm::cross(up, d));
    // The pixel's centre in -1..1. Half the view's height scales it to model units: at x = 0.5,
    // height 10 and aspect 2 the point lies 5 units right of the target.
    const double x = 2.0 * (at.x() + 0.5) / std::max(1, width()) - 1;
    const double y = 1 - 2.0 * (at.y() + 0.5) / std::max(1, height());
    onCursorMoved(view.target + right * (x * view.height / 2 * aspect()) +
                  up * (y * view.height / 2));
  }
  if (m_drag != Drag::None) update();
  event->accept();
}

void ModelView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const Drag drag = m_drag;
  // Cleared before any callback runs, so a repaint it causes shows no box. Releasing a button
  // other than the one that began the drag also ends it, with no pick.
  m_drag = Drag::None;
  if (drag == Drag::RightPending && event->button() == Qt::RightButton) {
    if (m_selecting && onEnter) onEnter();
  } else if (drag == Drag::Inspect && event->button() == Qt::LeftButton) {
    // mayRead also checks that m_db is not null, which the lines below rely on.
    if ((at - m_pressAt).manhattanLength() < kDragThreshold && onInspected && mayRead()) {
      DrawingWalker walker(*m_db, defaultChordTolerance(*m_db));
      const auto hit = pickEntity(walker, pickCamera(), at.x() + 0.5, at.y() + 0.5, kPickBox);
      onInspected(hit ? std::optional<uint32_t>(*hit) : std::nullopt);
    }
  } else if (drag == Drag::Box && event->button() == Qt::LeftButton) {
    // Across and down are added: 6 and 3 pixels still make a click, 6 and 4 a box.
    if ((at - m_pressAt).manhattanLength() < kDragThreshold)
      finishPick(at, m_boxShift);
    else
      finishBox(m_pressAt, at, m_boxShift);
  }
  update();
  event->accept();
}

void ModelView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    zoomExtents();
    event->accept();
    return;
  }
  // Qt sends a double click in place of the second press; without this the second of two quick
  // clicks would start no drag and its release would pick nothing.
  mousePressEvent(event);
}

void ModelView::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for a usual wheel notch. Finer devices send parts of it, so 60 counts as half a
  // notch; a purely sideways scroll gives 0 and is left alone.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  const QPointF at = event->position();
  const double x = 2 * at.x() / std::max(1, width()) - 1;
  const double y = 1 - 2 * at.y() / std::max(1, height());
  moveView([&](ViewSession& session) {
    // The power makes steps combine and cancel: two notches zoom by 1.44, and two back undo them.
    zoomAbout(session.state, aspect(), x, y, std::pow(kWheelStep, notches));
  });
  startMoving();
  update();
  event->accept();
}

void ModelView::finishPick(QPoint at, bool remove) {
  if (!mayRead() || !onPicked) return;
  DrawingWalker walker(*m_db, defaultChordTolerance(*m_db));
  const auto hit = pickEntity(walker, pickCamera(), at.x() + 0.5, at.y() + 0.5, kPickBox);
  // A miss is reported too, as an empty list, so the receiver can tell that the user clicked on
  // nothing.
  onPicked(hit ? std::vector<uint32_t>{*hit} : std::vector<uint32_t>{}, remove);
}

void ModelView::finishBox(QPoint from, QPoint to, bool remove) {
  if (!mayRead() || !onPicked) return;
  DrawingWalker walker(*m_db, defaultChordTolerance(*m_db));
  // The same test as the one paintGL colours the box by; the two must agree, or the box would
  // select otherwise than it looks. Equal x counts as a window.
  const bool crossing = to.x() < from.x();
  onPicked(
      selectInBox(walker, pickCamera(),
                  {double(from.x()), double(from.y()), double(to.x()), double(to.y())}, crossing),
      remove);
}

}  // namespace cadview
