#pragma once

#include "widgets/buttons/LabelButton.h"

// A label button with a 32-pixel icon and its text beside it, centred together. The icon is a strip of four
// 32 by 32 frames: normal, hover, pressed, disabled.
class TextBesideIconButton : public LabelButton {
  Q_OBJECT

 public:
  explicit TextBesideIconButton(QWidget* parent = nullptr);
  explicit TextBesideIconButton(const QString& text, QWidget* parent = nullptr);
  TextBesideIconButton(const QString& iconPath, const QString& text, QWidget* parent = nullptr);

  void setIcon(const QString& iconPath) override;

  static constexpr int kIconSize = 32;
  static constexpr int kSpacing = 14;

 protected:
  QString buttonStyleSheet(Look look) const override;
  QString textStyleSheet(Look look) const override;
  QString iconStyleSheet(Look look) const override;
  void layoutLabels() override;
};
