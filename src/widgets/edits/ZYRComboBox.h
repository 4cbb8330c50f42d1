#pragma once

#include <QComboBox>

// The kit's combo box: drawn without the keyboard-focus state, with a popup list of the kit whose width follows
// the combo box.
class ZYRComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ZYRComboBox(QWidget* parent = nullptr);

  void showPopup() override;

  // Narrowing of the popup list against the combo box's minimum size hint when every item fits without scrolling
  // (there is no scroll bar to make room for).
  static constexpr int kPopupNarrowing = 24;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Puts the kit's list view in place of Qt's; done once, at the first opening.
  void installListView();

  bool listViewInstalled_ = false;
};
