#pragma once

#include "widgets/buttons/LabelButton.h"

// A label button with a 22-pixel icon over its text, centred.
class TextUnderIconButton : public LabelButton {
  Q_OBJECT

 public:
  explicit TextUnderIconButton(QWidget* parent = nullptr);
  explicit TextUnderIconButton(const QString& text, QWidget* parent = nullptr);
  TextUnderIconButton(const QString& iconPath, const QString& text, QWidget* parent = nullptr);

  void setIcon(const QString& iconPath) override;

  static constexpr int kIconSize = 22;
  static constexpr int kSpacing = 6;

 protected:
  QString buttonStyleSheet(Look look) const override;
  QString textStyleSheet(Look look) const override;
  QString iconStyleSheet(Look look) const override;
  void layoutLabels() override;
};
