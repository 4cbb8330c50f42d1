#pragma once

// A framed TCP link over one connected socket. Every message travels as a LINK_HEADER ("1111"
// and a length) and its payload; the link adds heartbeats (or an idle watchdog), chunk
// reassembly, a receive thread and time budgets for sending and receiving. It knows nothing of
// the payloads.
//
// Threads: any caller thread may send; blocking receives are for links whose receive thread is
// not running. The receive callback runs on the receive thread (messages) and on the heartbeat
// or watchdog thread (link lost); the link never runs two callbacks at once, and none starts
// once SWL_TCPLink::Destroy has begun.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "device/link/SWL_LinkWire.h"
#include "device/link/SWL_MessageReader.h"
#include "device/link/SWL_Public.h"

// Time constants and limits of one link; tests shorten them.
struct SWL_LinkSettings {
  std::chrono::milliseconds heartbeatPeriod{1000};
  std::chrono::milliseconds watchdogLimit{20000};  // silence after which a watchdog link is lost
  std::chrono::milliseconds sendBudget{20000};     // time without progress inside one send
  std::chrono::milliseconds receiveBudget{20000};  // time without progress inside one message
  uint32_t maxMessageSize = SWL_MessageReader::kDefaultMaxMessageSize;
};

// Called with a message (the buffer is the link's and freed when the call returns) on the
// receive thread, or with no buffer and length -1 when the link is lost, on the heartbeat or
// watchdog thread.
using SWL_RecvCallback = void (*)(void* user, char* data, int length);

class SWL_TCPLink {
 public:
  enum RecvCode { kRecvOk = 0, kRecvNothing = 1, kRecvClosed = 2, kRecvError = 3, kRecvCancelled = 4 };
  enum Mode : uint8_t { kHeartbeatMode = 0, kWatchdogMode = 1 };

  // A link that owns the connected socket from now on (made non-blocking); null on failure,
  // when the socket stays the caller's. peerAddress (network order) and peerPort are only kept.
  static SWL_TCPLink* Create(SWL_socket_t socket, uint32_t peerAddress, uint16_t peerPort);
  static SWL_TCPLink* Create(SWL_socket_t socket, uint32_t peerAddress, uint16_t peerPort,
                             const SWL_LinkSettings& settings);
  // Stops the threads and frees the link; 0. No callback starts once it has begun. Callable
  // from inside the link's own callback: that thread is not waited for and frees the link
  // when the callback returns.
  static int Destroy(SWL_TCPLink* link);

  // The settings that Create without settings gives to new links.
  static SWL_LinkSettings DefaultSettings();
  static void SetDefaultSettings(const SWL_LinkSettings& settings);

  // Stores the callback and starts the watchdog (mode non-zero) or heartbeat thread (mode 0);
  // 0 ok, 1 when the thread cannot start or one already runs.
  int SetRecvCallback(SWL_RecvCallback callback, void* user, uint8_t mode);

  // Sends a LINK_HEADER of that length and the data as one message; 0 ok, -1 failure. Gives up
  // when *running (when given) reads false. Called on any thread.
  int SendMessage(const void* data, int length, const std::atomic<bool>* running = nullptr);
  // The same for a message made of up to kMaxMessageParts pieces, sent as they lie (no copy
  // joins them); lengths[i] bytes at parts[i].
  static constexpr int kMaxMessageParts = 4;
  int SendMessageParts(const void* const* parts, const int* lengths, int count,
                       const std::atomic<bool>* running = nullptr);
  // Sends the bytes as they are, with the given budget unless noTimeout; 0 or -1.
  int SendRaw(const void* data, int length, bool noTimeout, int budgetMs, const std::atomic<bool>* running = nullptr);
  // Sends a LINK_HEADER of -1, the chunk header and header.chunkLength bytes of data; 0 or -1.
  int SendChunk(const CHUNK_HEADER& header, const void* data, const std::atomic<bool>* running = nullptr);

  // Reads exactly size bytes within timeoutMs of the call, however the peer spreads them: 0 ok,
  // 1 time-out (the link stops), 2 peer closed, 3 error or stopped link, 4 *cancel (when given)
  // was set (the link stops).
  int RecvExact(void* buffer, int size, int timeoutMs, const std::atomic<bool>* cancel = nullptr);
  // One whole message: 0 delivered (free it with FreeMessage), 1 nothing (or time-out when
  // waiting; timeoutMs 0 waits without limit), 2 peer closed, 3 error, stopped link or
  // protocol error (the link stops). A wait with a limit ends at it also inside a message (the
  // part read stays for the next call); inside a message the peer must besides never stay
  // silent for the receive budget.
  int RecvMessage(char** buffer, int* length, bool wait, int timeoutMs);
  static int FreeMessage(char* buffer);

  // 0 started, 1 already running, 2 failure.
  int StartRecvThread();
  int StopRecvThread();

  int GetPeer(uint32_t* address, uint16_t* port) const;
  // The socket the link owns; for queries such as its local address, never for reading or writing.
  SWL_socket_t Socket() const { return socket_; }
  // True once the link is dead: an error, a time-out, the watchdog or a protocol error.
  bool IsStopped() const { return stopped_.load(); }
  const SWL_LinkSettings& Settings() const { return settings_; }

 private:
  SWL_TCPLink(SWL_socket_t socket, uint32_t peerAddress, uint16_t peerPort, const SWL_LinkSettings& settings,
              int stopFd, int recvWakeFd);
  ~SWL_TCPLink();
  SWL_TCPLink(const SWL_TCPLink&) = delete;
  SWL_TCPLink& operator=(const SWL_TCPLink&) = delete;

  using Clock = std::chrono::steady_clock;
  enum class Wait { Ready, TimedOut, Stopped, Failed };
  enum class Unit { Nothing, Message, Heartbeat, ChunkStored, ChunkDropped, Closed, Error };

  void setStop();
  Wait waitFor(short events, int timeoutMs, bool alsoRecvWake);
  int sendVectors(struct iovec* parts, int count, std::chrono::milliseconds budget, bool noTimeout,
                  const std::atomic<bool>* running);
  // Reads until a unit is whole; inside a message it waits until the deadline at most (the
  // unit is then Nothing, the part read kept).
  Unit readUnit(std::optional<Clock::time_point> deadline);
  Unit unitOf(SWL_MessageReader::Event event);
  void noteReceived();

  bool enterCallback();
  void leaveCallback();
  void invoke(char* data, int length);
  void reportLinkLost();
  void closeGate();

  void runThread(void (SWL_TCPLink::*body)());
  void receiveLoop();
  // The next message from the socket without waiting; kRecvOk with its block.
  int receiveBlock(std::unique_ptr<char[]>& block, uint32_t& length, uint32_t& capacity);
  void heartbeatLoop();
  void watchdogLoop();

  const SWL_socket_t socket_;
  const uint32_t peerAddress_;
  const uint16_t peerPort_;
  const SWL_LinkSettings settings_;
  const int stopFd_;      // readable once the link stops; wakes every wait on the socket
  const int recvWakeFd_;  // wakes the idle receive thread when it is asked to end

  std::atomic<bool> stopped_{false};
  std::atomic<bool> destroying_{false};
  std::atomic<bool> deleteOnThreadExit_{false};
  std::atomic<bool> lostReported_{false};
  std::atomic<int64_t> lastReceiveMs_{0};

  std::mutex sendMutex_;
  std::mutex recvMutex_;  // a whole message, or one RecvExact
  SWL_MessageReader reader_;
  // Under recvMutex_: a header or a small payload is received into this buffer, so that one
  // receive brings a message's header with its payload (and maybe what follows). The bytes
  // not yet taken are read before the socket again, by messages and RecvExact alike.
  static constexpr std::size_t kAheadBytes = 4096;
  std::array<char, kAheadBytes> ahead_{};
  std::size_t aheadBegin_ = 0;
  std::size_t aheadEnd_ = 0;

  std::mutex threadStartMutex_;
  std::atomic<bool> recvRunning_{false};
  std::thread recvThread_;
  std::atomic<bool> timerRunning_{false};
  std::thread timerThread_;  // heartbeat or watchdog, by mode

  std::mutex timerMutex_;
  std::condition_variable timerWake_;

  // The callback gate: one callback at a time, none once destroying.
  std::mutex gateMutex_;
  std::condition_variable gateFree_;
  bool inCallback_ = false;
  std::thread::id callbackThread_;
  SWL_RecvCallback callback_ = nullptr;
  void* user_ = nullptr;
};
