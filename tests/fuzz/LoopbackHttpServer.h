#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/http/DeviceApi.h"

// A device's HTTP side for the fuzz targets, on 127.0.0.1 at a port of the system's choosing:
// every connection gets its request read whole (head and Content-Length body) and kept, then the
// reply set last, byte for byte, and the connection closed. One connection at a time, on its
// own thread; every read and write is bounded in time, so a client that stalls cannot hold it.
class LoopbackHttpServer {
 public:
  // The one server of a target, started on first use; its thread runs until the process ends.
  static LoopbackHttpServer& instance();
  // A client of the device behind the server, with credentials (answered only on a challenge)
  // and limits short enough that a stalled exchange ends well within libFuzzer's time-out.
  std::shared_ptr<DeviceApi> deviceApi(std::size_t maxReplyBytes = HttpOptions::kMaxReplyBytes) const;

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  void setReply(std::string reply);
  // The body of the last request read whole (empty before one was).
  std::string lastRequestBody();

 private:
  void serve();
  void handle(int connection);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string reply_;
  std::string lastBody_;
  std::thread thread_;
};
