#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimDevice.h"
#include "SimHttpAuth.h"

// The HTTP front end of the simulator: one listening socket per device on the device's own
// loopback address, one acceptor thread for all of them, a thread per connection (faults
// such as delays and silence block only their own connection). HTTP/1.1 with keep-alive;
// every request is recorded on its device, then answered by SimCommandHandler through the
// device's authentication and fault switches.
class SimHttpServer {
 public:
  SimHttpServer();
  ~SimHttpServer();
  SimHttpServer(const SimHttpServer&) = delete;
  SimHttpServer& operator=(const SimHttpServer&) = delete;

  // Listens on the device's address and port (0: a free one, stored on the device).
  bool addDevice(const std::shared_ptr<SimDevice>& device, std::string* error = nullptr);
  // Stops listening for the device at once: its address refuses connections afterwards.
  void removeDevice(const std::string& mac);
  void stop();

 private:
  struct Listener {
    std::shared_ptr<SimDevice> device;
    int fd = -1;
    bool removed = false;
    SimHttpAuth auth;
  };
  struct Connection {
    int fd = -1;
    std::shared_ptr<Listener> listener;
    std::thread thread;
    std::atomic<bool> done{false};
  };

  void acceptLoop();
  void reapConnections();
  void serve(Connection& connection);
  // Waits up to ms; false when the server stops meanwhile.
  bool pause(int ms);
  bool sendAll(int fd, const std::string& data, const SimFaults& faults);
  void waitForClose(int fd);

  std::mutex mutex_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::list<std::unique_ptr<Connection>> connections_;
  std::condition_variable stopSignal_;
  std::atomic<bool> stopping_{false};
  int wake_[2] = {-1, -1};
  std::thread acceptor_;
};
