#pragma once

#include <QLineEdit>

// The kit's line edit: styled by its selector, without a context menu.
class ZYRLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit ZYRLineEdit(QWidget* parent = nullptr);
  explicit ZYRLineEdit(const QString& text, QWidget* parent = nullptr);

 private:
  void init();
};
