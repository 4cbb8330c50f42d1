/*
 * Plays the far end of a framed link for tests. Some functions open connected sockets, some build
 * link bytes, and the rest send those bytes or wait for a reply or an end of stream. In both kinds
 * of pair the first socket is non-blocking and the second stays blocking. The frame, heartbeat and
 * chunk builders go through linkHeader, so they differ in the length word and in what follows the
 * header. FullListener works apart from the pairs: it fills its own queue on construction and
 * frees it when drain is called.
 */
#include "LinkTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "device/link/SWL_LinkWire.h"

namespace linktest {

namespace {

// The current flags are read first so that only O_NONBLOCK changes.
void setBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

// Clamped to 0 because poll takes a negative timeout as no limit at all; with 0 it still reports
// data that is already there.
int remaining(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

SocketPair makeUnixPair() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
  // Each end of a socketpair has its own file status flags, so the other end stays blocking.
  setBlocking(fds[0], false);
  return {fds[0], fds[1]};
}

int listenLoopback(int backlog, uint16_t* port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      listen(listener, backlog) != 0)
    throw std::runtime_error("listen");
  // The bind left the port at 0, so the kernel chose one; it is known only once getsockname has
  // overwritten sa.
  socklen_t length = sizeof sa;
  getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &length);
  if (port) *port = ntohs(sa.sin_port);
  return listener;
}

SocketPair makeTcpPair() {
  uint16_t port = 0;
  int listener = listenLoopback(1, &port);
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  // This succeeds before anyone accepts, because the kernel completes the handshake into the
  // listener's queue; one thread can therefore do both steps. The client must still be blocking
  // here, or connect could return with the handshake in progress.
  if (connect(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throw std::runtime_error("connect");
  const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  closeFd(listener);
  if (server < 0) throw std::runtime_error("accept");
  setBlocking(client, false);
  return {client, server};
}

// Setting the descriptor to -1 makes a second call do nothing, instead of closing a number the
// system may have reused.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The encoder writes a complete header, then its first four bytes give way to mark, so a script
// can send any mark. A longer mark is cut to four characters; a shorter one shortens the whole
// header, since replace does not pad.
std::string linkHeader(std::string_view mark, int32_t length) {
  unsigned char bytes[LINK_HEADER::kSize];
  SWL_EncodeLinkHeader(length, bytes);
  std::string out(reinterpret_cast<char*>(bytes), sizeof bytes);
  out.replace(0, 4, std::string(mark).substr(0, 4));
  return out;
}

std::string frame(std::string_view payload) {
  return linkHeader("1111", static_cast<int32_t>(payload.size())) + std::string(payload);
}

std::string heartbeat() { return linkHeader("1111", 0); }

std::string chunk(uint32_t messageId, uint32_t count, uint32_t total, uint32_t index, uint32_t slot,
                  std::string_view data, int64_t chunkLength) {
  // A negative chunkLength means the real size of data. Any other value is written as given, so a
  // script can announce a length that differs from the bytes that follow.
  const CHUNK_HEADER header{messageId,
                            count,
                            total,
                            index,
                            chunkLength < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(chunkLength),
                            slot};
  unsigned char bytes[CHUNK_HEADER::kSize];
  SWL_EncodeChunkHeader(header, bytes);
  // The link header carries kChunk in place of a byte count; the size stands in the chunk header.
  return linkHeader("1111", LINK_HEADER::kChunk) + std::string(reinterpret_cast<char*>(bytes), sizeof bytes) +
         std::string(data);
}

std::string chunked(uint32_t messageId, uint32_t slot, std::string_view message, uint32_t pieces) {
  std::string out;
  // Rounded up, so the last pieces may be short or empty: 10 bytes in 3 pieces go out as 4, 4 and
  // 2, and 5 bytes in 4 pieces as 2, 2, 1 and 0. The indexes sent start at 1, and pieces must not
  // be 0.
  const size_t step = (message.size() + pieces - 1) / pieces;
  for (uint32_t i = 0; i < pieces; ++i) {
    const size_t begin = std::min(message.size(), i * step);
    const size_t end = i + 1 == pieces ? message.size() : std::min(message.size(), begin + step);
    out += chunk(messageId, pieces, static_cast<uint32_t>(message.size()), i + 1, slot,
                 message.substr(begin, end - begin));
  }
  return out;
}

void writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error that is thrown below, where SIGPIPE
    // would end the test program.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("peer write failed");
    done += static_cast<size_t>(n);
  }
}

bool readExactly(int fd, size_t n, std::string* out, std::chrono::milliseconds limit) {
  // One deadline covers the whole read, so a sender that trickles bytes cannot extend it. On
  // failure out is left untouched, and bytes already received are gone.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string data(n, '\0');
  size_t got = 0;
  while (got < n) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, remaining(deadline)) <= 0) return false;
    // The socket may be blocking, so MSG_DONTWAIT keeps recv from waiting past the deadline if
    // poll's report no longer holds.
    const ssize_t r = recv(fd, data.data() + got, n - got, MSG_DONTWAIT);
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  if (out) *out = std::move(data);
  return true;
}

bool seesEndOfStream(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, remaining(deadline)) <= 0) return false;
    // Data that arrives before the end is read and thrown away.
    const ssize_t r = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (r == 0) return true;
    if (r < 0 && errno != EAGAIN && errno != EINTR) return true;
  }
}

FullListener::FullListener() {
  listener = listenLoopback(0, &port);
  // Lets the accept loop in drain stop at an empty queue instead of blocking.
  fcntl(listener, F_SETFL, fcntl(listener, F_GETFL, 0) | O_NONBLOCK);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  // The queue of a backlog of 0 holds one; the kernel may take one more while it fills.
  for (int i = 0; i < 3; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The result is ignored: a non-blocking connect normally returns while the handshake is still
    // under way.
    connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    fillers.push_back(fd);
  }
  // Gives the handshakes time to fill the queue before the test makes its own connect.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void FullListener::drain() {
  // Closed before accepting, so that those still retrying cannot take the places being freed.
  // Clearing the list keeps the destructor from closing them twice.
  for (int fd : fillers) close(fd);
  fillers.clear();
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    accepted.push_back(fd);
  }
}

FullListener::~FullListener() {
  for (int fd : fillers) close(fd);
  for (int fd : accepted) close(fd);
  close(listener);
}

}  // namespace linktest
