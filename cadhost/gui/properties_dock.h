// The Properties dock: the entities picked in the view or selected at a selection prompt, each
// with its type, handle, layer and colour, and for faces and meshes their vertex and face counts.
#pragma once

#include "cadhost/shell/entity_properties.h"

#include <QDockWidget>
#include <vector>

class QLabel;
class QTreeWidget;

namespace cadgui {

class PropertiesDock final : public QDockWidget {
 public:
  explicit PropertiesDock(QWidget* parent);

  // `entities` are the first of `total` (a selection of a million lists a few hundred).
  void showEntities(const std::vector<cadshell::EntityProperties>& entities, size_t total);
  QTreeWidget* list() const { return list_; }
  QLabel* summary() const { return summary_; }

  enum Column { kType, kHandle, kLayer, kColour, kVertices, kFaces };
  // How many a selection shows at most.
  static constexpr size_t kListed = 500;

 private:
  QLabel* summary_;
  QTreeWidget* list_;
};

}  // namespace cadgui
