#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pages/code/CodeDeviceRecord.h"

class CNetDVSDevice;

// One framed-protocol session of the stream encoding dialog: connect to the record's first
// address, then its second, read the greeting, log in; then API requests and the encoding block.
// The session is used only with the device of the record's MAC: a login whose reply names another
// device is closed unused, and the second address is turned away unanswered when it greets
// otherwise than the device did in a verified login.
// Every call blocks its thread for at most its time-outs; the dialog runs them on its worker.
class FramedCodeSession {
 public:
  // The session statuses, as the window's result texts number them.
  enum Status : int {
    kNone = 0,
    kDone = 3,  // read or request answered
    kConnectFailed = 5,
    kWrongUserOrPassword = 6,
    kTooManyConnections = 7,
    kRefused = 8,
    kRequestFailed = 12,
    kSetFailed = 13,
  };
  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kGreetingTimeoutMs = 2000;

  explicit FramedCodeSession(const CodeDeviceRecord& record) : record_(record) {}
  ~FramedCodeSession();
  FramedCodeSession(const FramedCodeSession&) = delete;
  FramedCodeSession& operator=(const FramedCodeSession&) = delete;

  // Connects and logs in; kNone when logged in, else the failure's status.
  int open();
  // The named API with the body; kDone with the reply's body (its HTTP head removed), else a
  // failure status. Opens the session first when needed.
  int requestApi(const std::string& name, const std::string& body, std::string& replyBody);
  // The encoding block (asking for the items); kDone with its bytes.
  int readBlock(std::vector<std::uint8_t>& block);
  int writeBlock(const std::vector<std::uint8_t>& block);

  // A device's login error as a session status: 1 wrong user or password, 2 refused, 6 too many
  // connections, anything else a failed connection.
  static int mapDeviceError(int error);
  // The body after the HTTP head of an API reply; the whole text when it has no head.
  static std::string replyBody(const std::string& reply);

 private:
  bool connectTo(const std::string& address, int& status);

  CodeDeviceRecord record_;
  std::shared_ptr<CNetDVSDevice> device_;
};
