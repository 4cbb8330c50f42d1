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

#include "SimDevice.h"
#include "SimTcpAcceptor.h"

// The framed protocol front end of the simulator: one listening socket per device on the
// device's own loopback address and data port, one acceptor thread for all of them, a thread
// per connection and one more while a media stream runs. It greets, checks logins in every
// form the greeting can ask for, refuses every command but activation before a successful login
// as a device does, answers the commands from the device's state (the API tunnel
// through the same SimCommandHandler as the HTTP side), streams media frames (enciphered when
// the login mode says so) and plays the device's framed fault switches. Every message it gets
// is recorded on its device.
class SimFramedServer {
 public:
  SimFramedServer();
  ~SimFramedServer();
  SimFramedServer(const SimFramedServer&) = delete;
  SimFramedServer& operator=(const SimFramedServer&) = delete;

  bool addDevice(const std::shared_ptr<SimDevice>& device, std::string* error = nullptr);
  void removeDevice(const std::string& mac);
  void stop();

  // Sends a message (command header and data) to every open connection of the device; the
  // number of connections reached.
  int push(const std::string& mac, std::uint32_t id, const std::string& data, std::uint32_t status = 0);
  // Connections of the device that are open now.
  int connectionCount(const std::string& mac);

  // Told when a device goes away to restart (false) and when it is back (true); called on the
  // restart's own thread.
  using PresenceListener = std::function<void(const std::shared_ptr<SimDevice>&, bool online)>;
  void setPresenceListener(PresenceListener listener);
  // The device restarts as after an upgrade: its connections end, its data port refuses
  // connections for downMs, then it comes back (with the version its upgrade settings give when
  // newVersion is set). Returns at once.
  void reboot(const std::shared_ptr<SimDevice>& device, int delayMs, int downMs, bool comeBack, bool newVersion);

 private:
  struct Connection : SimTcpAcceptor::Connection {
    std::thread streamer;
    std::atomic<bool> closed{false};
    std::atomic<bool> streaming{false};
    std::mutex writeMutex;
    std::uint32_t chunkId = 1;
    std::mutex streamMutex;
    std::condition_variable streamWake;
    int upgradeData = 0;                // upgrade data messages without a block number
    bool modeSwitched = false;          // 0xA06 came on this connection
    int upgradeQueries = 0;             // a recorder's progress queries on this connection
    std::atomic<int> trickleByteMs{0};  // non-zero: sendRaw sends byte by byte with this pause
  };

  void serve(Connection& c);
  void streamLoop(Connection& c);
  void stopStream(Connection& c);
  // One command from the client; false ends the connection. silent: the connection never greeted.
  bool handle(Connection& c, std::uint32_t id, const std::string& data, bool& loggedIn, bool silent);
  // Sends a message with the device's current length, mark and chunk faults; false when the
  // connection is gone.
  bool send(Connection& c, std::uint32_t id, const std::string& data, std::uint32_t status = 0);
  bool sendRaw(Connection& c, const std::string& bytes);
  bool readExact(Connection& c, char* out, std::size_t size);
  bool pause(int ms) { return acceptor_.pause(ms); }
  // The answer a device gives to a command before a successful login on the connection.
  bool refuseBeforeLogin(Connection& c, std::uint32_t id);
  // Upgrade data of a camera (false ends the connection) and a recorder's upgrade messages.
  bool handleUpgradeData(Connection& c, std::uint32_t id, const std::string& data);
  // Configuration items as the framed protocol reads and writes them.
  static std::string selectItems(const std::string& stored, const std::string& request);
  static bool mergeItems(const std::string& stored, const std::string& written, std::string& merged);
  bool handleRecorderUpgrade(Connection& c, std::uint32_t id, const std::string& data);
  // The data port stops or starts taking connections; the device's open connections end.
  void closePort(const std::shared_ptr<SimDevice>& device);
  bool reopenPort(const std::shared_ptr<SimDevice>& device);
  void runReboot(std::shared_ptr<SimDevice> device, int delayMs, int downMs, bool comeBack, bool newVersion);

  std::mutex presenceMutex_;
  PresenceListener presence_;
  std::mutex rebootsMutex_;
  std::list<std::thread> reboots_;  // guarded by rebootsMutex_
  SimTcpAcceptor acceptor_;         // last: its threads use the members above
};
