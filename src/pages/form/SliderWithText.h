#pragma once

#include <QWidget>

class QLabel;
class QSlider;

// A slider with a label beside it (below it when vertical) that always shows the slider's value.
class SliderWithText : public QWidget {
  Q_OBJECT

 public:
  explicit SliderWithText(QWidget* parent = nullptr);
  explicit SliderWithText(Qt::Orientation orientation, QWidget* parent = nullptr);

  void setRange(int minimum, int maximum);
  void setValue(int value);
  int value() const;
  int minimum() const;
  int maximum() const;

  QSlider* slider() const { return slider_; }
  QLabel* valueLabel() const { return label_; }

 public slots:
  void on_valueChanged(int value);

 protected:
  // Draws the style sheet's background, which a plain QWidget subclass would not.
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kLabelMinimumWidth = 30;

  QSlider* slider_ = nullptr;
  QLabel* label_ = nullptr;
};
