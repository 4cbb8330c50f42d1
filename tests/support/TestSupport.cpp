/*
 * Gives the tests bounded waiting, plain file access, child programs with captured output, and a
 * check that the network is a private one. Each helper keeps its state in locals, so they can be
 * called in any order. Failures come back as values rather than exceptions: an empty string from
 * readFile, false from waitFor, -1 from runProgram.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

std::string fixturePath(const std::string& name) {
  const char* root = std::getenv("MOVANTA_FIXTURES");
  // Without the variable the path is relative, so it then depends on the working directory of the
  // test.
  return std::string(root ? root : "tests/fixtures") + "/" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // The condition is asked once more at the deadline, so one that came true during the last
    // sleep still counts.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int runProgram(const std::vector<std::string>& argv, std::string* output, std::chrono::milliseconds limit) {
  if (argv.empty()) return -1;
  int pipeFds[2];
  // Close-on-exec keeps the original descriptors out of the started program; the copies made by
  // dup2 lose the flag and survive the exec.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    execvp(args[0], args.data());
    _exit(127);
  }
  // While the parent held a write end, read would never report the end of the output.
  close(pipeFds[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd fd{pipeFds[0], POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  // The kill must precede waitpid, which would otherwise wait for a program that is still running.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output) *output = text;
  if (timedOut || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string privateNetworkProblem() {
  if (const char* why = std::getenv("MOVANTA_NETNS_UNAVAILABLE")) return why;
  const char* inside = std::getenv("MOVANTA_NETNS");
  if (!inside || std::string(inside) != "1") return "not run through tests/netns-run";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "cannot list the interfaces";
  std::string other;
  // Loopback alone is accepted; with several other interfaces the last one listed is named.
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    if (entry->ifa_name && std::string(entry->ifa_name) != "lo") other = entry->ifa_name;
  freeifaddrs(list);
  if (!other.empty()) return "interface " + other + " is not private to this test";
  return {};
}

}  // namespace testsupport
