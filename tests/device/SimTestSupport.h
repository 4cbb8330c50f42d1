#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceSimulator.h"
#include "device/http/HttpRequest.h"
#include "device/manager/DeviceManager.h"
#include "log/LogObject.h"

namespace simtest {

// What a call bounded by a deadline may take beyond it on a loaded machine under the sanitizers.
inline constexpr std::chrono::milliseconds kDeadlineMargin{1500};

// A TCP endpoint that is bound but never listens: connections to it are refused at once, and
// no other program can start listening there while the object lives.
class DeadEndpoint {
 public:
  // Takes the first of 127.0.0.200 ... that has the port free.
  explicit DeadEndpoint(std::uint16_t port) {
    for (int i = 0; i < 50 && fd_ < 0; ++i) {
      const std::string address = DeviceSimulator::loopbackAddress(i, "127.0.0.200");
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(port);
      ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        fd_ = fd;
        address_ = address;
      } else {
        ::close(fd);
      }
    }
  }
  ~DeadEndpoint() {
    if (fd_ >= 0) ::close(fd_);
  }
  DeadEndpoint(const DeadEndpoint&) = delete;
  DeadEndpoint& operator=(const DeadEndpoint&) = delete;
  bool valid() const { return fd_ >= 0; }
  const std::string& address() const { return address_; }

 private:
  int fd_ = -1;
  std::string address_;
};

// A listening socket that never accepts: a connection attempt to it stays in its queue, where
// the test can see it.
class QuietListener {
 public:
  QuietListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    socklen_t length = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~QuietListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  QuietListener(const QuietListener&) = delete;
  QuietListener& operator=(const QuietListener&) = delete;
  std::uint16_t port() const { return port_; }
  bool hasPendingConnection() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  void dropPending() {
    while (hasPendingConnection()) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) break;
      ::close(c);
    }
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Collects every log line written while it lives.
class LogCapture {
 public:
  LogCapture() {
    GetLogInstance()->setListener([this](int, const std::string& line) {
      std::lock_guard<std::mutex> guard(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogCapture() { GetLogInstance()->setListener(nullptr); }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
  }
  std::string text() const {
    std::string all;
    for (const auto& line : lines()) all += line + "\n";
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Limits short enough that a silent device fails a test in about a second.
inline HttpOptions quickOptions() {
  HttpOptions options;
  options.connectTimeoutMs = 1000;
  options.receiveTimeoutMs = 500;
  return options;
}

// A device config on its own loopback address with a free port.
inline SimDeviceConfig deviceConfig(int index, SimAuth auth = SimAuth::Digest) {
  SimDeviceConfig c;
  c.mac = DeviceSimulator::macAddress(index);
  c.address = DeviceSimulator::loopbackAddress(index);
  c.httpPort = 0;
  c.auth = auth;
  return c;
}

// Adds the device to the simulator and lists it with the device manager at its address and HTTP
// port, as a search would; null (with the reason as a test failure) when it cannot be served.
inline std::shared_ptr<SimDevice> addListedDevice(DeviceSimulator& simulator, zyr::DeviceManager& manager,
                                                  const SimDeviceConfig& config) {
  std::string error;
  auto device = simulator.addDevice(config, &error);
  EXPECT_TRUE(device) << error;
  if (!device) return device;
  auto info = std::make_shared<zyr::DeviceInfo>(device->mac());
  info->ip = device->address();
  info->httpPort = device->httpPort();
  manager.addOrUpdateDevice(info);
  return device;
}

// Bytes no text function survives: NULs, high bytes, CR LF.
inline std::string binaryBlob(std::size_t size) {
  std::string blob(size, '\0');
  for (std::size_t i = 0; i < size; ++i) blob[i] = static_cast<char>((i * 131 + 7) % 256);
  blob[0] = 'C';
  blob[1] = '\0';
  return blob;
}

}  // namespace simtest
