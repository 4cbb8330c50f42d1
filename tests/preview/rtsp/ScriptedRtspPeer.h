#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP peer on a loopback port that answers each request with the next scripted reply, written
// in pieces of chunk bytes. "{CSEQ}" in a reply becomes the request's CSeq; a reply "<close>"
// closes the connection, "<silent>" sends nothing.
class ScriptedRtspPeer {
 public:
  ScriptedRtspPeer(std::vector<std::string> replies, std::size_t chunk);
  ~ScriptedRtspPeer();
  ScriptedRtspPeer(const ScriptedRtspPeer&) = delete;
  ScriptedRtspPeer& operator=(const ScriptedRtspPeer&) = delete;

  int port() const { return port_; }
  std::vector<std::string> requests() const;
  // Every byte the client sent, requests and interleaved data alike.
  std::string received() const;

 private:
  void serve();

  std::vector<std::string> replies_;
  std::size_t chunk_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::string received_;
  std::thread thread_;
};
