#pragma once

#include <QString>
#include <string>

// A text as the narrow string of the local 8-bit encoding (UTF-8 on the systems this program
// runs on), for the calls that take narrow text: the help menu, activation and the CSV export.
inline std::string toLocalString(const QString& text) { return text.toLocal8Bit().toStdString(); }
