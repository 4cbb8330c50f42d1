#pragma once

#include <QDialog>
#include <QPoint>

class QFrame;
class ZYRButton;
class ZYRLabel;

// The frame the program's small dialogs share: a blue title bar of 46 pixels with its centred title and a close
// picture button, a white body with blue side and bottom borders, grey buttons, and dragging by the title bar. A
// subclass builds its content on the body and places it in layoutContent, which runs on every resize after the
// frame is placed.
class FramelessDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTitleHeight = 46;
  static constexpr int kButtonWidth = 84;
  static constexpr int kButtonHeight = 30;
  static constexpr int kMessageTitleFontPixels = 20;
  static constexpr int kDialogTitleFontPixels = 18;

  ZYRLabel* titleLabel() const { return titleLabel_; }
  ZYRButton* closeButton() const { return closeButton_; }
  QFrame* bodyFrame() const { return bodyFrame_; }
  bool isDragging() const { return dragging_; }

  // The language table's text of a key.
  static QString languageText(const char* key);

 protected:
  // The window flags are the given ones with Qt::FramelessWindowHint added.
  FramelessDialog(const QString& title, int titleFontPixels, QSize size, QWidget* parent, Qt::WindowFlags flags);

  // A grey text button of the dialog with the text of the language key.
  ZYRButton* makeTextButton(const char* textKey);

  virtual void layoutContent(QSize size) = 0;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ZYRLabel* titleLabel_;
  ZYRButton* closeButton_;
  QFrame* bodyFrame_;
  bool dragging_ = false;
  QPoint dragOffset_;
};
