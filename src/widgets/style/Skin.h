#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QApplication;

namespace zyr {

// Path of the application style sheet among the embedded resources.
inline constexpr const char* kStyleSheetPath = ":/skin/qss/stylesheet.css";

// Makes the embedded skin (images and style sheet) reachable under ":/skin/". The resources live in a static
// library, so nothing would pull them into a program that does not ask for them.
void initSkinResources();

// The application style sheet; empty when the resource cannot be read.
QString skinStyleSheet();

// The program's font families, in the order they are tried: the program's own face first, then CJK sans faces
// found on Linux, so Chinese texts never fall back to boxes.
QStringList uiFontFamilies();

// The application font: the families above at 12 points.
QFont uiFont();

// Installs the program's look on the application: resources, ZYRStyle, the font and the style sheet.
void applySkin(QApplication& app);

}  // namespace zyr
