// The Properties dock.
#include "cadhost/gui/properties_dock.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cadgui {

PropertiesDock::PropertiesDock(QWidget* parent)
    : QDockWidget(QStringLiteral("Properties"), parent) {
  setObjectName(QStringLiteral("propertiesDock"));
  auto* body = new QWidget(this);
  summary_ = new QLabel(QStringLiteral("Nothing selected"), body);
  summary_->setObjectName(QStringLiteral("propertiesSummary"));
  list_ = new QTreeWidget(body);
  list_->setObjectName(QStringLiteral("propertyList"));
  list_->setRootIsDecorated(false);
  // Lets the tree skip measuring every row, which counts with hundreds of them.
  list_->setUniformRowHeights(true);
  list_->setFocusPolicy(Qt::NoFocus);  // typed keys go on to the command line
  // The labels must follow the order of the Column enum, by which showEntities() fills the cells.
  list_->setHeaderLabels({QStringLiteral("Type"), QStringLiteral("Handle"), QStringLiteral("Layer"),
                          QStringLiteral("Colour"), QStringLiteral("Vertices"),
                          QStringLiteral("Faces")});
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(summary_);
  layout->addWidget(list_);
  setWidget(body);
}

void PropertiesDock::showEntities(const std::vector<cadshell::EntityProperties>& entities,
                                  size_t total) {
  // This also deletes the previous items, which the tree owns.
  list_->clear();
  // The text goes by `total`, not by the length of the list: 1200 selected with 500 passed gives
  // "1200 entities, the first 500 listed".
  if (total == 0)
    summary_->setText(QStringLiteral("Nothing selected"));
  else if (total == 1)
    summary_->setText(QStringLiteral("1 entity"));
  else if (entities.size() < total)
    summary_->setText(
        QStringLiteral("%1 entities, the first %2 listed").arg(total).arg(entities.size()));
  else
    summary_->setText(QStringLiteral("%1 entities").arg(total));
  // The rows are gathered first and added in one call, so the tree updates once rather than for
  // every entity.
  QList<QTreeWidgetItem*> items;
  for (const cadshell::EntityProperties& entity : entities) {
    auto* item = new QTreeWidgetItem;
    QString type = QString::fromStdString(entity.type);
    // The kind follows the type in brackets, and an empty one leaves no empty brackets behind.
    if (!entity.kind.empty())
      type += QStringLiteral(" (%1)").arg(QString::fromStdString(entity.kind));
    item->setText(kType, type);
    item->setText(kHandle, QString::fromStdString(entity.handle));
    item->setText(kLayer, QString::fromStdU16String(entity.layer));
    item->setText(kColour, QString::fromStdString(entity.colour));
    // An entity without a count leaves the cell blank, while a count of zero is shown as 0.
    if (entity.vertices) item->setText(kVertices, QString::number(*entity.vertices));
    if (entity.faces) item->setText(kFaces, QString::number(*entity.faces));
    for (const int column : {kVertices, kFaces})
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  // From here the tree owns the items, which were made without a parent.
  list_->addTopLevelItems(items);
}

}  // namespace cadgui
