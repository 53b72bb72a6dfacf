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
constexpr int kSettleMs = 200;

}  // namespace

ModelView::ModelView(QWidget* parent) : QOpenGLWidget(parent) {
  setObjectName(QStringLiteral("modelView"));
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  setMinimumSize(320, 240);
  m_settle.setSingleShot(true);
  m_settle.setInterval(kSettleMs);
  connect(&m_settle, &QTimer::timeout, this, [this] {
    m_moving = false;
    update();
  });
}

ModelView::~ModelView() {
  makeCurrent();  // the renderer's GL objects go in their own context
  m_renderer.reset();
  doneCurrent();
}

void ModelView::showDrawing(const cadrt::Database* db, uint64_t generation) {
  if (db != m_db || (db && generation != m_generation && db->name() != m_name))
    m_session = ViewSession{};
  m_name = db ? db->name() : std::string();
  m_db = db;
  m_generation = generation;
  update();
}

void ModelView::showStandardView(StandardView view) {
  setViewPoint(m_session.state, viewPointOf(view));
  zoomExtents();
}

void ModelView::zoomExtents() {
  m_session.fitPending = true;
  m_session.zoomAfterFit = 1;
  if (onViewChanged) onViewChanged();
  update();
}

void ModelView::setSelecting(bool selecting, bool exportPreview) {
  m_selecting = selecting;
  m_exportPreview = selecting && exportPreview;
  setCursor(selecting ? Qt::CrossCursor : Qt::ArrowCursor);
  update();
}

void ModelView::setHighlighted(std::vector<uint32_t> entities) {
  m_highlighted = std::move(entities);
  update();
}

double ModelView::aspect() const { return height() > 0 ? double(width()) / height() : 1; }

// The camera with any pending fit resolved against what is drawn.
ViewState ModelView::currentView() {
  if (m_session.fitPending && m_bounds) {
    m_session.state = resolvedView(m_session, m_bounds, aspect());
    m_session.fitPending = false;
    m_session.zoomAfterFit = 1;
  }
  return m_session.state;
}

PickCamera ModelView::pickCamera() const {
  PickCamera camera;
  camera.view = m_session.state;
  camera.viewport = {width(), height()};
  camera.depthBox = m_bounds.value_or(cadrt::Extents{{-1, -1, -1}, {1, 1, 1}});
  return camera;
}

void ModelView::initializeGL() {
  try {
    m_renderer = std::make_unique<Renderer>();
  } catch (const GlError& e) {
    qWarning("%s", e.what());
  }
  m_builtFor = nullptr;
  m_builtGeneration = UINT64_MAX;
}

void ModelView::paintGL() {
  if (!m_renderer) return;
  if (m_db != m_builtFor || m_generation != m_builtGeneration) {
    if (m_db) {
      m_tolerance = defaultChordTolerance(*m_db);
      m_renderer->setScene(buildScene(DrawingWalker(*m_db, m_tolerance)));
    } else {
      m_renderer->setScene(Scene{});
    }
    m_bounds = m_renderer->scene().bounds;
    m_builtFor = m_db;
    m_builtGeneration = m_generation;
  }
  // Curves to the screen: once the view rests, a pixel far from the curves' tolerance (zoomed in
  // or out by more than four times since they were made) has them made again to a pixel.
  if (m_db && !m_moving && m_renderer->scene().segmentTotal > 0 && (!canPick || canPick())) {
    const double pixel = currentView().height / std::max(1, height());
    const double wanted = std::max(pixel, defaultChordTolerance(*m_db) / 64);
    if (wanted < m_tolerance / 4 || wanted > m_tolerance * 4) {
      m_tolerance = wanted;
      m_renderer->setScene(buildScene(DrawingWalker(*m_db, m_tolerance)));
    }
  }
  const qreal ratio = devicePixelRatioF();
  DrawOptions options;
  options.moving = m_moving;
  options.exportPreview = m_exportPreview;
  options.axisTriad = true;
  options.selected = m_highlighted;
  m_renderer->draw(currentView(), int(width() * ratio), int(height() * ratio), options);

  if (m_drag == Drag::Box) {
    // Window: solid blue; crossing (dragged right to left): dashed green, both see-through.
    const bool crossing = m_lastAt.x() < m_pressAt.x();
    QPainter painter(this);
    const QColor edge = crossing ? QColor(0, 255, 63) : QColor(0, 127, 255);
    QColor fill = edge;
    fill.setAlphaF(0.25);
    painter.setPen(QPen(edge, 1, crossing ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(fill);
    painter.drawRect(QRect(m_pressAt, m_lastAt).normalized());
  }
}

void ModelView::startMoving() {
  m_moving = true;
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
    m_boxShift = shift;
  }
  event->accept();
}

void ModelView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QPoint delta = at - m_lastAt;
  if (m_drag == Drag::RightPending && (at - m_pressAt).manhattanLength() >= kDragThreshold / 2)
    m_drag = Drag::Orbit;
  if (m_drag == Drag::Pan) {
    pan(m_session.state, aspect(), 2.0 * delta.x() / std::max(1, width()),
        -2.0 * delta.y() / std::max(1, height()));
    startMoving();
    if (onViewChanged) onViewChanged();
  } else if (m_drag == Drag::Orbit) {
    // A drag across the whole width turns half way round.
    orbit(m_session.state, -std::numbers::pi * delta.x() / std::max(1, width()),
          std::numbers::pi / 2 * delta.y() / std::max(1, height()));
    startMoving();
    if (onViewChanged) onViewChanged();
  }
  m_lastAt = at;
  update();
  event->accept();
}

void ModelView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const Drag drag = m_drag;
  m_drag = Drag::None;
  if (drag == Drag::RightPending && event->button() == Qt::RightButton) {
    if (m_selecting && onEnter) onEnter();
  } else if (drag == Drag::Box && event->button() == Qt::LeftButton) {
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
  mousePressEvent(event);
}

void ModelView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  currentView();
  const QPointF at = event->position();
  const double x = 2 * at.x() / std::max(1, width()) - 1;
  const double y = 1 - 2 * at.y() / std::max(1, height());
  zoomAbout(m_session.state, aspect(), x, y, std::pow(kWheelStep, notches));
  startMoving();
  if (onViewChanged) onViewChanged();
  update();
  event->accept();
}

void ModelView::finishPick(QPoint at, bool remove) {
  if (!m_db || !onPicked || (canPick && !canPick())) return;
  DrawingWalker walker(*m_db, defaultChordTolerance(*m_db));
  const auto hit = pickEntity(walker, pickCamera(), at.x() + 0.5, at.y() + 0.5, kPickBox);
  onPicked(hit ? std::vector<uint32_t>{*hit} : std::vector<uint32_t>{}, remove);
}

void ModelView::finishBox(QPoint from, QPoint to, bool remove) {
  if (!m_db || !onPicked || (canPick && !canPick())) return;
  DrawingWalker walker(*m_db, defaultChordTolerance(*m_db));
  const bool crossing = to.x() < from.x();
  onPicked(
      selectInBox(walker, pickCamera(),
                  {double(from.x()), double(from.y()), double(to.x()), double(to.y())}, crossing),
      remove);
}

}  // namespace cadview
