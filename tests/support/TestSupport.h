#pragma once

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

// Path of a file below tests/fixtures.
std::string fixturePath(const std::string& name);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// Polls until the condition holds or the time is up; every wait in a test is bounded.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace testsupport
