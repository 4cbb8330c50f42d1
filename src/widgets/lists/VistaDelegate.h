#pragma once

#include <QStyledItemDelegate>

class QTreeView;

// Paints the device tree's cells: skin images behind the selected and the hovered row, check boxes of column 0
// moved right, and a centred status image named in the cell's Qt::UserRole data (a ":/skin/" path). A check box
// toggles only on a left-button release on its 17 by 17 box; the keyboard never toggles it.
class VistaDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // The view may be null; it is not owned.
  explicit VistaDelegate(QTreeView* view, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The area of a cell that takes check-box clicks.
  static QRect checkBoxRect(const QRect& cell);
  // The status image's place in a cell.
  static QRect statusImageRect(const QRect& cell);

  static constexpr int kCheckBoxSize = 17;
  static constexpr int kStatusImageSize = 22;
  // How far right column 0 draws its check box, icon and text.
  static constexpr int kCheckColumnShift = 14;

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  int indentation(const QModelIndex& index) const;
  void paintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  QTreeView* view_;
};
