#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimDevice.h"

// The TCP side the simulator's servers share: listening sockets on the devices' own loopback
// addresses, one thread that accepts on all of them, a thread per connection and the reaping of
// the finished ones. The server behind it says how a connection is served; faults such as delays
// and silence then block only their own connection. stop() leaves no thread behind, and every
// wait on the way out is bounded by a stop signal or a short poll. Every call may come from any
// thread, connection threads included, except stop(), which joins them.
class SimTcpAcceptor {
 public:
  // One listening socket, for one device. A server that keeps more per socket derives from it.
  struct Listener {
    virtual ~Listener() = default;
    std::shared_ptr<SimDevice> device;
    int fd = -1;
    bool removed = false;  // guarded by the acceptor's lock
  };
  // One accepted connection and the thread that serves it. A server that keeps more per
  // connection derives from it.
  struct Connection {
    virtual ~Connection() = default;
    int fd = -1;
    std::shared_ptr<Listener> listener;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  // Called on the connection's own thread; the connection ends when it returns.
  using ConnectionHandler = std::function<void(Connection&)>;
  // Make the server's own kind of connection (called on the acceptor thread) and of listener
  // (called on the thread that calls listen()); empty: the plain kind.
  using ConnectionFactory = std::function<std::unique_ptr<Connection>()>;
  using ListenerFactory = std::function<std::shared_ptr<Listener>()>;
  // Whether closeDevice() also ends the device's open connections.
  enum class OpenConnections { kKeep, kEnd };

  explicit SimTcpAcceptor(ConnectionHandler serve, ConnectionFactory makeConnection = {},
                          ListenerFactory makeListener = {});
  ~SimTcpAcceptor();
  SimTcpAcceptor(const SimTcpAcceptor&) = delete;
  SimTcpAcceptor& operator=(const SimTcpAcceptor&) = delete;

  // Listens on the device's address at port (0: a free one) and accepts there from now on. The
  // port it listens on; 0 with *error set when it cannot, or once the acceptor stops.
  std::uint16_t listen(const std::shared_ptr<SimDevice>& device, std::uint16_t port, std::string* error);
  // The device's listening sockets refuse connections from now on (and with kEnd its open
  // connections end); the acceptor thread closes the sockets on its next round. By MAC, or only
  // that very device (not a later one with its MAC).
  void closeDevice(const std::string& mac, OpenConnections connections);
  void closeDevice(const SimDevice& device, OpenConnections connections);
  // Calls visit for every connection not reaped yet, under the acceptor's lock.
  void forEachConnection(const std::function<void(Connection&)>& visit);

  // Waits up to ms; false when the acceptor stops meanwhile.
  bool pause(int ms);
  bool stopping() const { return stopping_.load(); }
  // Raises the stop signal (pause() returns at once from now on, listen() refuses) so that a
  // server can end its own threads before stop() ends the acceptor's; true the first time.
  bool requestStop();
  // Ends the acceptor thread and every connection thread and closes every socket.
  void stop();

 private:
  void closeMatching(const std::function<bool(const SimDevice&)>& matches, OpenConnections connections);
  void acceptLoop();
  void reapConnections();
  void wake();

  ConnectionHandler serve_;
  ConnectionFactory makeConnection_;
  ListenerFactory makeListener_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::condition_variable stopSignal_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stopped_{false};
  int wake_[2] = {-1, -1};
  std::thread acceptor_;  // last: it starts once everything it uses is there
};
