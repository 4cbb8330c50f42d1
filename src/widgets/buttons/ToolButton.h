#pragma once

#include <QPushButton>

class ZYRMenu;

// A push button with an optional drop-down menu. The body clicks like a normal button; only the arrow strip at
// the right opens the menu, which drops below the button.
class ToolButton : public QPushButton {
  Q_OBJECT

 public:
  ToolButton(const QString& text, bool hasMenu, QWidget* parent = nullptr);

  bool hasMenu() const { return hasMenu_; }
  // The drop-down menu, a child of the button; null for a button built without one.
  ZYRMenu* menu() const { return menu_; }

  // The strip at the right whose press opens the menu, in button coordinates.
  QRect arrowStripRect() const;
  // Where the menu's top-left corner goes, in global coordinates.
  QPoint menuPosition() const;

  static constexpr int kArrowSize = 23;
  // The menu's left edge stands this far left of the button's right edge.
  static constexpr int kMenuInset = 24;

 public slots:
  // Opens the menu at its place below the button and returns when it closes.
  void showMenu();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
  bool hasMenu_ = false;
  ZYRMenu* menu_ = nullptr;
};
