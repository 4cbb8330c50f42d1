/*
 * Plays the device's side of an HTTP exchange for a real client. One thread accepts a connection,
 * reads the request, sends the stored reply and closes, then turns to the next. The calling
 * threads share only the reply and the last body with it, both under the mutex. A target sets the
 * reply before its client sends; the body is stored before the reply goes out, so a client that
 * has its reply can read back what it sent.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Also the longest an idle server takes to notice stop_.
constexpr int kPollMs = 100;
// Bounds each single wait on a connection, not the exchange as a whole.
constexpr int kIoMs = 2000;
constexpr std::size_t kMaxRequest = 1 << 20;

bool waitFor(int fd, short events, int ms) {
  pollfd one{fd, events, 0};
  // none
  return poll(&one, 1, ms) > 0 && (one.revents & (events | POLLHUP | POLLERR)) != 0;
}

// The search starts behind the request line and compares names without regard to case; strtoul
// skips the blank after the colon. "Content-Length: 12" gives 12, a missing or unreadable length
// 0, which means no body.
std::size_t contentLength(const std::string& head) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    constexpr const char kName[] = "Content-Length:";
    if (strncasecmp(head.c_str() + at, kName, sizeof kName - 1) == 0)
      return std::strtoul(head.c_str() + at + sizeof kName - 1, nullptr, 10);
  }
  return 0;
}

}  // namespace

LoopbackHttpServer& LoopbackHttpServer::instance() {
  // Never deleted, so no destructor has to join the thread while the process exits.
  static LoopbackHttpServer* const server = new LoopbackHttpServer;
  return *server;
}

std::shared_ptr<DeviceApi> LoopbackHttpServer::deviceApi(std::size_t maxReplyBytes) const {
  HttpOptions options;
  options.connectTimeoutMs = 1000;
  options.receiveTimeoutMs = 1000;
  options.requestDeadlineMs = 3000;
  options.maxReplyBytes = maxReplyBytes;
  auto api = DeviceApi::create("00:11:22:33:44:55", "127.0.0.1", port_);
  api->setUser("admin").setPassword("fuzz-password").setHttpOptions(options);
  return api;
}

LoopbackHttpServer::LoopbackHttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left 0 for the system to choose, and getsockname tells which it was. A failed
  // socket() ends here too, as bind refuses -1.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  port_ = ntohs(address.sin_port);
  // Started last: the thread uses listener_ at once.
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stop_ = true;
  // Joined before the close, so that the loop never polls a closed descriptor.
  thread_.join();
  close(listener_);
}

void LoopbackHttpServer::setReply(std::string reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

std::string LoopbackHttpServer::lastRequestBody() {
  std::lock_guard lock(mutex_);
  return lastBody_;
}

void LoopbackHttpServer::serve() {
  while (!stop_) {
    if (!waitFor(listener_, POLLIN, kPollMs)) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    handle(connection);
    close(connection);
  }
}

void LoopbackHttpServer::handle(int connection) {
  std::string request;
  std::size_t headEnd = std::string::npos;
  std::size_t wanted = 0;
  char buffer[16384];
  // The request is read whole before the reply goes out: a close with unread bytes would reset
  // the connection and lose the reply.
  while (request.size() < kMaxRequest) {
    // With the blank line at 60 and a length of 12, the request is whole at 76 bytes.
    if (headEnd != std::string::npos && request.size() >= headEnd + 4 + wanted) break;
    if (!waitFor(connection, POLLIN, kIoMs)) return;
    const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, static_cast<std::size_t>(got));
    // Searches all that has come so far, as the blank line may be split between two reads. The two
    // extra characters keep the last header's line end.
    if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos)
      wanted = contentLength(request.substr(0, headEnd + 2));
  }
  std::string reply;
  {
    std::lock_guard lock(mutex_);
    lastBody_ = headEnd == std::string::npos ? std::string() : request.substr(headEnd + 4, wanted);
    // Copied, so that the lock is not held while a slow client takes the reply.
    reply = reply_;
  }
  std::size_t sent = 0;
  while (sent < reply.size()) {
    if (!waitFor(connection, POLLOUT, kIoMs)) return;
    // A client that has gone gives an error here instead of a SIGPIPE, which would end the
    // process.
    const ssize_t put = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) return;
    sent += static_cast<std::size_t>(put);
  }
  shutdown(connection, SHUT_WR);
  // The client reads to the end; its close tells us it has.
  while (waitFor(connection, POLLIN, kIoMs) && recv(connection, buffer, sizeof buffer, 0) > 0) {
  }
}
