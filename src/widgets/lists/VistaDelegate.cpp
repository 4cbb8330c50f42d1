/*
 * Paints each tree cell in three layers, a skin image behind it, the standard item content, then
 * an optional status image on top, and turns mouse events on the check box into model changes. A
 * row's background is made of slices, one per cell: the first visible column draws the left cap,
 * the last one the right cap, and those between the stretched middle. Header order and hidden
 * sections decide which slice a cell gets. Content may be shifted within its cell, but background,
 * status image and click area are measured from the unshifted cell.
 */
#include "widgets/lists/VistaDelegate.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>

namespace {

// The skin images are small and drawn on every row; QPixmap's loader keeps them in the pixmap cache.
struct RowImages {
  const char* left;
  const char* middle;
  const char* right;
};

const RowImages kSelectedImages{":/skin/tree_selected_l.png", ":/skin/tree_selected_m.png",
                                ":/skin/tree_selected_r.png"};
const RowImages kHoverImages{":/skin/tree_hover_l.png", ":/skin/tree_hover_m.png", ":/skin/tree_hover_r.png"};

const char* const kSkinPrefix = ":/skin/";

// The caps of a single-column row stand this far in from its ends.
constexpr int kSingleColumnInset = 7;
constexpr int kSingleColumnCapWidth = 14;
constexpr int kCapWidth = 10;
// The last column keeps its last pixels free of the right cap.
constexpr int kLastColumnReserve = 17;
constexpr int kMinimumRowSelectionWidth = 8;
constexpr int kIndicatorSize = 13;
constexpr int kCheckBoxLeft = 19;

// Each image is drawn whole, scaled into its target: the images need not have the size the target has.
void drawImage(QPainter* painter, const QRect& target, const char* path) {
  // Widths come from subtractions and can drop to zero or below: a single-column row 40 pixels
  // wide leaves 40 - 42 = -2 for its middle, which is skipped here.
  if (target.width() <= 0 || target.height() <= 0) return;
  const QPixmap pixmap(QString::fromLatin1(path));
  if (!pixmap.isNull()) painter->drawPixmap(target, pixmap);
}

}  // namespace

VistaDelegate::VistaDelegate(QTreeView* view, QObject* parent) : QStyledItemDelegate(parent), view_(view) {}

QRect VistaDelegate::checkBoxRect(const QRect& cell) {
  // Starts 2 pixels above a vertically centred 13-pixel indicator, so the box reaches 2 pixels
  // past it at top and bottom. A cell 40 high at y 0 gives (40 - 13) / 2 - 2 = 11, so the box
  // covers y 11 to 27.
  return QRect(cell.x() + kCheckBoxLeft, cell.y() + (cell.height() - kIndicatorSize) / 2 - 2, kCheckBoxSize,
               kCheckBoxSize);
}

// In a cell under 22 pixels the offset turns negative and the image overhangs evenly: a height of
// 10 gives (10 - 22) / 2 = -6.
QRect VistaDelegate::statusImageRect(const QRect& cell) {
  return QRect(cell.x() + (cell.width() - kStatusImageSize) / 2, cell.y() + (cell.height() - kStatusImageSize) / 2,
               kStatusImageSize, kStatusImageSize);
}

// Pixels by which the view indents this item, which the background must reach back over to start
// at the row's edge. With a step of 20 and a decorated root, an item two levels down gives (2 + 1)
// * 20 = 60.
int VistaDelegate::indentation(const QModelIndex& index) const {
  if (!view_) return 0;
  int depth = 0;
  for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) ++depth;
  if (view_->rootIsDecorated()) ++depth;
  return depth * view_->indentation();
}

void VistaDelegate::paintRowBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const bool hover = option.state.testFlag(QStyle::State_MouseOver);
  const bool active = option.state.testFlag(QStyle::State_Active);

  bool rowSelection = false;
  bool onlyColumn = false;
  bool first = false;
  bool last = false;
  const auto* tree = qobject_cast<const QTreeView*>(option.widget);
  // In any other view the flags below stay false, and the cell gets the plain middle image.
  if (tree && tree->selectionBehavior() == QAbstractItemView::SelectRows && index.model()) {
    rowSelection = true;
    const QHeaderView* header = tree->header();
    const int count = header->count();
    onlyColumn = count - header->hiddenSectionCount() == 1;
    const int own = header->visualIndex(index.column());
    // Position is judged in visual order and hidden sections do not count: with visual section 0
    // hidden, section 1 is first and draws the left cap.
    first = true;
    for (int v = 0; v < own; ++v) {
      if (!header->isSectionHidden(header->logicalIndex(v))) first = false;
    }
    last = true;
    for (int v = own + 1; v < count; ++v) {
      if (!header->isSectionHidden(header->logicalIndex(v))) last = false;
    }
  }

  QSize size = option.rect.size();
  if (rowSelection) size.setWidth(qMax(size.width(), kMinimumRowSelectionWidth));
  const QVariant alignmentValue = index.data(Qt::TextAlignmentRole);
  const Qt::Alignment alignment =
      alignmentValue.isValid() ? Qt::Alignment(alignmentValue.toInt()) : Qt::Alignment(Qt::AlignLeft);
  // The size differs from the cell only when a narrower one was widened to 8 pixels; the alignment
  // then decides on which side it spills over. One pixel stays free above and below the image.
  QRect r = QStyle::alignedRect(option.direction, alignment, size, option.rect).adjusted(0, 1, 0, -1);

  if (onlyColumn) {
    r.setLeft(r.left() - indentation(index));
    const RowImages* images = nullptr;
    // A selected row keeps the selected image unless its window is inactive and the mouse is over
    // it; then it shows the hover image.
    if (selected && (active || !hover)) {
      images = &kSelectedImages;
    } else if (hover && (!selected || !active)) {
      images = &kHoverImages;
    }
    if (!images) return;
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // For a row 200 wide at x 0, the left cap starts at 7, the middle fills 21 to 178 and the
    // right cap starts at 179, leaving 7 pixels free at the end.
    drawImage(painter, QRect(x + kSingleColumnInset, y, kSingleColumnCapWidth, h), images->left);
    drawImage(painter,
              QRect(x + kSingleColumnInset + kSingleColumnCapWidth, y,
                    w - 2 * (kSingleColumnInset + kSingleColumnCapWidth), h),
              images->middle);
    drawImage(painter, QRect(x + w - kSingleColumnInset - kSingleColumnCapWidth, y, kSingleColumnCapWidth, h),
              images->right);
    return;
  }

  // With several columns the window's activity plays no part.
  const RowImages* images = selected ? &kSelectedImages : hover ? &kHoverImages : nullptr;
  if (!images) return;
  if (first) {
    const int d = indentation(index);
    // The left side grows by the indentation and loses the 7-pixel inset. Without indentation a
    // cell 100 wide becomes 93, a cap of 10 and a middle of 83; at 17 or less no middle would
    // remain, so the cap fills the cell.
    if (r.width() + d - kSingleColumnInset > kCapWidth) {
      r.setLeft(r.x() - d + kSingleColumnInset);
      drawImage(painter, QRect(r.x(), r.y(), kCapWidth, r.height()), images->left);
      drawImage(painter, QRect(r.x() + kCapWidth, r.y(), r.width() - kCapWidth, r.height()), images->middle);
    } else {
      drawImage(painter, r, images->left);
    }
  } else if (last) {
    // A cell 100 wide gets 83 pixels of middle and a cap of 10, with the last 7 left empty.
    if (r.width() > kLastColumnReserve) {
      drawImage(painter, QRect(r.x(), r.y(), r.width() - kLastColumnReserve, r.height()), images->middle);
      drawImage(painter, QRect(r.x() + r.width() - kLastColumnReserve, r.y(), kCapWidth, r.height()), images->right);
    } else {
      drawImage(painter, r, images->right);
    }
  } else {
    drawImage(painter, r, images->middle);
  }
}

void VistaDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A copy, because the background above all needs the caller's untouched rectangle.
  QStyleOptionViewItem cell(option);
  cell.state &= ~QStyle::State_HasFocus;

  paintRowBackground(painter, option, index);

  // Only the left edge moves, so the content area becomes 14 pixels narrower and does not run into
  // the next column.
  if (index.column() == 0 && index.data(Qt::CheckStateRole).isValid()) {
    cell.rect.setLeft(option.rect.left() + kCheckColumnShift);
  }
  QStyledItemDelegate::paint(painter, cell, index);

  const QString status = index.data(Qt::UserRole).toString();
  // Other strings in this role are ignored, so only skin images are ever loaded from it.
  if (!status.isEmpty() && status.startsWith(QLatin1String(kSkinPrefix))) {
    painter->save();
    const QPixmap pixmap(status);
    if (!pixmap.isNull()) painter->drawPixmap(statusImageRect(option.rect), pixmap);
    painter->restore();
  }
}

bool VistaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  if (!model) return false;
  const Qt::ItemFlags flags = model->flags(index);
  if (!flags.testFlag(Qt::ItemIsUserCheckable) || !flags.testFlag(Qt::ItemIsEnabled) ||
      !option.state.testFlag(QStyle::State_Enabled)) {
    return false;
  }
  const QVariant value = index.data(Qt::CheckStateRole);
  if (!value.isValid()) return false;

  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      break;
    default:
      // Space and Select included: only the mouse toggles a device's check box.
      return false;
  }
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  // False hands the event back to the view, so a click beside the box still selects the row.
  if (!checkBoxRect(option.rect).contains(mouse->position().toPoint())) return false;
  if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
    // A partially checked box becomes checked, as an unchecked one does.
    const int next = value.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    return model->setData(index, next, Qt::CheckStateRole);
  }
  // Swallowed, so that a press on the box does not change the selection.
  return true;
}
