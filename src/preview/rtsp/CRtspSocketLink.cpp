/*
 * Runs one TCP connection over a non-blocking IPv4 socket. connect() puts the descriptor into
 * socket_ only once the connection stands; startReceiving() needs it there and starts the thread
 * that polls in short slices and hands over what it reads. threadMutex_ guards starting and
 * joining that thread, while sendMutex_ keeps close() from releasing the descriptor in the middle
 * of a send(). After the peer ends the connection the descriptor stays in socket_ until close()
 * runs.
 */
#include "preview/rtsp/CRtspSocketLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "log/LogObject.h"

namespace {

// A dotted address is converted without a lookup. For a name the first result is taken, and the
// hints restrict the results to IPv4, which makes the cast to sockaddr_in valid.
bool resolve(const std::string& host, in_addr& out) {
  if (inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

CRtspSocketLink::~CRtspSocketLink() { close(); }

CRtspSocketLink::ConnectResult CRtspSocketLink::connect(const std::string& host, std::uint16_t port, int timeoutMs,
                                                        const std::atomic<bool>& cancel) {
  close();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (!resolve(host, address.sin_addr)) return ConnectResult::kFailed;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return ConnectResult::kFailed;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // On a non-blocking socket EINPROGRESS is the normal answer; the loop below waits for the
  // outcome.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return ConnectResult::kFailed;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (cancel.load()) {
      ::close(fd);
      return ConnectResult::kCancelled;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      ::close(fd);
      return ConnectResult::kFailed;
    }
    pollfd p{fd, POLLOUT, 0};
    // Waits for the shorter of the time left and one slice: with 1000 ms left it polls 50 ms and
    // looks at cancel again, with 20 ms left it polls 20.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollSliceMs)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    // A failed connect makes the socket writable too, so only SO_ERROR tells success from refusal.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) break;
    socket_.store(fd);
    return ConnectResult::kConnected;
  }
  ::close(fd);
  return ConnectResult::kFailed;
}

void CRtspSocketLink::startReceiving(ReceiveCallback onReceive, CloseCallback onClose) {
  std::lock_guard lock(threadMutex_);
  if (running_.load() || socket_.load() < 0) return;
  // A thread that ended by itself after the peer's close is still joinable, and assigning over a
  // joinable std::thread terminates the process.
  if (thread_.joinable()) thread_.join();
  onReceive_ = std::move(onReceive);
  onClose_ = std::move(onClose);
  running_.store(true);
  thread_ = std::thread([this] { receiveLoop(); });
}

bool CRtspSocketLink::send(const std::string& bytes) {
  // Held for the whole message, so requests and talk packets sent from different threads cannot
  // mix their bytes.
  std::lock_guard lock(sendMutex_);
  const int fd = socket_.load();
  if (fd < 0) return false;
  std::size_t sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    // One deadline covers the whole message, and it is looked at only when the socket takes
    // nothing. After false, part of the message may already have gone out.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, kPollSliceMs);
  }
  return true;
}

void CRtspSocketLink::close() {
  running_.store(false);
  {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
      // A callback may call close() on the receive thread, which cannot join itself.
      if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
      else
        thread_.join();
    }
  }
  std::lock_guard lock(sendMutex_);
  // The exchange lets one caller alone get the descriptor, so a repeated close() finds -1 and does
  // nothing.
  const int fd = socket_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

void CRtspSocketLink::receiveLoop() {
  pthread_setname_np(pthread_self(), "rtsp-receive");
  std::vector<std::uint8_t> buffer(kReceiveBufferSize);
  const int fd = socket_.load();
  bool closedByPeer = false;
  while (running_.load()) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollSliceMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      closedByPeer = true;
      break;
    }
    if (ready == 0) continue;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n > 0) {
      if (onReceive_) onReceive_(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    // A read of nothing is the peer's close; a failed one ends the link as well.
    closedByPeer = true;
    break;
  }
  // A stop through close() leaves closedByPeer false, so the close callback reports only an end
  // that came from the peer or the socket.
  if (closedByPeer) {
    ZYR_LOG(2, "RTSP connection closed by the peer");
    running_.store(false);
    if (onClose_) onClose_();
  }
}
