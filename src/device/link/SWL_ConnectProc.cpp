/*
 * Makes TCP connects that can be resumed and cancelled, either on the caller's thread or on one
 * worker thread. Both asynchronous calls go through startAsync to runAsync, which uses the same
 * Connect and ConnectLink as a direct caller. A socket still connecting stays in pending_ between
 * calls, and connectMutex_ keeps two calls from driving it at once. Destroy sets cancel_ first,
 * which Connect checks before each slice and startAsync before each start.
 */
#include "device/link/SWL_ConnectProc.h"

#include <netinet/in.h>

#include <cstring>
#include <new>
#include <system_error>

#include "core/system/CrashDump.h"
#include "device/link/SWL_Portable.h"
#include "device/link/SWL_TCPLink.h"

SWL_ConnectProc* SWL_ConnectProc::Create(const char* address, uint16_t port) {
  if (!address || std::strlen(address) > kMaxAddressLength) return nullptr;
  uint32_t parsed = 0;
  const bool valid = SWL_ParseIPv4(address, &parsed) == 0;
  // The interface hands out a plain pointer that only Destroy frees.
  return new (std::nothrow) SWL_ConnectProc(parsed, valid, port, address);
}

SWL_ConnectProc::SWL_ConnectProc(uint32_t address, bool valid, uint16_t port, const char* text)
    : address_(address), valid_(valid), port_(port) {
  // The array is zero-filled and Create admits at most 15 characters, so the sixteenth byte
  // remains the terminator.
  std::memcpy(text_, text, std::strlen(text));
}

SWL_ConnectProc::~SWL_ConnectProc() {
  SWL_socket_t pending = pending_.exchange(SWL_INVALID_SOCKET);
  SWL_CloseSocket(&pending);
}

int SWL_ConnectProc::Destroy(SWL_ConnectProc* connector) {
  if (!connector) return 0;
  // Set before the lock is taken, so a start that gets the lock afterwards is refused and no new
  // worker appears once the thread is moved out.
  connector->cancel_ = true;
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(connector->asyncStartMutex_);
    // Moved out so that the join runs without the mutex; a callback that starts another connect
    // needs that mutex, and joining under it would deadlock.
    worker = std::move(connector->asyncThread_);
  }
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id()) {
      // Called from the callback: the worker frees the connector when the callback returns.
      worker.detach();
      connector->deleteOnThreadExit_ = true;
      return 0;
    }
    worker.join();
  }
  delete connector;
  return 0;
}

// For example, 2500 gives 1000, 1000 and 500. Zero or a negative time-out still gives one slice,
// so Connect makes at least one attempt.
std::vector<int> SWL_ConnectProc::TimeoutSlices(int timeoutMs) {
  if (timeoutMs <= 0) return {kSliceMs};
  std::vector<int> slices(static_cast<size_t>(timeoutMs / kSliceMs), kSliceMs);
  if (timeoutMs % kSliceMs != 0) slices.push_back(timeoutMs % kSliceMs);
  return slices;
}

SWL_socket_t SWL_ConnectProc::Connect(int timeoutMs) {
  std::lock_guard<std::mutex> lock(connectMutex_);
  if (!valid_ || cancel_) return SWL_INVALID_SOCKET;
  // A socket left by a timed-out call is taken up again instead of starting a second connect.
  SWL_socket_t socket = pending_.load();
  if (socket < 0) {
    socket = SWL_CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket < 0) {
      SWL_PRINT_ERROR();
      return SWL_INVALID_SOCKET;
    }
    pending_ = socket;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = address_;
  target.sin_port = htons(port_);
  for (const int slice : TimeoutSlices(timeoutMs)) {
    if (cancel_) break;
    switch (SWL_ConnectStep(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target, slice)) {
      case SWL_ConnectOutcome::Connected:
        // The socket now belongs to the caller; left in pending_, it would be closed by the
        // destructor.
        pending_ = SWL_INVALID_SOCKET;
        return socket;
      case SWL_ConnectOutcome::TimedOut:
        continue;
      case SWL_ConnectOutcome::Failed:
        // Refused or unreachable: this socket is spent, and the next call starts afresh.
        pending_ = SWL_INVALID_SOCKET;
        SWL_CloseSocket(&socket);
        return SWL_INVALID_SOCKET;
    }
  }
  // Timed out (or cancelled): the connect goes on and the next call continues it.
  return SWL_INVALID_SOCKET;
}

SWL_TCPLink* SWL_ConnectProc::ConnectLink(int timeoutMs) {
  SWL_socket_t socket = Connect(timeoutMs);
  if (socket < 0) return nullptr;
  SWL_TCPLink* link = SWL_TCPLink::Create(socket, address_, port_);
  // Without a link to own it, the connected socket is still this function's to close.
  if (!link) SWL_CloseSocket(&socket);
  return link;
}

int SWL_ConnectProc::AsyncConnectLink(LinkCallback callback, void* user, int timeoutMs) {
  return startAsync(true, callback, nullptr, user, timeoutMs);
}

int SWL_ConnectProc::AsyncConnect(SocketCallback callback, void* user, int timeoutMs) {
  return startAsync(false, nullptr, callback, user, timeoutMs);
}

int SWL_ConnectProc::startAsync(bool wantLink, LinkCallback linkCallback, SocketCallback socketCallback, void* user,
                                int timeoutMs) {
  zyr::prepareCrashDumpThread();
  std::lock_guard<std::mutex> lock(asyncStartMutex_);
  // A cancelled connector also answers kAsyncBusy.
  if (busy_ || cancel_) return kAsyncBusy;
  // The previous worker has finished (it was not busy any more); collect it.
  if (asyncThread_.joinable()) asyncThread_.join();
  // Set before the thread exists: a fast worker could otherwise clear the flag first and leave it
  // stuck at true.
  busy_ = true;
  try {
    asyncThread_ =
        std::thread(&SWL_ConnectProc::runAsync, this, wantLink, linkCallback, socketCallback, user, timeoutMs);
  } catch (const std::system_error&) {
    busy_ = false;
    SWL_PRINT_ERROR();
    return kAsyncThreadFailed;
  }
  return kAsyncStarted;
}

void SWL_ConnectProc::runAsync(bool wantLink, LinkCallback linkCallback, SocketCallback socketCallback, void* user,
                               int timeoutMs) {
  try {
    if (wantLink) {
      SWL_TCPLink* link = ConnectLink(timeoutMs);
      if (linkCallback) {
        linkCallback(link, user, 0);
      } else {
        SWL_TCPLink::Destroy(link);
      }
    } else {
      SWL_socket_t socket = Connect(timeoutMs);
      if (socketCallback) {
        socketCallback(socket, user, 0);
      } else {
        SWL_CloseSocket(&socket);
      }
    }
  } catch (...) {
    // Nothing may cross the worker thread.
  }
  // Cleared only after the callback, so a callback that starts another connect gets kAsyncBusy
  // rather than making the worker join itself. The delete must stay last, as no member may be
  // touched after it.
  busy_ = false;
  if (deleteOnThreadExit_) delete this;
}
