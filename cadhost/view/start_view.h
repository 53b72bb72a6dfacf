// The view a drawing opens in: the one it was saved with (its active viewport: direction, target,
// centre, height), where that shows the drawing; else the whole drawing from above.
#pragma once

#include "cadhost/view/offscreen_view.h"

namespace cadview {

// The viewport's view when the drawing has an active viewport that shows a good part of what it
// draws (a twentieth of the view's area or more, or all of it), else a fit from above. The
// viewport's twist and perspective are not taken: the view shows it untwisted, in parallel.
ViewSession startViewOf(const cadrt::Database& db);

}  // namespace cadview
