// The Layers dock: every layer of the drawing with its colour, whether it is on and whether it is
// frozen, and how many entities it holds. Ticking a box runs -LAYER (ON, OFF, FREEZE, THAW), the
// command scripts and the terminal have too, so the dock is one more way to type it.
#pragma once

#include "cadhost/gui/window_session.h"

#include <QDockWidget>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace cadgui {

class LayersDock final : public QDockWidget {
 public:
  explicit LayersDock(QWidget* parent);

  // The layers as the last prompt found them.
  void showLayers(const std::vector<LayerRow>& layers);
  QTreeWidget* list() const { return list_; }

  // Runs a command line ("-LAYER OFF \"Walls\""); false when none can run now (the boxes then
  // show the layers as they are).
  std::function<bool(const QString& line)> onCommand;

  enum Column { kName, kOn, kFrozen, kEntities };

 private:
  void changed(QTreeWidgetItem* item, int column);

  QTreeWidget* list_;
  std::vector<LayerRow> shown_;
  bool filling_ = false;
};

// The -LAYER line that turns `layer` on or off (on) or freezes or thaws it.
QString layerCommandLine(const QString& layer, LayersDock::Column column, bool ticked);

}  // namespace cadgui
