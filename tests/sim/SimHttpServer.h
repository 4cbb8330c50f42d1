#pragma once

#include <memory>
#include <string>

#include "SimDevice.h"
#include "SimHttpAuth.h"
#include "SimTcpAcceptor.h"

// The HTTP front end of the simulator: one listening socket per device on the device's own
// loopback address, one acceptor thread for all of them, a thread per connection (faults
// such as delays and silence block only their own connection), all run by SimTcpAcceptor.
// HTTP/1.1 with keep-alive; every request is recorded on its device, then answered by
// SimCommandHandler through the device's authentication and fault switches.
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
  // A listening socket keeps the Digest nonces it handed out.
  struct Listener : SimTcpAcceptor::Listener {
    SimHttpAuth auth;
  };

  void serve(SimTcpAcceptor::Connection& connection);
  // Waits up to ms; false when the server stops meanwhile.
  bool pause(int ms) { return acceptor_.pause(ms); }
  bool sendAll(int fd, const std::string& data, const SimFaults& faults);
  void waitForClose(int fd);

  SimTcpAcceptor acceptor_;
};
