#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "SimDevice.h"

// Where the discovery front end listens; the same settings as the program's search library.
struct SimDiscoveryConfig {
  std::string group = "239.255.76.67";
  std::uint16_t searchPort = 35601;
  std::uint16_t replyPort = 35602;
  std::string interfaceName = "lo";  // joins and sends here only
  int replySpreadMs = 0;             // each device waits a fixed share of this before it answers a pass
};

// The discovery front end of the simulator (docs/search-protocol.md): answers every search pass
// for all devices, applies "searchSetIP" when the password matches and announces the change,
// restores defaults. One thread reads the socket; a search pass is answered by several sender
// threads, each of which builds the answers of its share of the devices before it sends them,
// so that answering is never slower than a searcher reads.
class SimDiscoveryResponder {
 public:
  using DeviceList = std::function<std::vector<std::shared_ptr<SimDevice>>()>;

  SimDiscoveryResponder();
  ~SimDiscoveryResponder();
  SimDiscoveryResponder(const SimDiscoveryResponder&) = delete;
  SimDiscoveryResponder& operator=(const SimDiscoveryResponder&) = delete;

  bool start(const SimDiscoveryConfig& config, DeviceList devices, std::string* error = nullptr);
  void stop();
  // Sends the device's answer now, unasked (as a device does after its settings changed).
  void announce(const std::shared_ptr<SimDevice>& device);

  // Search passes seen so far.
  std::size_t searchCount() const { return searches_.load(); }

  // The device's "multicastSearchResult" document.
  static std::string searchResult(const SimDevice& device);
  // What a searcher that knows the password sends as the proof of a SETIP; empty when it cannot
  // be made.
  static std::string setIpProof(const std::string& password, const std::string& nonce, const std::string& mac,
                                const std::string& request, const std::string& body);

 private:
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::string datagram;
  };

  struct PrebuiltAnswer {
    std::string inputs;
    std::string startLine;  // with its line end: the Request header of the pass follows it
    std::string before;     // the rest up to the running time
    std::string after;
  };
  using AnswerStore = std::unordered_map<std::string, PrebuiltAnswer>;  // by MAC

  void loop();
  std::string answerInputs(const SimDevice& device);
  // The answer to the search with that request id.
  std::string prebuiltAnswer(AnswerStore& store, const SimDevice& device, const std::string& request);
  void senderLoop(std::size_t index, std::uint64_t answered);
  void answerPass(std::size_t index, const std::vector<std::shared_ptr<SimDevice>>& devices,
                  std::chrono::steady_clock::time_point askedAt, const std::string& requestId);
  void handle(const std::string& datagram);
  void send(const std::string& datagram);
  void queue(std::chrono::steady_clock::time_point due, std::string datagram);
  std::shared_ptr<SimDevice> find(const std::string& mac) const;
  // The device's set-IP nonce, made on first use; renew replaces it (after an applied set-IP).
  std::string nonceOf(const std::string& mac, bool renew = false);
  // A RESULT datagram with the device's document and nonce; request: the id of the search it
  // answers, empty when unasked.
  std::string resultOf(const SimDevice& device, const std::string& request = std::string());

  SimDiscoveryConfig config_;
  DeviceList devices_;
  int fd_ = -1;
  unsigned interfaceIndex_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> searches_{0};
  std::mutex mutex_;
  std::multimap<std::chrono::steady_clock::time_point, std::string> pending_;  // guarded by mutex_
  std::map<std::string, std::string> answered_;  // request id -> its ACK (repeats are not applied again)
  std::mutex nonceMutex_;
  std::map<std::string, std::string> nonces_;  // upper-case MAC -> nonce; guarded by nonceMutex_
  std::thread thread_;

  // The pass the senders answer: a new number hands them a new device list.
  std::mutex passMutex_;
  std::condition_variable passWake_;
  std::uint64_t passNumber_ = 0;                                                // guarded by passMutex_
  std::shared_ptr<const std::vector<std::shared_ptr<SimDevice>>> passDevices_;  // guarded by passMutex_
  std::chrono::steady_clock::time_point passAskedAt_;                           // guarded by passMutex_
  std::string passRequest_;                                                     // guarded by passMutex_
  std::vector<std::thread> senders_;
  std::vector<AnswerStore> stores_;  // one per sender, used by that sender only
};
