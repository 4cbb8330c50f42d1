#pragma once

// Connects to one IPv4 address and port with a time-out cut into one-second slices, on the
// caller's thread or on a worker thread. A connect that timed out stays pending, so the next
// call continues it; one that failed outright is closed.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "device/link/SWL_Public.h"

class SWL_TCPLink;

class SWL_ConnectProc {
 public:
  // Called on the connector's worker thread with the result and the caller's user value.
  using LinkCallback = void (*)(SWL_TCPLink* link, void* user, int reserved);
  using SocketCallback = void (*)(SWL_socket_t socket, void* user, int reserved);

  static constexpr int kSliceMs = 1000;
  static constexpr size_t kMaxAddressLength = 15;

  enum AsyncResult { kAsyncStarted = 0, kAsyncBusy = 1, kAsyncThreadFailed = 2 };

  // A connector for a dotted IPv4 text of at most 15 characters; null for a longer or null
  // text. A text that is not an address gives a connector whose connects fail at once.
  static SWL_ConnectProc* Create(const char* address, uint16_t port);
  // Cancels, waits for the worker thread (not when called from its callback), closes a pending
  // socket and frees the connector; 0.
  static int Destroy(SWL_ConnectProc* connector);

  // The connected socket, now the caller's, or -1. Calls on one connector run one at a time.
  SWL_socket_t Connect(int timeoutMs);
  // Connect, then a link on the socket with this connector's address and port; null on failure.
  SWL_TCPLink* ConnectLink(int timeoutMs);
  // ConnectLink or Connect on a worker thread, then the callback with the result.
  int AsyncConnectLink(LinkCallback callback, void* user, int timeoutMs);
  int AsyncConnect(SocketCallback callback, void* user, int timeoutMs);

  // The waits a time-out is cut into: whole seconds, then the remainder; 0 gives one second.
  static std::vector<int> TimeoutSlices(int timeoutMs);
  const char* AddressText() const { return text_; }
  uint16_t Port() const { return port_; }
  // The socket of a connect still in progress, or -1.
  SWL_socket_t PendingSocket() const { return pending_.load(); }

 private:
  SWL_ConnectProc(uint32_t address, bool valid, uint16_t port, const char* text);
  ~SWL_ConnectProc();
  SWL_ConnectProc(const SWL_ConnectProc&) = delete;
  SWL_ConnectProc& operator=(const SWL_ConnectProc&) = delete;

  int startAsync(bool wantLink, LinkCallback linkCallback, SocketCallback socketCallback, void* user, int timeoutMs);
  void runAsync(bool wantLink, LinkCallback linkCallback, SocketCallback socketCallback, void* user, int timeoutMs);

  char text_[kMaxAddressLength + 1] = {};
  const uint32_t address_;  // network order
  const bool valid_;
  const uint16_t port_;

  std::atomic<SWL_socket_t> pending_{SWL_INVALID_SOCKET};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> deleteOnThreadExit_{false};

  std::mutex connectMutex_;
  std::mutex asyncStartMutex_;
  std::thread asyncThread_;
};
