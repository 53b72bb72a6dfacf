// The Layers dock.
#include "cadhost/gui/layers_dock.h"

#include "cadhost/view/aci_colours.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>

namespace cadgui {
namespace {

// Lists the drawing's layers with check boxes and turns a tick into a -LAYER line for onCommand.
// showLayers rebuilds the rows and keeps a copy of the data; a tick arrives in changed(), which
// leaves the box as clicked if the line was taken and otherwise rebuilds from that copy. A flag
// raised during the rebuild keeps the dock's own changes from being taken for the user's.
QIcon colourSwatch(int index) {
  const cadview::Rgb rgb = cadview::aciColour(index);
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(90, 90, 90));
  painter.setBrush(QColor(rgb.r, rgb.g, rgb.b));
  painter.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

}  // namespace

// Unticking On for Walls gives -LAYER OFF "Walls"; ticking Frozen gives FREEZE. The two-argument
// arg() fills both places in one pass, so a percent sign in a layer's name is not taken for a
// place.
QString layerCommandLine(const QString& layer, LayersDock::Column column, bool ticked) {
  const QString option = column == LayersDock::kOn
                             ? (ticked ? QStringLiteral("ON") : QStringLiteral("OFF"))
                             : (ticked ? QStringLiteral("FREEZE") : QStringLiteral("THAW"));
  return QStringLiteral("-LAYER %1 \"%2\"").arg(option, layer);
}

LayersDock::LayersDock(QWidget* parent) : QDockWidget(QStringLiteral("Layers"), parent) {
  setObjectName(QStringLiteral("layersDock"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("layerList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({QStringLiteral("Layer"), QStringLiteral("On"), QStringLiteral("Frozen"),
                          QStringLiteral("Entities")});
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  for (const int column : {kOn, kFrozen, kEntities})
    list_->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  list_->setFocusPolicy(Qt::NoFocus);  // typed keys go on to the command line
  setWidget(list_);
  connect(list_, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int column) { changed(item, column); });
}

void LayersDock::showLayers(const std::vector<LayerRow>& layers) {
  // The reset in changed() passes shown_ itself; assigning a vector to itself keeps its contents,
  // so `layers` stays valid for the loop.
  shown_ = layers;
  // Makes changed() return early, so replacing the rows cannot run commands.
  filling_ = true;
  list_->clear();
  QList<QTreeWidgetItem*> items;
  for (const LayerRow& layer : layers) {
    auto* item = new QTreeWidgetItem;
    item->setText(kName, layer.name);
    item->setIcon(kName, colourSwatch(layer.colour));
    item->setToolTip(kName, QStringLiteral("%1, colour %2").arg(layer.name).arg(layer.colour));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // The boxes read in opposite senses: off unticks On, while frozen ticks Frozen.
    item->setCheckState(kOn, layer.off ? Qt::Unchecked : Qt::Checked);
    item->setCheckState(kFrozen, layer.frozen ? Qt::Checked : Qt::Unchecked);
    item->setText(kEntities, QString::number(layer.entities));
    item->setTextAlignment(kEntities, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  list_->addTopLevelItems(items);
  filling_ = false;
}

void LayersDock::changed(QTreeWidgetItem* item, int column) {
  if (filling_ || (column != kOn && column != kFrozen)) return;
  const bool ticked = item->checkState(column) == Qt::Checked;
  // With no onCommand set, a tick counts as a command that could not run.
  if (!onCommand || !onCommand(layerCommandLine(item->text(kName), Column(column), ticked))) {
    // Nothing ran: the boxes show the layers as they are (once this item's signal is done).
    QTimer::singleShot(0, this, [this] { showLayers(shown_); });
  }
}

}  // namespace cadgui
