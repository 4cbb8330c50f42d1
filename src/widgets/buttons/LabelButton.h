#pragma once

#include <QLabel>

// Common ground of the label-based buttons: an icon label and a text label as children, four looks (each a set
// of style sheets) that follow the mouse, and clicked() on a release inside the button.
class LabelButton : public QLabel {
  Q_OBJECT

 public:
  enum class Look { None, Normal, Hover, Pressed, Disabled };

  // Sets the icon (a resource path) in the way of the concrete button.
  virtual void setIcon(const QString& iconPath) = 0;
  // Sets the text shown beside or under the icon.
  void setButtonText(const QString& text);

  QString iconPath() const { return iconPath_; }
  QString buttonText() const { return text_; }
  Look look() const { return look_; }

 signals:
  void clicked();

 protected:
  LabelButton(const QString& iconPath, const QString& text, QWidget* parent);

  // Called at the end of the concrete constructor, once the virtual functions are in place.
  void finishConstruction();
  void applyLook(Look look);
  // The three style sheets of a look: on the button, on the text label, on the icon label (empty: none).
  virtual QString buttonStyleSheet(Look look) const = 0;
  virtual QString textStyleSheet(Look look) const = 0;
  virtual QString iconStyleSheet(Look look) const = 0;
  // Places the two labels for the current size and texts.
  virtual void layoutLabels() = 0;

  // Lays the labels out once the concrete button exists.
  void relayout();
  // Size of the text label's text in its own font.
  QSize textSize() const;

  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

  QLabel* iconLabel_ = nullptr;
  QLabel* textLabel_ = nullptr;
  QString iconPath_;
  QString text_;

 private:
  Look look_ = Look::None;
  // Layout needs the concrete button; until its constructor has finished, events on the labels wait.
  bool constructed_ = false;
};
