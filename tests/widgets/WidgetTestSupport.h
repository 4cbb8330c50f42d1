#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <functional>

class QWidget;

namespace widgettest {

// Qt warnings seen since the last call; the environment also fails the running test on each of them.
QStringList takeQtWarnings();

// Makes a shown widget believe the mouse rests on it at pos, as the style sees it.
void hover(QWidget* widget, QPoint pos);

// The widget as it paints now.
QImage picture(QWidget* widget);

// Runs the event loop until the condition holds or limitMs passes; false on the time-out.
bool processUntil(const std::function<bool()>& condition, int limitMs = 10000);

// Whether some pixel of the picture inside area has exactly the colour.
bool hasPixel(const QImage& image, const QColor& colour, QRect area = QRect());

}  // namespace widgettest
