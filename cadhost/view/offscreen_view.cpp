// Pictures off the screen: the scene built afresh for each (the drawing may have changed since:
// EXPLODE, OPEN), drawn into a framebuffer of the picture's size.
#include "cadhost/view/offscreen_view.h"

#include "cadhost/view/surfaceless_context.h"

#include <optional>

namespace cadview {

ViewState resolvedView(const ViewSession& session, const std::optional<cadrt::Extents>& bounds,
                       double aspect) {
  ViewState view = session.state;
  if (session.fitPending && bounds) {
    zoomToBox(view, *bounds, aspect);
    if (session.zoomAfterFit > 0) view.height /= session.zoomAfterFit;
  }
  return view;
}

struct OffscreenView::Parts {
  SurfacelessContext context;
  Renderer renderer;
  std::optional<OffscreenTarget> target;
};

OffscreenView::OffscreenView() = default;
OffscreenView::~OffscreenView() {
  if (m_parts) m_parts->context.makeCurrent();  // the GL objects go in their own context
}

Picture OffscreenView::draw(const cadrt::Database& db, const ViewSession& session, int width,
                            int height, const DrawOptions& options) {
  if (!m_parts) m_parts = std::make_unique<Parts>();
  Parts& p = *m_parts;
  p.context.makeCurrent();
  const double tolerance = defaultChordTolerance(db);
  p.renderer.setScene(buildScene(DrawingWalker(db, tolerance)));
  // Curves to the picture's size: zoomed in on them, a pixel is smaller than the tolerance
  // meant for the whole drawing, so they are tessellated again to a pixel.
  const double pixel =
      resolvedView(session, p.renderer.scene().bounds, double(width) / height).height / height;
  if (p.renderer.scene().segmentTotal > 0 && pixel < tolerance / 2)
    p.renderer.setScene(buildScene(DrawingWalker(db, pixel)));
  if (!p.target || p.target->width() != width || p.target->height() != height) {
    p.target.reset();
    p.target.emplace(width, height);
  }
  p.target->bind();
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.bounds = p.renderer.scene().bounds;
  picture.view = resolvedView(session, p.renderer.scene().bounds, double(width) / height);
  p.renderer.draw(picture.view, width, height, options);
  picture.rgba = p.target->readPixels();
  return picture;
}

}  // namespace cadview
