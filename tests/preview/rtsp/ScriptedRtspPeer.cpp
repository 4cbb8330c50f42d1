/*
 * Plays a fixed list of replies to one client from a thread of its own. The constructor binds and
 * listens before it starts the thread, so a client can connect as soon as the object exists. The
 * thread collects bytes until a blank line ends a request, records it and sends the next reply;
 * the mutex guards the two records that tests read meanwhile.
 */
#include "ScriptedRtspPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A chunk of 0 becomes 1, because the send loop in serve advances by chunk_ and would not end
// otherwise.
ScriptedRtspPeer::ScriptedRtspPeer(std::vector<std::string> replies, std::size_t chunk)
    : replies_(std::move(replies)), chunk_(chunk ? chunk : 1) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0) return;
  // Binding with port 0 lets the system choose a free port, which is read back here. When bind or
  // listen fails, port_ stays 0 and no thread starts.
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The thread polls for 50 ms at a time and so notices stop_ soon. It must be joined before the
// listener it uses is closed.
ScriptedRtspPeer::~ScriptedRtspPeer() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::string ScriptedRtspPeer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> ScriptedRtspPeer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// One connection is accepted in the peer's lifetime; after it ends, the thread finishes.
void ScriptedRtspPeer::serve() {
  int fd = -1;
  while (!stop_.load() && fd < 0) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) fd = accept(listener_, nullptr, nullptr);
  }
  std::string pending;
  std::size_t next = 0;
  while (!stop_.load() && fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    {
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t end;
    // One read may hold several requests or part of one; the rest stays in pending for the next
    // read.
    while ((end = pending.find("\r\n\r\n")) != std::string::npos) {
      const std::string request = pending.substr(0, end + 4);
      pending.erase(0, end + 4);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      std::string cseq;
      const std::size_t at = request.find("CSeq: ");
      if (at != std::string::npos) cseq = request.substr(at + 6, request.find("\r\n", at) - at - 6);
      // Once the script is used up, requests are still recorded but get no answer.
      if (next >= replies_.size()) continue;
      std::string reply = replies_[next++];
      if (reply == "<close>") {
        ::close(fd);
        // The -1 ends the outer loop and prevents a second close below.
        fd = -1;
        break;
      }
      if (reply == "<silent>") continue;
      for (std::size_t i; (i = reply.find("{CSEQ}")) != std::string::npos;) reply.replace(i, 6, cseq);
      for (std::size_t sent = 0; sent < reply.size(); sent += chunk_)
        send(fd, reply.data() + sent, std::min(chunk_, reply.size() - sent), MSG_NOSIGNAL);
    }
  }
  if (fd >= 0) ::close(fd);
}
