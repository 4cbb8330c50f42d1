#pragma once

// The program's version and build date, kept in one place for the about box and the start-up log line.

#include <QString>

namespace zyr {

// The project version of the build, "1.0.7.11".
QString programVersion();
// The day the program was built, as "Sep 24 2022" (month abbreviation, day, year).
QString buildDate();
// The time of day it was built, "hh:mm:ss".
QString buildTime();

}  // namespace zyr
