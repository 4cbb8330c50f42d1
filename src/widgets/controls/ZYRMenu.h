#pragma once

#include <QMenu>

// A menu without window frame on a translucent background, so the style sheet's rounded items stand alone.
class ZYRMenu : public QMenu {
  Q_OBJECT

 public:
  explicit ZYRMenu(QWidget* parent = nullptr);
  explicit ZYRMenu(const QString& title, QWidget* parent = nullptr);

 private:
  void init();
};
