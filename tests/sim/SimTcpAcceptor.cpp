/*
 * Accepts TCP connections for simulated devices on one acceptor thread and serves each connection
 * on a thread of its own. listen() adds a listening socket to listeners_, acceptLoop() polls these
 * and puts accepted clients into connections_, and finished ones are joined and closed between
 * polls. mutex_ guards both lists, and a pipe wakes the poll when something changes. Closing a
 * device or stopping shuts sockets down first; descriptors are closed later, once no thread still
 * uses them.
 */
#include "SimTcpAcceptor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kListenBacklog = 128;
// How long the acceptor sleeps at most between looking for finished connections to reap.
constexpr int kAcceptPollMs = 200;

}  // namespace

SimTcpAcceptor::SimTcpAcceptor(ConnectionHandler serve, ConnectionFactory makeConnection, ListenerFactory makeListener)
    : serve_(std::move(serve)), makeConnection_(std::move(makeConnection)), makeListener_(std::move(makeListener)) {
  // Made before the thread starts, since the loop polls it. If it fails, poll ignores the negative
  // descriptor and wake() does nothing, so changes are noticed at the next poll timeout.
  if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  acceptor_ = std::thread([this] { acceptLoop(); });
}

SimTcpAcceptor::~SimTcpAcceptor() { stop(); }

// Returns the bound port, or 0 on failure with the reason in error when that is given.
std::uint16_t SimTcpAcceptor::listen(const std::shared_ptr<SimDevice>& device, std::uint16_t port, std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return std::uint16_t{0};
  };
  if (!device) return fail("no device");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, device->address().c_str(), &address.sin_addr) != 1)
    return fail("bad address " + device->address());
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::strerror(errno));
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kListenBacklog) != 0) {
    // Built before the close, which may overwrite errno.
    const std::string why = device->address() + ":" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return fail(why);
  }
  // With port 0 the system picks one, and the address is read back to learn which.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);

  std::shared_ptr<Listener> listener = makeListener_ ? makeListener_() : std::make_shared<Listener>();
  listener->device = device;
  listener->fd = fd;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Checked under the lock, so a listener cannot slip into the list after stop() has emptied it
    // and leave its socket open.
    if (stopping_.load()) {
      ::close(fd);
      return fail("the server has stopped");
    }
    listeners_.push_back(std::move(listener));
  }
  wake();
  return ntohs(address.sin_port);
}

void SimTcpAcceptor::closeDevice(const std::string& mac, OpenConnections connections) {
  closeMatching([&mac](const SimDevice& device) { return device.mac() == mac; }, connections);
}

void SimTcpAcceptor::closeDevice(const SimDevice& device, OpenConnections connections) {
  // Compares identity, so another device with the same MAC address keeps its listeners.
  closeMatching([&device](const SimDevice& candidate) { return &candidate == &device; }, connections);
}

void SimTcpAcceptor::closeMatching(const std::function<bool(const SimDevice&)>& matches, OpenConnections connections) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (const auto& listener : listeners_) {
    if (listener->removed || !matches(*listener->device)) continue;
    listener->removed = true;
    // Linux drops a listening socket's queue and refuses new connections on shutdown; the
    // acceptor closes the descriptor when it next looks at its list.
    ::shutdown(listener->fd, SHUT_RDWR);
  }
  if (connections == OpenConnections::kEnd) {
    // Shutdown ends a blocked read in the serving thread, while the descriptor stays reserved
    // until that thread is joined. A connection holds its listener, so this also finds those whose
    // listener was removed earlier.
    for (auto& c : connections_)
      if (matches(*c->listener->device)) ::shutdown(c->fd, SHUT_RDWR);
  }
  wake();
}

// The visitor runs with mutex_ held, so it must not call back into methods that lock it, such as
// closeDevice() or pause().
void SimTcpAcceptor::forEachConnection(const std::function<void(Connection&)>& visit) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto& c : connections_) visit(*c);
}

// Returns true when the time has passed and false as soon as a stop is requested; zero or less
// just reports the state.
bool SimTcpAcceptor::pause(int ms) {
  if (ms <= 0) return !stopping_.load();
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

bool SimTcpAcceptor::requestStop() {
  if (stopping_.exchange(true)) return false;
  // A thread in pause() holds the mutex from its check of the flag until it sleeps, so taking it
  // here keeps the notification from falling in between.
  std::lock_guard<std::mutex> guard(mutex_);
  stopSignal_.notify_all();
  return true;
}

// The acceptor is joined first, so no connection can be added after the list is taken. Must not be
// called from a serving thread, which would have to join itself.
void SimTcpAcceptor::stop() {
  requestStop();
  if (stopped_.exchange(true)) return;
  wake();
  if (acceptor_.joinable()) acceptor_.join();
  std::list<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& c : connections_) ::shutdown(c->fd, SHUT_RDWR);
    // Taken out of the shared list so that the joins run without the lock, which a serving thread
    // may need in order to finish.
    connections.swap(connections_);
  }
  for (auto& c : connections) {
    if (c->thread.joinable()) c->thread.join();
    ::close(c->fd);
  }
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto& listener : listeners_) ::close(listener->fd);
  listeners_.clear();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SimTcpAcceptor::wake() {
  // The pipe does not block; when it is full a wake-up is already pending, so a failed write loses
  // nothing.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "w", 1);
}

void SimTcpAcceptor::reapConnections() {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if ((*it)->done.load()) {
        // Leaves the list under the lock before its descriptor is closed, so closeMatching()
        // cannot shut down a number that has since been reused.
        finished.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : finished) {
    c->thread.join();
    ::close(c->fd);
  }
}

void SimTcpAcceptor::acceptLoop() {
  std::vector<pollfd> fds;
  std::vector<std::shared_ptr<Listener>> polled;
  while (!stopping_.load()) {
    fds.clear();
    polled.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    {
      std::lock_guard<std::mutex> guard(mutex_);
      for (auto it = listeners_.begin(); it != listeners_.end();) {
        // Removed listeners are closed here, between two polls, so a descriptor is not closed
        // while poll is watching it.
        if ((*it)->removed) {
          ::close((*it)->fd);
          it = listeners_.erase(it);
          continue;
        }
        fds.push_back({(*it)->fd, POLLIN, 0});
        polled.push_back(*it);
        ++it;
      }
    }
    const int ready = ::poll(fds.data(), fds.size(), kAcceptPollMs);
    reapConnections();
    if (ready <= 0) continue;
    if (fds[0].revents) {
      char drain[64];
      // Empties the pipe, or the next poll would return at once; the read ends because the pipe
      // does not block.
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      const int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::unique_ptr<Connection> connection = makeConnection_ ? makeConnection_() : std::make_unique<Connection>();
      connection->fd = client;
      // Entry 0 of fds is the wake pipe, so the listener of fds[i] is at i - 1. The copied
      // pointers keep it alive even if it leaves the list.
      connection->listener = polled[i - 1];
      Connection* raw = connection.get();
      std::lock_guard<std::mutex> guard(mutex_);
      // The device may have been closed or a stop requested since the poll returned, so the client
      // is dropped instead of served.
      if (stopping_.load() || raw->listener->removed) {
        ::close(client);
        continue;
      }
      // Started under the lock, so others see the connection only with its thread set. The raw
      // pointer stays valid because the object is freed only after the join.
      raw->thread = std::thread([this, raw] {
        serve_(*raw);
        raw->done.store(true);
      });
      connections_.push_back(std::move(connection));
    }
  }
}
