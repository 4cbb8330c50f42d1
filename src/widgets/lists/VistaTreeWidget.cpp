/*
 * Fixes the tree's look in the constructor, then adjusts mouse input, row painting, tooltips and
 * the placing of header widgets by overriding the view's handlers. Painting runs from the row fill
 * in drawRow through the base class to the delegate, so each layer covers the one before. Header
 * widgets are placed anew after the base class has laid out or scrolled the header.
 */
#include "widgets/lists/VistaTreeWidget.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "widgets/lists/CheckBoxHeaderView.h"
#include "widgets/lists/VistaDelegate.h"

namespace {

// The delegate draws the selected row with its rounded caps; the application sheet's selection background would
// fill the cells over them.
const char* const kTreeSheet =
    "VistaTreeWidget { border-left: 1px solid rgb(101,203,241); border-top: 1px solid rgb(205,213,214); }"
    "VistaTreeWidget::item:selected { background: transparent; }";
constexpr int kIconSize = 32;
const QColor kParentRowColour(19, 20, 24);

}  // namespace

VistaTreeWidget::VistaTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setAlternatingRowColors(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setIconSize(QSize(kIconSize, kIconSize));
  setUniformRowHeights(true);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setIndentation(0);

  // The palette is changed in a copy and set back whole, which keeps the roles not named here.
  QPalette colours = palette();
  colours.setColor(QPalette::AlternateBase, QColor(255, 255, 255));
  colours.setColor(QPalette::Base, QColor(236, 243, 244));
  colours.setColor(QPalette::Window, QColor(255, 255, 255));
  colours.setColor(QPalette::Text, QColor(75, 80, 88));
  setPalette(colours);

  setFrameStyle(QFrame::StyledPanel);
  setStyleSheet(QString::fromLatin1(kTreeSheet));
  // The view does not take ownership of a delegate; the second argument makes the tree its parent,
  // which frees it.
  setItemDelegate(new VistaDelegate(this, this));

  // These settings go to the header in place now; one installed later with setHeader does not
  // inherit them.
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  header()->setDefaultAlignment(Qt::AlignCenter);
  header()->setTextElideMode(Qt::ElideRight);
}

void VistaTreeWidget::mousePressEvent(QMouseEvent* event) {
  // Other buttons neither select nor activate: a right click must not move the current device.
  if (event->button() == Qt::LeftButton) QTreeView::mousePressEvent(event);
}

void VistaTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) QTreeView::mouseDoubleClickEvent(event);
}

void VistaTreeWidget::scrollContentsBy(int dx, int dy) {
  QTreeView::scrollContentsBy(dx, dy);
  // A vertical scroll moves no section, so the header widgets can stay where they are.
  if (dx != 0) updateHeaderWidgets();
}

void VistaTreeWidget::updateGeometries() {
  QTreeView::updateGeometries();
  updateHeaderWidgets();
}

void VistaTreeWidget::updateHeaderWidgets() {
  if (auto* checkBoxHeader = qobject_cast<CheckBoxHeaderView*>(header())) checkBoxHeader->updateSectionWidgets();
}

void VistaTreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The row number counts within the parent, so an item keeps its stripe when rows above it
  // expand. The parent colour comes second and covers the white.
  if (!header()->stretchLastSection() && index.row() % 2 == 1) painter->fillRect(option.rect, Qt::white);
  if (model() && model()->hasChildren(index)) painter->fillRect(option.rect, kParentRowColour);
  QTreeView::drawRow(painter, option, index);
}

QString VistaTreeWidget::cellToolTip(const QModelIndex& index) const {
  if (!index.isValid()) return QString();
  const QString own = index.data(Qt::ToolTipRole).toString();
  if (!own.isEmpty()) return own;
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return QString();
  // The room an item view leaves for the text: the cell less the style's text margin either side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  // With a style metric of 2 the margin is 3, so a cell 100 wide has room for 94 pixels; text of
  // 95 gets a tooltip, text of 94 none.
  const int room = visualRect(index).width() - 2 * margin;
  return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool VistaTreeWidget::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString tip = cellToolTip(index);
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    // The cell's rectangle makes the tip disappear once the mouse leaves that cell.
    QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
  }
  // Handled even without a tip, so the base class does not show one of its own.
  return true;
}
