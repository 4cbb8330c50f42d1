#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The TCP connection of one RTSP session and its receive thread. connect() gives up at its
// time-out or as soon as the cancel flag is set; the receive thread hands every read to the
// receive callback and tells the close callback once when the peer closes or the socket fails.
class CRtspSocketLink {
 public:
  enum class ConnectResult { kConnected, kFailed, kCancelled };
  static constexpr std::size_t kReceiveBufferSize = 65536;
  // How often a blocked connect or receive looks at the cancel and stop flags.
  static constexpr int kPollSliceMs = 50;

  // Both called on the receive thread.
  using ReceiveCallback = std::function<void(const std::uint8_t* data, std::size_t length)>;
  using CloseCallback = std::function<void()>;

  CRtspSocketLink() = default;
  ~CRtspSocketLink();
  CRtspSocketLink(const CRtspSocketLink&) = delete;
  CRtspSocketLink& operator=(const CRtspSocketLink&) = delete;

  // host: a dotted IPv4 address or a name. Blocks the caller up to timeoutMs.
  ConnectResult connect(const std::string& host, std::uint16_t port, int timeoutMs, const std::atomic<bool>& cancel);
  void startReceiving(ReceiveCallback onReceive, CloseCallback onClose);
  // Sends all bytes, waiting up to the send time-out for room; false when the link is down.
  // Any thread.
  bool send(const std::string& bytes);
  // Stops the receive thread (not waiting for it when called on it) and closes the socket.
  // Any thread.
  void close();
  bool isOpen() const { return socket_.load() >= 0; }

  static constexpr int kSendTimeoutMs = 2000;

 private:
  void receiveLoop();

  std::atomic<int> socket_{-1};
  std::atomic<bool> running_{false};
  std::mutex sendMutex_;
  std::mutex threadMutex_;
  std::thread thread_;
  ReceiveCallback onReceive_;
  CloseCallback onClose_;
};
