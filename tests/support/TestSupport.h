#pragma once

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Path of a file below tests/fixtures.
std::string fixturePath(const std::string& name);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// Polls until the condition holds or the time is up; every wait in a test is bounded.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Runs a program (looked up in PATH, no shell) with stdin from /dev/null. Its exit code; -1 when it
// cannot start, is killed by a signal or outlives the limit (it is then killed). stdout and stderr
// go to *output when given.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               std::chrono::milliseconds limit = std::chrono::seconds(60));

// Empty when the program runs inside the private network namespace of tests/netns-run (only a
// loopback interface, multicast on it); otherwise why not, for GTEST_SKIP. Tests that send search
// or multicast traffic run only where this is empty, so nothing leaves through a real interface.
std::string privateNetworkProblem();

}  // namespace testsupport
