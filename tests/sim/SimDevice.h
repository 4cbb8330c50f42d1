#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SimUpgrade.h"

struct evp_md_ctx_st;

// One simulated camera as the device itself sees it: identity, credentials, activation,
// settings kept as XML documents, fault switches and the log of every request it got.
// Protocol front ends (HTTP now) parse the wire and call into it; the model knows no socket.
// Thread-safe: front ends serve connections on their own threads while tests read and change
// the state.

enum class SimAuth { None, Basic, Digest };

// Misbehaviour a test can switch on per device. All off: a well-behaved device.
struct SimFaults {
  bool rejectCredentials = false;  // challenge, then 401 whatever the client sends
  int forcedStatus = 0;            // non-zero: every authorised request gets this status
  int delayMs = 0;                 // pause before every reply
  bool silent = false;             // read requests, never answer
  bool closeMidReply = false;      // announce the whole body, send half of it, close
  bool chunked = false;            // Transfer-Encoding: chunked, chunkSize bytes a chunk
  std::size_t chunkSize = 16;
  bool untilClose = false;           // no length: the body ends when the connection closes
  bool badXml = false;               // replies that are not well-formed
  bool absurdContentLength = false;  // a Content-Length no body could have
  std::size_t segmentSize = 0;       // non-zero: the reply leaves in pieces of this size...
  int segmentDelayMs = 0;            // ...with this pause between them
  bool segmentBodyOnly = false;      // the head leaves whole, only the body in those pieces
  // Discovery (UDP): the device ignores search passes, or set-IP and restore requests.
  bool searchSilent = false;
  bool requestsSilent = false;
  // Set-IP: acknowledged, but the device tells nobody (the next search pass shows it), or
  // acknowledged and not applied.
  bool setIpUnannounced = false;
  bool setIpNotApplied = false;
};

// The network settings a device reports in its search answer and takes from "searchSetIP".
struct SimNetwork {
  std::string ip;  // the configured address until a set-IP changes it
  std::string mask = "255.0.0.0";
  std::string gateway = "0.0.0.0";
  std::string ip2;  // after a change: the address the device still serves on
  std::string mask2;
  std::string dns1 = "8.8.8.8";
  std::string dns2 = "0.0.0.0";
  bool dhcp = false;
};

// Where in a framed connection a fault starts.
enum class SimFramedStage { Never, Greeting, Login, Commands };

// How the framed front end spoils the length fields of what it sends.
enum class SimFramedLength {
  Normal,
  HeaderLonger,   // the command header announces more data than the message carries
  HeaderShorter,  // ... less
  ShortData,      // replies cut to 2 data bytes, with a header that agrees
  Oversized,      // a link header announcing far more than any message may be
};

// Misbehaviour of the framed protocol front end; read again for every message, so a test may
// change it between requests. All off: a well-behaved device.
struct SimFramedFaults {
  SimFramedStage silentFrom = SimFramedStage::Never;  // from there on nothing is sent; reads go on
  SimFramedStage closeAt = SimFramedStage::Never;     // the connection is closed there
  int delayMs = 0;                                    // before the greeting and every reply
  std::uint32_t refuseLogin = 0;                      // non-zero: logins refused with this code
  bool refuseCommands = false;                        // requests get their refusal replies
  SimFramedLength length = SimFramedLength::Normal;
  bool badMark = false;                       // messages carry "1112" in place of "1111"
  std::size_t chunkSize = 0;                  // non-zero: messages leave as chunks of this many bytes
  bool unexpectedFirst = false;               // an alarm and a heartbeat go before the login reply
  bool noLoginReply = false;                  // the login is answered by other messages only
  std::uint32_t activateResult = 0xFFFFFFFF;  // the activation reply's word; all ones: by state
  std::uint32_t upgradeModeResult = 1;
  std::uint32_t upgradeError = 0;     // non-zero: upgrade data is answered with this failure
  std::uint32_t dataRefusalCode = 6;  // the failure code of a refused data request
  std::uint32_t apiHeaderStatus = 0;  // the command-header status of API replies
  std::string apiReplyText;           // non-empty: the API tunnel answers exactly this text
  int apiFailures = 0;                // the next this many API requests are answered with 500
  int frameIntervalMs = 10;           // between media frames while a stream runs
  // The video frames carry a real H.264 clip (SimVideoClip) in place of patterned bytes, so a
  // live view can show them; the frame pattern then stays on audio frames only.
  bool h264Video = false;
  // From that stage on, everything the device sends leaves one byte at a time with this pause
  // before each byte: a peer that keeps every silence just under the client's time-out.
  SimFramedStage trickleFrom = SimFramedStage::Never;
  int trickleByteMs = 0;
};

struct SimDeviceConfig {
  std::string mac = "00:16:5E:00:10:01";
  std::string name = "IPC";
  std::string model = "IPC-3240";
  std::string softwareVersion = "5.2.0.1";
  std::string series = "ZYR-IPC";
  int build = 230601;
  std::string address = "127.0.0.2";
  std::uint16_t httpPort = 0;  // 0: any free port
  std::string user = "admin";
  std::string password = "Sim-Pass-1";
  SimAuth auth = SimAuth::Digest;
  bool activated = true;
  int passwordLevel = 2;  // the strength rule the search answer announces for new passwords
  int channels = 1;
  // Whether GetImageConfigEx/N and SetImageConfig/N are known (older firmware answers 404).
  bool channelImageCommands = true;

  // The framed protocol: its port (0: any free one) and what the greeting announces.
  std::uint16_t dataPort = 0;
  std::uint32_t deviceType = 0x1;
  std::uint32_t productType = 0x3240;
  std::uint32_t protocolVersion = 3;
  std::uint32_t greetingWord = 0x16;
  std::uint32_t encryptType = 0;  // 0x10000: the XOR cipher
  std::uint32_t loginKey = 0x5A3C9617;
  std::uint32_t deviceNumber = 1234567;  // 24 bits
  int loginMode = 0;                     // 0 plain, 1 digest, 2 digest with scrambled user name
  bool dvr = false;                      // a recorder: its own login and upgrade replies
  // Video streams: how many the camera encodes (1 to 4), and how many main resolutions its
  // special-protocol answer lists (0: no special-protocol product; the command is unknown).
  int streams = 2;
  int specialProtocolResolutions = 2;
};

// One request as it reached the device.
struct SimRequest {
  std::string protocol;  // "http" or "framed"
  std::string method;
  std::string target;                          // as sent, e.g. "/GetImageConfigEx/1"
  std::string command;                         // the target without its leading slash and query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool authorized = false;
  int status = 0;
  std::uint32_t commandId = 0;  // framed: the command id; the command is then its name or "0x..."
};

struct SimReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/xml; charset=utf-8";
};

// The mutable part of a device, changed only under the device's lock (SimDevice::withState).
struct SimDeviceState {
  std::string user;
  std::string password;
  SimAuth auth = SimAuth::Digest;
  bool activated = true;
  // Documents by name ("ImageConfig", "DeviceInfo", ...); "ConfigFile" is the exported
  // configuration, any bytes.
  std::map<std::string, std::string> settings;
  SimFaults faults;
  SimNetwork network;
  bool onvifPasswordSet = false;  // the last activation also set the ONVIF password
  SimFramedFaults framedFaults;
};

class SimDevice {
 public:
  explicit SimDevice(SimDeviceConfig config);

  const SimDeviceConfig& config() const { return config_; }
  const std::string& mac() const { return config_.mac; }
  const std::string& address() const { return config_.address; }
  // The port the HTTP front end bound (the configured one, or the one the system chose).
  std::uint16_t httpPort() const { return httpPort_.load(); }
  void setHttpPort(std::uint16_t port) { httpPort_.store(port); }
  // The port the framed front end bound.
  std::uint16_t dataPort() const { return dataPort_.load(); }
  void setDataPort(std::uint16_t port) { dataPort_.store(port); }

  // The firmware the device runs now (the configured one until an upgrade changes it).
  std::string softwareVersion() const;
  int softwareBuild() const;
  void setFirmware(const std::string& version, int build);
  // False while the device restarts: it answers nothing then.
  bool online() const { return online_.load(); }
  void setOnline(bool online) { online_.store(online); }
  SimUpgrade upgrade() const;
  void setUpgrade(const SimUpgrade& upgrade);
  SimUpgradeRecord upgradeRecord() const;
  // Called by the front ends as blocks arrive: number 1 begins a transfer.
  void noteUpgradeBlock(std::uint32_t command, std::uint32_t number, const char* payload, std::size_t size);
  void noteUpgradeMode(std::uint32_t mode);
  void noteUpgradeLogin(bool upgradeMode);
  void noteReboot();

  template <typename F>
  auto withState(F&& f) {
    std::lock_guard<std::mutex> guard(mutex_);
    return f(state_);
  }
  SimDeviceState state() const;
  SimFaults faults() const;
  void setFaults(const SimFaults& faults);
  SimFramedFaults framedFaults() const;
  void setFramedFaults(const SimFramedFaults& faults);
  std::string password() const;
  void setPassword(const std::string& password);
  void setAuth(SimAuth auth);
  std::string setting(const std::string& name) const;
  void setSetting(const std::string& name, const std::string& document);
  // Back to the factory documents and network settings; credentials stay.
  void restoreDefaultSettings();
  SimNetwork network() const;
  bool activated() const;
  // Seconds since the device was made (the running time of its search answer).
  long runningSeconds() const;

  // Framed connections whose handling has ended: everything they carried is recorded by then.
  void noteFramedConnectionEnded() { ++framedConnectionsEnded_; }
  int framedConnectionsEnded() const { return framedConnectionsEnded_.load(); }

  void record(const SimRequest& request);
  std::vector<SimRequest> requests() const;
  // The requests whose command is the given one.
  std::vector<SimRequest> requests(const std::string& command) const;
  std::size_t requestCount() const;
  void clearRequests();

 private:
  const SimDeviceConfig config_;
  const long startedAt_;
  std::atomic<std::uint16_t> httpPort_{0};
  std::atomic<std::uint16_t> dataPort_{0};
  std::atomic<bool> online_{true};
  std::atomic<int> framedConnectionsEnded_{0};
  mutable std::mutex upgradeMutex_;  // the four below
  std::string firmwareVersion_;
  int firmwareBuild_ = 1;
  SimUpgrade upgrade_;
  SimUpgradeRecord upgradeRecord_;
  std::shared_ptr<evp_md_ctx_st> upgradeDigest_;  // the running MD5 of the current transfer
  mutable std::mutex mutex_;
  SimDeviceState state_;
  mutable std::mutex logMutex_;
  std::vector<SimRequest> requests_;
};

// The factory documents of a device.
std::map<std::string, std::string> simDefaultSettings(const SimDeviceConfig& config);
// Namespace of the documents the simulator writes.
extern const char* const kSimNamespace;
