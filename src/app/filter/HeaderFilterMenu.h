#pragma once

#include "widgets/controls/ButtonMenu.h"

// A filter menu that drops down from a column's header button. It tells the header when it opens
// and closes, so the button stays shown while the menu is open, and a press inside it never
// closes it.
class HeaderFilterMenu : public ButtonMenu {
  Q_OBJECT

 public:
  HeaderFilterMenu(int index, QWidget* parent);
  int index() const { return index_; }

 signals:
  void hide(int index);
  void show(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int index_;
};
