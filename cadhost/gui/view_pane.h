// The 3D view in the main window: the view widget as the central widget, the View menu's
// standard views, and the view at the selection prompts (a pick answers the prompt in the
// selection language, so the set is the one typing builds; the export's preview at a module's
// selection prompt). Commands typed (VPOINT, -VIEW, ZOOM) turn the same view.
#pragma once

namespace cadgui {

class MainWindow;

// Puts a view into the window (which owns it from then on).
void attachModelView(MainWindow& window);

}  // namespace cadgui
