#pragma once

#include <cstdlib>
#include <string>

#include "core/text/IniFile.h"

// Points the program's profiles at an empty folder of the target's own, so that a target reads
// no profile of the machine and writes none. Once per process, from LLVMFuzzerInitialize.
inline std::string useScratchProfiles() {
  char pattern[] = "/tmp/movanta-fuzz-XXXXXX";
  const char* folder = mkdtemp(pattern);
  if (!folder) std::abort();
  const std::string base(folder);
  zyr::setAppIniFile(std::wstring(base.begin(), base.end()) + L"/app.ini");
  zyr::setUserIniFile(std::wstring(base.begin(), base.end()) + L"/user.ini");
  return base;
}
