#include "device/manager/LinkLocalRoute.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr std::size_t kMaxOutput = 4096;
constexpr const char* kIpTools[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"};

bool validAdapterName(const std::string& name) {
  if (name.empty() || name.size() >= IFNAMSIZ || name == "." || name == ".." || name[0] == '-') return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.' || c == '@' || c == ':';
    if (!plain) return false;
  }
  return true;
}

// The canonical dotted form of a unicast IPv4 address; empty for anything else.
std::string canonicalUnicast(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::string();
  const std::uint32_t host = ntohl(address.s_addr);
  if (host == 0 || host == 0xFFFFFFFFu || (host >> 28) == 0xE) return std::string();
  char out[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &address, out, sizeof out)) return std::string();
  return out;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, int timeoutMs) {
  CommandResult result;
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    result.output = "not an absolute program path";
    return result;
  }
  int pipeFds[2] = {-1, -1};
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.output = std::strerror(errno);
    return result;
  }
  Fd readEnd{pipeFds[0]};
  Fd writeEnd{pipeFds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // A fixed environment: the messages stay in English and nothing of ours reaches the tool.
  char language[] = "LC_ALL=C";
  char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* environment[] = {language, path, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  ::close(writeEnd.fd);
  writeEnd.fd = -1;
  if (spawned != 0) {
    result.output = std::strerror(spawned);
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{readEnd.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      break;
    }
    char buffer[512];
    const ssize_t n = ::read(readEnd.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (result.output.size() < kMaxOutput)
      result.output.append(buffer, std::min(static_cast<std::size_t>(n), kMaxOutput - result.output.size()));
  }
  // A program that closed its output may still run: it gets until the deadline as well.
  int status = 0;
  for (;;) {
    if (timedOut) ::kill(pid, SIGKILL);
    const pid_t ended = ::waitpid(pid, &status, timedOut ? 0 : WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) {
      result.output += "\n(lost track of the program)";
      return result;
    }
    if (ended == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        timedOut = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (timedOut) result.output += "\n(timed out)";
  return result;
}

std::vector<std::string> linkLocalRouteCommand(const std::string& adapter, const std::string& address) {
  const std::string source = canonicalUnicast(address);
  if (!validAdapterName(adapter) || source.empty()) return {};
  for (const char* tool : kIpTools) {
    if (::access(tool, X_OK) == 0)
      return {tool, "-4", "route", "add", kLinkLocalNetwork, "dev", adapter, "src", source};
  }
  return {};
}
