#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/text/IniFile.h"

// A folder of the target's own for the files it writes, removed at exit. In memory where the
// system offers it: a file system that flushes a file rewritten in place (as ext4 does) would
// otherwise set the pace of every input.
inline std::string scratchFolder() {
  std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/movanta-fuzz-XXXXXX" : "/tmp/movanta-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  static std::string made;
  made = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
  });
  return pattern;
}

// Points the program's profiles into a scratch folder, so that a target reads no profile of the
// machine and writes none. Once per process, from LLVMFuzzerInitialize.
inline std::string useScratchProfiles() {
  const std::string base = scratchFolder();
  zyr::setAppIniFile(std::wstring(base.begin(), base.end()) + L"/app.ini");
  zyr::setUserIniFile(std::wstring(base.begin(), base.end()) + L"/user.ini");
  return base;
}
