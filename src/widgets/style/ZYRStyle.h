#pragma once

#include <QProxyStyle>

// The application style: the Windows style with small icons of 32 pixels and alternating rows that carry on
// below the last row of an item view.
class ZYRStyle : public QProxyStyle {
  Q_OBJECT

 public:
  ZYRStyle();

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

  static constexpr int kSmallIconSize = 32;
};
