#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

class QWidget;

namespace widgettest {

// Qt warnings seen since the last call; the environment also fails the running test on each of them.
QStringList takeQtWarnings();

// Makes a shown widget believe the mouse rests on it at pos, as the style sees it.
void hover(QWidget* widget, QPoint pos);

// The widget as it paints now.
QImage picture(QWidget* widget);

// Whether some pixel of the picture inside area has exactly the colour.
bool hasPixel(const QImage& image, const QColor& colour, QRect area = QRect());

}  // namespace widgettest
