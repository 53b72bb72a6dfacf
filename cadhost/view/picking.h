// Selecting in the view, done on the CPU with the same walk and the same projection as the
// drawing: the entity under a pick box, the entities wholly inside a window, the entities a
// crossing window touches. Hidden entities (behind others) are found too, as CAD selection does;
// entities on layers that are off or frozen are not, as they are not drawn.
#pragma once

#include "cadhost/view/drawing_walk.h"
#include "cadhost/view/view_state.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cadview {

// A viewport in pixels (x right, y down, as the mouse gives them) showing a view.
struct Viewport {
  int width = 1024, height = 768;
  double aspect() const { return height > 0 ? double(width) / height : 1; }
};

struct ScreenBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // any two opposite corners, in pixels
};

// What the camera needs to project as the renderer does.
struct PickCamera {
  ViewState view;
  Viewport viewport;
  cadrt::Extents depthBox;  // the scene's bounds
};

// Where a model-space point lands in the viewport (pixels, y down); nullopt behind the eye.
std::optional<glm::dvec2> projectToPixel(const PickCamera& camera, const glm::dvec3& point);

// The entity under the pick box of half-size halfBox pixels about (x, y): of those the box touches
// the nearest on screen wins (a face under the cursor counts as distance 0), and of equals the one
// in front. nullopt when none. jobs: threads to use (0: GetWorkerThreadCount(), what --jobs set).
std::optional<uint32_t> pickEntity(const DrawingWalker& walker, const PickCamera& camera, double x,
                                   double y, double halfBox, int jobs = 0);

// Window (crossing false): the entities every primitive of which lies inside the box. Crossing:
// the entities that have a primitive inside the box or crossing its edge. In drawing order.
std::vector<uint32_t> selectInBox(const DrawingWalker& walker, const PickCamera& camera,
                                  const ScreenBox& box, bool crossing, int jobs = 0);

}  // namespace cadview
