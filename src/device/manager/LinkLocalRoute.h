#pragma once

// The route that lets this host reach devices still on their link-local address
// (169.254.0.0/16) through an adapter: built as an argument list for the system's "ip" tool and
// run without a shell, so that no adapter name or address can change what the command does.

#include <functional>
#include <string>
#include <vector>

struct CommandResult {
  int exitCode = -1;   // the program's exit code; -1 when it could not run, was killed or timed out
  std::string output;  // what it wrote to stdout and stderr, cut to a few kilobytes
};

// Runs a program from an argument list; argv[0] is its absolute path. Blocks for at most
// timeoutMs, then kills it. Any thread.
using CommandRunner = std::function<CommandResult(const std::vector<std::string>& argv)>;
CommandResult runCommand(const std::vector<std::string>& argv, int timeoutMs);

constexpr const char* kLinkLocalNetwork = "169.254.0.0/16";
constexpr int kRouteCommandTimeoutMs = 5000;

// "ip -4 route add 169.254.0.0/16 dev <adapter> src <address>", argv[0] the first "ip" found in
// the system folders. Empty when the adapter name is not a valid interface name, the address is
// not a unicast dotted IPv4 address, or no "ip" is installed.
std::vector<std::string> linkLocalRouteCommand(const std::string& adapter, const std::string& address);
