#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/search/DrelixMulticastSocket.h"
#include "platform/search/DrelixSearch.h"
#include "platform/search/DrelixSearchSettings.h"

// The inside of the search library: a receive thread that only drains the socket into a bounded
// queue, and the library thread that sends the search requests, handles every queued answer,
// keeps what it knows of each device and calls the callback. A slow callback or a flood of
// datagrams therefore costs queued datagrams, not the kernel's buffer. Answers that carry the id of
// one of our own recent requests come first wherever room runs out: a flood of unasked datagrams
// is dropped before them in the queue, and devices that never answered a request of ours are
// forgotten before those that did. The public calls change the
// state under one lock and wake the thread; the callback always runs without that lock, so it may
// call back into the library.
class DrelixSearchEngine {
 public:
  static DrelixSearchEngine& instance();
  ~DrelixSearchEngine();

  int initial(DRELIX_SEARCH_CALLBACK callback, void* user);
  int startAuto(int periodSeconds);
  int stopAuto();
  int clearDevices();
  int manual();
  int setAdapter(const char* adapter);
  int quit();
  // Set-IP and restore travel to the device by MAC and wait on the caller's thread for its answer.
  int sendRequest(const char* kind, const unsigned char mac[6], const std::string& body);
  // A set-IP: the document's password is taken out and proved with the device's nonce instead
  // (DrelixSetIpProof); a nonce not known yet is asked for with a search first.
  int setConfig(const unsigned char mac[6], const std::string& document);
  int activate(const char* softwareVersion, const char* address, std::uint16_t httpPort, const char* password,
               bool onvif);
  // Bytes held for every known device (documents and what each costs besides); any thread.
  std::size_t documentBytes();
  // Datagrams dropped from the receive queue because handling fell behind, since Initial; any thread.
  std::size_t droppedDatagrams();

 private:
  using Clock = std::chrono::steady_clock;

  // Sends the request until its ACK or the deadline; with a password, as a proved set-IP.
  int exchangeRequest(const char* kind, const unsigned char mac[6], const std::string& body,
                      const std::string* password);
  std::string knownNonce(const std::string& mac);

  struct Device {
    // Shared with the events that carry it, so a body is held once however often it is reported.
    std::shared_ptr<const std::string> document;
    std::list<std::string>::iterator heard;  // its place in the heard order of its kind
    // It answered a request of ours: it is forgotten for room only after every device that did not.
    bool confirmed = false;
    int missedPasses = 0;
    bool seenThisPass = false;
    bool reportAgain = false;  // the next answer is reported as found
    std::string nonce;         // of its last answer: what a set-IP proof is made with
  };
  struct Event {
    int code = 0;
    std::string mac;
    std::shared_ptr<const std::string> xml;
  };
  // A datagram read and not yet handled. order: its place among everything read, so that the two
  // queues are handled in the order the datagrams came.
  struct Received {
    std::string bytes;
    std::uint64_t order = 0;
    bool solicited = false;  // it carries the id of a recent request of ours
  };
  // The ids of the last requests we sent; a small ring, read by the receive thread too.
  static constexpr std::size_t kRememberedRequests = 8;
  using RequestIds = std::array<std::string, kRememberedRequests>;

  struct Pass {
    bool active = false;
    bool sent = false;              // the request left on at least one interface
    std::uint64_t lostAtStart = 0;  // lostDatagrams_ when the pass began
    Clock::time_point start;
    Clock::time_point lastAnswer;
  };

  DrelixSearchEngine() = default;
  void run();
  // Starts and ends passes whose time has come; the milliseconds until the next such moment (-1:
  // none). Under mutex_.
  int runTimersLocked(Clock::time_point now, std::vector<Event>& events);
  void startPassLocked(Clock::time_point now);
  void endPassLocked(std::vector<Event>& events);
  void handleDatagramLocked(std::string_view datagram, bool solicited, Clock::time_point now,
                            std::vector<Event>& events);
  void deliver(std::vector<Event>& events);
  void clearDevicesLocked();
  // Makes room for bytes more by dropping devices (never keep), each reported gone: the unconfirmed
  // heard longest ago first, then, only for a confirmed newcomer, the confirmed heard longest ago;
  // false when there is no such room.
  bool makeRoomLocked(std::size_t bytes, const std::string& keep, bool confirmed, std::vector<Event>& events);
  std::list<std::string>& heardOrderOf(bool confirmed) { return confirmed ? confirmedOrder_ : unconfirmedOrder_; }
  // Forgets the device and reports it gone.
  void forgetDeviceLocked(std::map<std::string, Device>::iterator it, std::vector<Event>& events);
  // Remembers the id of a request just sent, so that its answers count as solicited.
  void rememberRequest(const std::string& id);
  // Whether the datagram carries one of ids as its Request header.
  static bool carriesRequest(std::string_view datagram, const RequestIds& ids);
  // The receive thread: reads the socket into the queues, waking the library thread through
  // wakeFd, until stopFd is readable.
  void receive(int socketFd, int wakeFd, int stopFd);
  // Takes up to limit queued datagrams in the order they came, and gives the handled ones back for
  // reuse.
  void takeReceived(std::deque<Received>& out, std::size_t limit, std::vector<std::string>& handled);
  // Under queueMutex_.
  void keepSpareLocked(std::string&& datagram);
  // Drops the oldest unasked datagram, or the oldest answer when none is left; under queueMutex_.
  void dropOldestLocked();
  // Looks the adapters up and joins the group on them; under mutex_.
  void joinAdaptersLocked();
  void wake();
  // Sockets and what the last run knew; under mutex_ with no thread running.
  void releaseLocked();
  bool onEngineThread() const { return std::this_thread::get_id() == engineThreadId_.load(); }

  std::mutex lifecycle_;  // serialises initial and quit
  std::mutex mutex_;      // the state below
  bool initialised_ = false;
  DRELIX_SEARCH_CALLBACK callback_ = nullptr;
  void* user_ = nullptr;
  DrelixSearchSettings settings_;
  std::string adapter_;
  int autoPeriodMs_ = 0;  // 0: automatic search off
  Clock::time_point nextAutoPass_;
  Pass pass_;
  std::map<std::string, Device> devices_;
  DrelixMulticastSocket socket_;
  // The interfaces last looked up and joined (under mutex_): a pass sends on them at once and
  // looks the adapters up again only afterwards.
  std::vector<DrelixMulticastSocket::Interface> interfaces_;

  std::mutex queueMutex_;                    // the queues below; never held with mutex_
  std::deque<Received> answers_;             // solicited
  std::deque<Received> unasked_;             // everything else
  std::uint64_t receivedOrder_ = 0;          // of the next datagram read
  std::vector<std::string> spares_;          // emptied buffers the receive thread fills again
  std::atomic<std::size_t> queuedCount_{0};  // of both queues, read without the lock
  // Buffer capacity held by both queues: a short datagram in a large spare holds the whole spare.
  std::size_t receivedBytes_ = 0;
  std::size_t queueLimitBytes_ = 0;
  std::size_t droppedDatagrams_ = 0;     // since the last log line
  std::size_t droppedSinceInitial_ = 0;  // for droppedDatagrams()
  // Datagrams lost before they were handled, by our queue or by the system's socket buffer. A pass
  // that lost any cannot tell a device that did not answer from one whose answer was lost, so it
  // counts no device missing (as a pass whose request could not be sent).
  std::atomic<std::uint64_t> lostDatagrams_{0};
  std::size_t documentBytes_ = 0;            // under mutex_
  std::list<std::string> unconfirmedOrder_;  // MACs of devices_, the one heard longest ago first
  std::list<std::string> confirmedOrder_;

  std::mutex requestIdsMutex_;  // a leaf: nothing is locked while it is held
  RequestIds requestIds_;
  std::size_t nextRequestSlot_ = 0;

  int wakeFd_ = -1;
  int receiverStopFd_ = -1;
  std::thread receiver_;
  std::atomic<bool> stop_{false};
  std::atomic<std::thread::id> engineThreadId_{};
  std::thread thread_;
  std::thread ended_;  // a thread that was told to quit from its own callback, joined later
};
