#pragma once

#include "widgets/controls/ZYRLabel.h"

// A label that shows its text shortened with an ellipsis when it does not fit. The full text stays the
// label's text (text() returns it, and it is offered as tooltip while shortened); only the painting elides.
class ZYRElidedLabel : public ZYRLabel {
  Q_OBJECT

 public:
  explicit ZYRElidedLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  explicit ZYRElidedLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // mode is a Qt::TextElideMode.
  void setElideMode(qint32 mode);
  qint32 elideMode() const { return elideMode_; }

  // The text as it is painted at the current size.
  QString displayedText() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int availableTextWidth() const;

  qint32 elideMode_ = Qt::ElideRight;
};
