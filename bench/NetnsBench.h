#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace benchsupport {

// Runs inside() in a private network namespace of its own, so that no search or multicast
// traffic of a benchmark leaves through a real interface: the program starts itself again
// through netnsRun (tests/netns-run) and runs inside() there. Where no namespace can be made it
// says why under the benchmark's name and returns 0.
inline int runInOwnNamespace(int argc, char** argv, const char* netnsRun, const char* name,
                             const std::function<int()>& inside) {
  const char* flag = std::getenv("MOVANTA_NETNS");
  if (flag && std::string(flag) == "1") return inside();
  if (const char* why = std::getenv("MOVANTA_NETNS_UNAVAILABLE")) {
    std::printf("%s skipped: %s\n", name, why);
    return 0;
  }
  std::vector<char*> args = {const_cast<char*>(netnsRun)};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(netnsRun, args.data());
  std::printf("%s skipped: cannot run %s: %s\n", name, netnsRun, std::strerror(errno));
  return 0;
}

}  // namespace benchsupport
