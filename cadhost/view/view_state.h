// Where the camera of a 3D view stands and how it projects: a target, the direction from the
// target to the viewer, the height of model space the view shows, parallel or perspective. The
// same state serves the window, PNGOUT and picking, so what a click hits is what was drawn.
#pragma once

#include "cadhost/runtime/runtime.h"

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace cadview {

enum class StandardView { Top, Bottom, Front, Back, Left, Right, SwIso, SeIso, NeIso, NwIso };

struct ViewState {
  glm::dvec3 target{0, 0, 0};
  glm::dvec3 direction{0, 0, 1};  // target to viewer, unit length
  double height = 1;              // model-space height the view shows at the target
  bool perspective = false;
  double fieldOfViewDeg = 40;  // vertical, for the perspective projection
};

// Where the viewer stands for a standard view (VPOINT's vector).
glm::dvec3 viewPointOf(StandardView view);
// The standard view of a name as -VIEW and the View menu take it ("top", "swiso", ...), ignoring
// case; nullopt for any other name.
std::optional<StandardView> standardViewNamed(std::u16string_view name);
// The name the View menu shows ("Top", "SW Isometric", ...).
const char* standardViewTitle(StandardView view);
// The name -VIEW takes ("TOP", "SWISO", ...).
const char16_t* standardViewName(StandardView view);

// Screen up: world Z projected onto the view plane, or +Y when looking along Z.
glm::dvec3 upOf(const glm::dvec3& direction);

// Looks from vector (any length but zero) towards the target, keeping target and height.
void setViewPoint(ViewState& view, const glm::dvec3& vector);

// Fits box into a viewport of that aspect (width / height), keeping the direction.
void zoomToBox(ViewState& view, const cadrt::Extents& box, double aspect);

// The view's camera frame and the matrices that project model space, relative to origin (the
// renderer's local origin, so that floats keep their precision far from the world's).
struct Projection {
  glm::dmat4 view;        // model (relative to origin) to eye
  glm::dmat4 projection;  // eye to clip
  glm::dmat4 clip() const { return projection * view; }
};
// depthBox: what must lie between the near and far planes (the drawing's extents).
Projection projectionOf(const ViewState& view, double aspect, const cadrt::Extents& depthBox,
                        const glm::dvec3& origin);

// Navigation, as CAD programs move a view.
// Zooms by factor (above 1: closer) keeping the model point under the viewport point (x, y in
// -1..1, y up) where it is.
void zoomAbout(ViewState& view, double aspect, double x, double y, double factor);
// Moves the view by (dx, dy) in viewport units (-1..1 across the viewport, y up): the model follows
// the mouse.
void pan(ViewState& view, double aspect, double dx, double dy);
// Turntable orbit about the target: turns about world Z, then tilts about the screen's X axis
// (radians); the tilt stops short of looking straight along Z so the turntable keeps its up.
void orbit(ViewState& view, double turn, double tilt);

}  // namespace cadview
