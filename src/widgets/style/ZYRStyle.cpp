/*
 * Answers two style queries itself and passes the others to Qt's Windows style, which the proxy
 * owns.
 */
#include "widgets/style/ZYRStyle.h"

#include <QStyleFactory>

ZYRStyle::ZYRStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

int ZYRStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_SmallIconSize) return kSmallIconSize;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

int ZYRStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
  // Matters only in views that have alternating row colours switched on.
  if (hint == SH_ItemView_PaintAlternatingRowColorsForEmptyArea) return 1;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}
