#pragma once

#include <QStyledItemDelegate>

// Paints items as usual, but never with the keyboard-focus frame.
class ZYRListViewDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ZYRListViewDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
