#include "core/system/BuildInfo.h"

// MOVANTA_VERSION comes from the CMake project version (src/core/CMakeLists.txt), so a release changes it there only.
#ifndef MOVANTA_VERSION
#error "MOVANTA_VERSION must be defined by the build"
#endif

namespace zyr {

QString programVersion() { return QStringLiteral(MOVANTA_VERSION); }

QString buildDate() {
  // The compiler pads a one-digit day with a space ("Sep  4 2022"); people read it with one.
  return QString::fromLatin1(__DATE__).simplified();
}

QString buildTime() { return QString::fromLatin1(__TIME__); }

}  // namespace zyr
