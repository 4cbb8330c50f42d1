#include "platform/search/DrelixSearchEngine.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "core/crypto/Wiped.h"
#include "core/sync/CpuRelax.h"
#include "core/system/MacAddress.h"
#include "core/text/CMarkupSTL.h"
#include "core/text/IniFile.h"
#include "core/text/StringUtil.h"
#include "log/LogObject.h"
#include "log/LogRateLimiter.h"
#include "platform/search/DrelixActivation.h"
#include "platform/search/DrelixSearchResult.h"
#include "platform/search/DrelixSetIpProof.h"
#include "platform/search/DrelixWireMessage.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBatch = 32;                 // datagrams taken with one system call
constexpr std::size_t kMaxDatagramsPerTurn = 512;  // then timers and callbacks get their turn
// Handled datagrams go back to the receive thread to be filled again, so that neither thread
// allocates or frees a buffer per datagram (and neither waits for the other's heap lock). A spare
// kept is no larger than a device's answer is.
constexpr std::size_t kMaxSpares = 2 * kMaxDatagramsPerTurn;
constexpr std::size_t kMaxSpareBytes = 4096;
bool fitsSpare(const std::string& datagram) { return datagram.capacity() <= kMaxSpareBytes; }
// Answers to a pass come in bursts a few microseconds apart. Between them the library thread
// looks at the queue a moment before it sleeps, which spares the wake a sleep costs when the
// next burst comes; the looking is bounded per pass, so answers that trickle in do not keep a
// processor busy.
constexpr auto kLookBeforeSleep = std::chrono::microseconds(200);
constexpr auto kLookingPerPass = std::chrono::milliseconds(5);
constexpr int kLooksPerClockRead = 64;

// Looks at count until it is non-zero, stop is raised or the time is over; whether it is non-zero.
bool queuedWithin(const std::atomic<std::size_t>& count, const std::atomic<bool>& stop, Clock::duration time) {
  const auto until = Clock::now() + time;
  auto now = Clock::now();
  for (int round = 1; count.load(std::memory_order_relaxed) == 0 && !stop && now < until; ++round) {
    if (round % kLooksPerClockRead == 0) now = Clock::now();
    zyr::cpuRelax();
  }
  return count.load(std::memory_order_relaxed) != 0;
}

int msUntil(Clock::time_point now, Clock::time_point then) {
  if (then <= now) return 0;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count()) + 1;
}

constexpr auto kRepeatedLogInterval = std::chrono::seconds(10);
// What a known device costs besides its document (its entries in the map and the heard order, its
// MAC twice, its nonce): counted with the documents, so that a flood of short made-up answers is
// bounded as surely as one of long answers.
constexpr std::size_t kBytesPerDevice = 512;

std::string newRequestId() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard guard(mutex);
  const std::uint64_t value = generator();
  return zyr::toHex(&value, sizeof value);
}

int ackResult(int status) {
  switch (status) {
    case DrelixWireMessage::kAckOk:
      return kDrelixOk;
    case DrelixWireMessage::kAckWrongPassword:
      return kDrelixWrongPassword;
    case DrelixWireMessage::kAckRefused:
    case DrelixWireMessage::kAckStaleNonce:  // still stale after a fresh search
      return kDrelixRefused;
    default:
      return kDrelixProtocolError;
  }
}

}  // namespace

DrelixSearchEngine& DrelixSearchEngine::instance() {
  // Never destroyed: wrappers destroyed at exit still call Quit, and no static destructor may
  // race the thread.
  static DrelixSearchEngine* const engine = new DrelixSearchEngine;
  return *engine;
}

DrelixSearchEngine::~DrelixSearchEngine() {
  quit();
  if (ended_.joinable()) ended_.join();
}

int DrelixSearchEngine::initial(DRELIX_SEARCH_CALLBACK callback, void* user) {
  std::lock_guard life(lifecycle_);
  if (onEngineThread()) return kDrelixAlreadyInitialised;
  if (ended_.joinable()) ended_.join();
  std::unique_lock lock(mutex_);
  if (initialised_) return kDrelixAlreadyInitialised;
  if (!callback) return kDrelixBadArgument;
  releaseLocked();
  settings_ = DrelixSearchSettings::fromProfile(zyr::appIniFile());
  if (!socket_.open(settings_.replyPort, settings_.receiveBufferBytes, settings_.ttl)) return kDrelixSendFailed;
  // Announcements of devices are heard from the start, not only after the first pass.
  joinAdaptersLocked();
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  receiverStopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0 || receiverStopFd_ < 0) {
    releaseLocked();
    return kDrelixSendFailed;
  }
  {
    std::lock_guard queue(queueMutex_);
    queueLimitBytes_ = static_cast<std::size_t>(settings_.receiveQueueBytes);
    droppedSinceInitial_ = 0;
  }
  callback_ = callback;
  user_ = user;
  autoPeriodMs_ = 0;
  pass_ = Pass{};
  clearDevicesLocked();
  stop_ = false;
  initialised_ = true;
  receiver_ = std::thread([this, socketFd = socket_.fd(), wakeFd = wakeFd_, stopFd = receiverStopFd_] {
    receive(socketFd, wakeFd, stopFd);
  });
  thread_ = std::thread([this] { run(); });
  ZYR_LOG(1, "search started, group %s, ports %u/%u", settings_.multicastGroup.c_str(),
          static_cast<unsigned>(settings_.searchPort), static_cast<unsigned>(settings_.replyPort));
  return kDrelixOk;
}

int DrelixSearchEngine::quit() {
  std::lock_guard life(lifecycle_);
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (!initialised_) return kDrelixNotInitialised;
    initialised_ = false;
    stop_ = true;
    thread = std::move(thread_);
  }
  wake();
  // The receiver waits on nothing of the callbacks, so it can be joined from one of them too.
  if (receiverStopFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(receiverStopFd_, &one, sizeof one);
  }
  if (receiver_.joinable()) receiver_.join();
  if (onEngineThread()) {
    // Asked from a callback: the thread ends once that callback returns; it cannot wait for itself.
    ended_ = std::move(thread);
    return kDrelixOk;
  }
  if (thread.joinable()) thread.join();
  std::lock_guard lock(mutex_);
  releaseLocked();
  return kDrelixOk;
}

void DrelixSearchEngine::releaseLocked() {
  socket_.close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
  if (receiverStopFd_ >= 0) ::close(receiverStopFd_);
  receiverStopFd_ = -1;
  {
    std::lock_guard queue(queueMutex_);
    answers_.clear();
    unasked_.clear();
    queuedCount_.store(0, std::memory_order_relaxed);
    spares_.clear();
    receivedBytes_ = 0;
    droppedDatagrams_ = 0;
  }
  {
    std::lock_guard guard(requestIdsMutex_);
    requestIds_ = RequestIds();
    nextRequestSlot_ = 0;
  }
  clearDevicesLocked();
  pass_ = Pass{};
  callback_ = nullptr;
  user_ = nullptr;
}

int DrelixSearchEngine::startAuto(int periodSeconds) {
  std::lock_guard lock(mutex_);
  if (!initialised_) return kDrelixNotInitialised;
  if (periodSeconds <= 0 || periodSeconds > 24 * 3600) return kDrelixBadArgument;
  autoPeriodMs_ = periodSeconds * 1000;
  nextAutoPass_ = Clock::now();
  for (auto& [mac, device] : devices_) device.reportAgain = true;
  wake();
  return kDrelixOk;
}

int DrelixSearchEngine::stopAuto() {
  std::lock_guard lock(mutex_);
  if (!initialised_) return kDrelixNotInitialised;
  autoPeriodMs_ = 0;
  wake();
  return kDrelixOk;
}

int DrelixSearchEngine::clearDevices() {
  std::lock_guard lock(mutex_);
  if (!initialised_) return kDrelixNotInitialised;
  clearDevicesLocked();
  return kDrelixOk;
}

int DrelixSearchEngine::manual() {
  std::lock_guard lock(mutex_);
  if (!initialised_) return kDrelixNotInitialised;
  // The request leaves from the caller's thread: the pass starts at once, not when the library
  // thread is next scheduled; that thread is woken only to time the pass's end. A pass under
  // way is replaced: it ends unannounced and counts no misses.
  startPassLocked(Clock::now());
  wake();
  return kDrelixOk;
}

int DrelixSearchEngine::setAdapter(const char* adapter) {
  const std::string name = adapter ? adapter : "";
  if (!name.empty() && !DrelixMulticastSocket::exists(name)) return kDrelixBadArgument;
  std::lock_guard lock(mutex_);
  if (!initialised_) return kDrelixNotInitialised;
  adapter_ = name;
  joinAdaptersLocked();
  for (auto& [mac, device] : devices_) device.reportAgain = true;
  return kDrelixOk;
}

void DrelixSearchEngine::joinAdaptersLocked() {
  interfaces_ = DrelixMulticastSocket::select(adapter_);
  socket_.join(settings_.multicastGroup, interfaces_);
}

void DrelixSearchEngine::wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void DrelixSearchEngine::receive(int socketFd, int wakeFd, int stopFd) {
  pthread_setname_np(pthread_self(), "search-receive");
  static LogRateLimiter dropLog(kRepeatedLogInterval);
  std::vector<char> buffers(kBatch * DrelixWireMessage::kMaxDatagram);
  mmsghdr headers[kBatch];
  iovec vectors[kBatch];
  // The system's count of datagrams its buffer of this socket dropped, carried with each datagram.
  alignas(cmsghdr) char controls[kBatch][CMSG_SPACE(sizeof(std::uint32_t))];
  std::uint32_t systemDrops = 0;
  bool systemDropsKnown = false;
  bool solicited[kBatch];
  RequestIds ids;
  for (;;) {
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) {
      ZYR_LOG(3, "poll failed: %s", std::strerror(errno));
      return;
    }
    if (fds[1].revents & POLLIN) return;
    if (ready <= 0 || !(fds[0].revents & POLLIN)) continue;
    for (;;) {
      for (std::size_t i = 0; i < kBatch; ++i) {
        vectors[i] = {buffers.data() + i * DrelixWireMessage::kMaxDatagram, DrelixWireMessage::kMaxDatagram};
        headers[i] = {};
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_control = controls[i];
        headers[i].msg_hdr.msg_controllen = sizeof controls[i];
      }
      const int n = ::recvmmsg(socketFd, headers, kBatch, MSG_DONTWAIT, nullptr);
      if (n <= 0) break;
      for (int i = 0; i < n; ++i) {
        for (cmsghdr* c = CMSG_FIRSTHDR(&headers[i].msg_hdr); c; c = CMSG_NXTHDR(&headers[i].msg_hdr, c)) {
          if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_RXQ_OVFL) continue;
          std::uint32_t count = 0;
          std::memcpy(&count, CMSG_DATA(c), sizeof count);
          if (systemDropsKnown && count != systemDrops)
            lostDatagrams_.fetch_add(static_cast<std::uint32_t>(count - systemDrops), std::memory_order_relaxed);
          systemDrops = count;
          systemDropsKnown = true;
        }
      }
      {
        std::lock_guard guard(requestIdsMutex_);
        ids = requestIds_;  // the texts' buffers are reused: no allocation once they are grown
      }
      for (int i = 0; i < n; ++i)
        solicited[i] =
            carriesRequest(std::string_view(static_cast<const char*>(vectors[i].iov_base), headers[i].msg_len), ids);
      std::size_t dropped = 0;
      {
        std::lock_guard queue(queueMutex_);
        for (int i = 0; i < n; ++i) {
          if (headers[i].msg_hdr.msg_flags & MSG_TRUNC) continue;
          Received datagram;
          if (!spares_.empty()) {
            datagram.bytes = std::move(spares_.back());
            spares_.pop_back();
          }
          datagram.bytes.assign(static_cast<const char*>(vectors[i].iov_base), headers[i].msg_len);
          datagram.order = receivedOrder_++;
          datagram.solicited = solicited[i];
          receivedBytes_ += datagram.bytes.capacity();
          (solicited[i] ? answers_ : unasked_).push_back(std::move(datagram));
          // The oldest unasked go first: answers to the request just sent arrive last, and a queue
          // full of what a flood left must not keep them out.
          while (receivedBytes_ > queueLimitBytes_ && answers_.size() + unasked_.size() > 1) dropOldestLocked();
        }
        queuedCount_.store(answers_.size() + unasked_.size(), std::memory_order_relaxed);
        dropped = droppedDatagrams_;
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
      if (std::size_t held = 0; dropped > 0 && dropLog.admit(held)) {
        std::lock_guard queue(queueMutex_);
        ZYR_LOG(2, "%zu received datagrams dropped: handling falls behind", droppedDatagrams_);
        droppedDatagrams_ = 0;
      }
    }
  }
}

void DrelixSearchEngine::keepSpareLocked(std::string&& datagram) {
  if (spares_.size() < kMaxSpares && fitsSpare(datagram)) spares_.push_back(std::move(datagram));
}

void DrelixSearchEngine::dropOldestLocked() {
  std::deque<Received>& from = unasked_.empty() ? answers_ : unasked_;
  receivedBytes_ -= from.front().bytes.capacity();
  keepSpareLocked(std::move(from.front().bytes));
  from.pop_front();
  ++droppedDatagrams_;
  ++droppedSinceInitial_;
  lostDatagrams_.fetch_add(1, std::memory_order_relaxed);
}

void DrelixSearchEngine::takeReceived(std::deque<Received>& out, std::size_t limit, std::vector<std::string>& handled) {
  std::lock_guard queue(queueMutex_);
  for (std::string& datagram : handled) keepSpareLocked(std::move(datagram));
  handled.clear();
  while ((!answers_.empty() || !unasked_.empty()) && out.size() < limit) {
    const bool answerFirst = unasked_.empty() || (!answers_.empty() && answers_.front().order < unasked_.front().order);
    std::deque<Received>& from = answerFirst ? answers_ : unasked_;
    receivedBytes_ -= from.front().bytes.capacity();
    out.push_back(std::move(from.front()));
    from.pop_front();
  }
  queuedCount_.store(answers_.size() + unasked_.size(), std::memory_order_relaxed);
}

bool DrelixSearchEngine::carriesRequest(std::string_view datagram, const RequestIds& ids) {
  // Only the head is read: the start line, then header lines up to the empty one.
  std::size_t pos = datagram.find("\r\n");
  for (std::size_t lines = 0; pos != std::string_view::npos && lines < DrelixWireMessage::kMaxHeaderLines; ++lines) {
    pos += 2;
    const std::size_t end = datagram.find("\r\n", pos);
    if (end == std::string_view::npos || end == pos) return false;
    const std::string_view line = datagram.substr(pos, end - pos);
    pos = end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view name = DrelixWireMessage::trimmed(line.substr(0, colon));
    if (name.size() != 7 || !zyr::startsWith(name, "request", true)) continue;
    const std::string_view value = DrelixWireMessage::trimmed(line.substr(colon + 1));
    return !value.empty() && std::find(ids.begin(), ids.end(), value) != ids.end();
  }
  return false;
}

void DrelixSearchEngine::rememberRequest(const std::string& id) {
  std::lock_guard guard(requestIdsMutex_);
  requestIds_[nextRequestSlot_] = id;
  nextRequestSlot_ = (nextRequestSlot_ + 1) % requestIds_.size();
}

void DrelixSearchEngine::run() {
  pthread_setname_np(pthread_self(), "search");
  engineThreadId_ = std::this_thread::get_id();
  int wakeFd = -1;
  {
    std::lock_guard lock(mutex_);
    wakeFd = wakeFd_;
  }
  std::vector<Event> events;
  // Enough for a turn's events: growing it while answers pour in would be a large allocation,
  // which first makes the heap merge every small block freed since.
  events.reserve(2 * kBatch);
  std::deque<Received> taken;
  std::vector<std::string> handled;
  handled.reserve(kMaxDatagramsPerTurn);
  bool more = false;  // the queue held more than one turn takes
  Clock::time_point lookingPass;
  Clock::duration looked{};  // of that pass
  while (!stop_) {
    int timeoutMs = -1;
    bool answersDue = false;
    Clock::time_point passStart;
    {
      std::lock_guard lock(mutex_);
      timeoutMs = runTimersLocked(Clock::now(), events);
      answersDue = pass_.active;
      passStart = pass_.start;
    }
    deliver(events);
    if (stop_) break;
    if (answersDue && !more) {
      if (passStart != lookingPass) {
        lookingPass = passStart;
        looked = {};
      }
      if (looked < kLookingPerPass) {
        const auto from = Clock::now();
        more = queuedWithin(queuedCount_, stop_, kLookBeforeSleep);
        looked += Clock::now() - from;
      }
    }
    pollfd fd{wakeFd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, more ? 0 : timeoutMs);
    if (ready < 0 && errno != EINTR) {
      ZYR_LOG(3, "poll failed: %s", std::strerror(errno));
      break;
    }
    if (ready > 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd, &count, sizeof count);
    }
    takeReceived(taken, kMaxDatagramsPerTurn, handled);
    more = taken.size() == kMaxDatagramsPerTurn;
    while (!taken.empty() && !stop_) {
      const Clock::time_point now = Clock::now();
      {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < kBatch && !taken.empty(); ++i) {
          handleDatagramLocked(taken.front().bytes, taken.front().solicited, now, events);
          // A buffer too large to keep is freed here, not under the queue's lock.
          if (fitsSpare(taken.front().bytes)) handled.push_back(std::move(taken.front().bytes));
          taken.pop_front();
        }
      }
      deliver(events);
    }
    taken.clear();
  }
  events.clear();
  engineThreadId_ = std::thread::id();
}

int DrelixSearchEngine::runTimersLocked(Clock::time_point now, std::vector<Event>& events) {
  if (pass_.active) {
    const auto start = pass_.start;
    const auto quietSince = std::max(pass_.start, pass_.lastAnswer);
    const auto hardEnd = start + std::chrono::milliseconds(settings_.passMaxMs);
    const auto softEnd = std::max(start + std::chrono::milliseconds(settings_.passMinMs),
                                  quietSince + std::chrono::milliseconds(settings_.passQuietMs));
    if (now >= hardEnd || now >= softEnd) endPassLocked(events);
  }
  if (!pass_.active && autoPeriodMs_ > 0 && now >= nextAutoPass_) {
    nextAutoPass_ = now + std::chrono::milliseconds(autoPeriodMs_);
    startPassLocked(now);
  }
  if (pass_.active) {
    const auto quietSince = std::max(pass_.start, pass_.lastAnswer);
    const auto hardEnd = pass_.start + std::chrono::milliseconds(settings_.passMaxMs);
    const auto softEnd = std::max(pass_.start + std::chrono::milliseconds(settings_.passMinMs),
                                  quietSince + std::chrono::milliseconds(settings_.passQuietMs));
    return msUntil(now, std::min(hardEnd, softEnd));
  }
  if (autoPeriodMs_ > 0) return msUntil(now, nextAutoPass_);
  return -1;
}

void DrelixSearchEngine::startPassLocked(Clock::time_point now) {
  for (auto& [mac, device] : devices_) device.seenThisPass = false;
  pass_ = Pass{};
  pass_.active = true;
  pass_.lostAtStart = lostDatagrams_.load(std::memory_order_relaxed);
  pass_.start = now;
  pass_.lastAnswer = now;
  DrelixWireMessage request;
  request.kind = DrelixWireMessage::kSearch;
  request.requestId = newRequestId();
  rememberRequest(request.requestId);
  const std::string bytes = request.serialize();
  // The request leaves on the interfaces joined before: looking the adapters up (a netlink dump)
  // and joining take longer than the send, and the answers are already on their way meanwhile.
  // An adapter that came up since is joined and gets the request afterwards.
  int sent = socket_.send(settings_.multicastGroup, settings_.searchPort, bytes, interfaces_);
  const std::vector<DrelixMulticastSocket::Interface> before = std::move(interfaces_);
  joinAdaptersLocked();
  std::vector<DrelixMulticastSocket::Interface> added;
  for (const auto& i : interfaces_) {
    const bool known = std::any_of(before.begin(), before.end(), [&](const auto& k) { return k.index == i.index; });
    if (!known) added.push_back(i);
  }
  if (!added.empty()) sent += socket_.send(settings_.multicastGroup, settings_.searchPort, bytes, added);
  pass_.sent = sent > 0;
  if (!pass_.sent)
    ZYR_LOG(2, "search request not sent: %s", interfaces_.empty() ? "no usable adapter" : "every send failed");
}

void DrelixSearchEngine::endPassLocked(std::vector<Event>& events) {
  static LogRateLimiter lossyLog(kRepeatedLogInterval);
  pass_.active = false;
  const bool lossy = lostDatagrams_.load(std::memory_order_relaxed) != pass_.lostAtStart;
  if (std::size_t held = 0; lossy && lossyLog.admit(held))
    ZYR_LOG(2, "a search pass lost answers: no device counted missing (%zu such passes before)", held);
  if (pass_.sent && !lossy) {
    for (auto it = devices_.begin(); it != devices_.end();) {
      Device& device = it->second;
      if (!device.seenThisPass && ++device.missedPasses >= settings_.missedPassesForGone)
        forgetDeviceLocked(it++, events);
      else
        ++it;
    }
  }
  events.push_back({kDrelixPassEnd, std::string(), nullptr});
}

void DrelixSearchEngine::handleDatagramLocked(std::string_view datagram, bool solicited, Clock::time_point now,
                                              std::vector<Event>& events) {
  static LogRateLimiter notResultLog(kRepeatedLogInterval);
  DrelixWireMessage message;
  if (!DrelixWireMessage::parse(datagram, message)) return;
  if (message.kind != DrelixWireMessage::kResult || message.mac.empty()) return;
  std::size_t held = 0;
  if (!DrelixSearchResult::accepts(message.body)) {
    if (notResultLog.admit(held))
      ZYR_LOG(2, "answer of %s is no search result (%zu more such since the last line)", message.mac.c_str(), held);
    return;
  }
  auto it = devices_.find(message.mac);
  const bool added = it == devices_.end();
  const bool wasConfirmed = !added && it->second.confirmed;
  const bool confirmed = solicited || wasConfirmed;
  const std::size_t oldBytes = added ? 0 : kBytesPerDevice + (it->second.document ? it->second.document->size() : 0);
  const std::size_t newBytes = kBytesPerDevice + message.body.size();
  // What is held stays under its limit, so made-up MACs cannot grow memory for ever: a device
  // that answered a request of ours stays ahead of every one that did not, and among each kind
  // the one heard longest ago goes first.
  if (!added)
    heardOrderOf(confirmed).splice(heardOrderOf(confirmed).end(), heardOrderOf(wasConfirmed), it->second.heard);
  if (newBytes > oldBytes && !makeRoomLocked(newBytes - oldBytes, message.mac, confirmed, events)) {
    // The device stays as it was; it goes back to the heard order it came from.
    if (!added && confirmed != wasConfirmed)
      heardOrderOf(wasConfirmed).splice(heardOrderOf(wasConfirmed).end(), heardOrderOf(confirmed), it->second.heard);
    return;
  }
  if (added) {
    it = devices_.try_emplace(message.mac).first;
    it->second.heard = heardOrderOf(confirmed).insert(heardOrderOf(confirmed).end(), message.mac);
  }
  Device& device = it->second;
  device.confirmed = confirmed;
  int code = 0;
  if (added || device.reportAgain || !device.document)
    code = kDrelixDeviceFound;
  else if (!DrelixSearchResult::sameApartFromRunningTime(*device.document, message.body))
    code = kDrelixDeviceChanged;
  device.reportAgain = false;
  device.missedPasses = 0;
  device.seenThisPass = true;
  documentBytes_ = documentBytes_ - oldBytes + newBytes;
  // An unchanged body keeps the copy already held (events may share it).
  if (code != 0 || !device.document || *device.document != message.body)
    device.document = std::make_shared<const std::string>(std::move(message.body));
  if (!message.nonce.empty()) device.nonce = std::move(message.nonce);
  // Only answers to our requests keep a pass open: a flood of unasked datagrams must not.
  if (pass_.active && solicited) pass_.lastAnswer = now;
  if (code != 0) events.push_back({code, it->first, device.document});
}

void DrelixSearchEngine::clearDevicesLocked() {
  devices_.clear();
  unconfirmedOrder_.clear();
  confirmedOrder_.clear();
  documentBytes_ = 0;
}

void DrelixSearchEngine::forgetDeviceLocked(std::map<std::string, Device>::iterator it, std::vector<Event>& events) {
  Device& device = it->second;
  documentBytes_ -= kBytesPerDevice + (device.document ? device.document->size() : 0);
  heardOrderOf(device.confirmed).erase(device.heard);
  events.push_back({kDrelixDeviceGone, it->first, std::move(device.document)});
  devices_.erase(it);
}

bool DrelixSearchEngine::makeRoomLocked(std::size_t bytes, const std::string& keep, bool confirmed,
                                        std::vector<Event>& events) {
  static LogRateLimiter fullLog(kRepeatedLogInterval);
  const auto limit = static_cast<std::size_t>(settings_.deviceDocumentBytes);
  if (bytes > limit) return false;
  std::size_t dropped = 0;
  // An unconfirmed newcomer never pushes out a device that answered us.
  for (std::list<std::string>* order : {&unconfirmedOrder_, confirmed ? &confirmedOrder_ : nullptr}) {
    while (order && documentBytes_ + bytes > limit && !order->empty() && order->front() != keep) {
      const auto it = devices_.find(order->front());
      if (it == devices_.end()) {
        order->pop_front();
        continue;
      }
      forgetDeviceLocked(it, events);
      ++dropped;
    }
  }
  if (std::size_t held = 0; dropped > 0 && fullLog.admit(held))
    ZYR_LOG(2, "device documents at their limit: %zu devices heard longest ago dropped (%zu such times before)",
            dropped, held);
  return documentBytes_ + bytes <= limit;
}

std::size_t DrelixSearchEngine::documentBytes() {
  std::lock_guard lock(mutex_);
  return documentBytes_;
}

std::size_t DrelixSearchEngine::droppedDatagrams() {
  std::lock_guard queue(queueMutex_);
  return droppedSinceInitial_;
}

void DrelixSearchEngine::deliver(std::vector<Event>& events) {
  DRELIX_SEARCH_CALLBACK callback = nullptr;
  void* user = nullptr;
  {
    std::lock_guard lock(mutex_);
    callback = callback_;
    user = user_;
  }
  for (const Event& event : events) {
    if (stop_ || !callback) break;
    callback(event.mac.c_str(), event.code, event.xml ? event.xml->c_str() : "", user);
  }
  events.clear();
}

int DrelixSearchEngine::sendRequest(const char* kind, const unsigned char mac[6], const std::string& body) {
  return exchangeRequest(kind, mac, body, nullptr);
}

int DrelixSearchEngine::setConfig(const unsigned char mac[6], const std::string& document) {
  if (!mac) return kDrelixBadArgument;
  // The password leaves the document: only the proof made with it travels.
  // A document that cannot be read might carry the password where it cannot be taken out: it
  // is not sent.
  CMarkupSTL doc;
  if (!doc.SetDoc(document)) return kDrelixBadArgument;
  doc.ResetPos();
  if (!doc.FindElem("searchSetIP")) return kDrelixBadArgument;
  zyr::SecretText password;
  if (doc.IntoElem() && doc.FindElem("password")) {
    password.assign(doc.GetData());
    doc.SetData(std::string());
  }
  const std::string body = doc.GetDoc();
  return exchangeRequest(DrelixWireMessage::kSetIp, mac, body, &password.get());
}

std::string DrelixSearchEngine::knownNonce(const std::string& mac) {
  std::lock_guard lock(mutex_);
  const auto it = devices_.find(mac);
  return it == devices_.end() ? std::string() : it->second.nonce;
}

int DrelixSearchEngine::exchangeRequest(const char* kind, const unsigned char mac[6], const std::string& body,
                                        const std::string* password) {
  if (!mac) return kDrelixBadArgument;
  DrelixSearchSettings settings;
  std::string adapter;
  {
    std::lock_guard lock(mutex_);
    if (!initialised_) return kDrelixNotInitialised;
    settings = settings_;
    adapter = adapter_;
  }
  const auto interfaces = DrelixMulticastSocket::select(adapter);
  if (interfaces.empty()) return kDrelixSendFailed;
  // A socket of its own hears the answer, so a caller on the library's thread never waits for it.
  DrelixMulticastSocket socket;
  if (!socket.open(settings.replyPort, 256 * 1024, settings.ttl)) return kDrelixSendFailed;
  socket.join(settings.multicastGroup, interfaces);
  DrelixWireMessage request;
  request.kind = kind;
  request.mac = zyr::macToString(std::span<const std::uint8_t, 6>(mac, 6), ':', false);
  request.body = body;
  // A proved request needs the device's nonce: known from its last answer, or asked for.
  std::string nonce = password ? knownNonce(request.mac) : std::string();
  std::string datagram;
  const auto prepare = [&] {
    request.requestId = newRequestId();
    if (password) {
      request.nonce = nonce;
      request.proof = DrelixSetIpProof::compute(*password, nonce, request.mac, request.requestId, request.body);
    }
    datagram = request.serialize();
  };
  DrelixWireMessage search;
  search.kind = DrelixWireMessage::kSearch;
  search.requestId = newRequestId();
  rememberRequest(search.requestId);
  const std::string searchDatagram = search.serialize();
  if (!password || !nonce.empty()) prepare();
  if (datagram.size() > DrelixWireMessage::kMaxDatagram) return kDrelixBadArgument;

  const auto deadline = Clock::now() + std::chrono::milliseconds(settings.requestTimeoutMs);
  auto nextSend = Clock::now();
  bool everSent = false;
  bool staleSeen = false;
  std::vector<char> buffer(DrelixWireMessage::kMaxDatagram + 1);
  for (;;) {
    auto now = Clock::now();
    if (now >= deadline) break;
    if (now >= nextSend) {
      const std::string& out = datagram.empty() ? searchDatagram : datagram;
      everSent = socket.send(settings.multicastGroup, settings.searchPort, out, interfaces) > 0 || everSent;
      nextSend = now + std::chrono::milliseconds(settings.requestRetryMs);
    }
    pollfd fd{socket.fd(), POLLIN, 0};
    const int ready = ::poll(&fd, 1, msUntil(now, std::min(deadline, nextSend)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (;;) {
      const ssize_t n = ::recv(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n <= 0) break;
      DrelixWireMessage answer;
      if (!DrelixWireMessage::parse(std::string_view(buffer.data(), static_cast<std::size_t>(n)), answer)) continue;
      if (answer.mac != request.mac) continue;
      if (password && answer.kind == DrelixWireMessage::kResult && !answer.nonce.empty() && answer.nonce != nonce) {
        // A new nonce (the first, or the one after a change): the request goes again with it.
        nonce = answer.nonce;
        prepare();
        nextSend = Clock::now();
        continue;
      }
      if (answer.kind != DrelixWireMessage::kAck || answer.requestId != request.requestId) continue;
      if (answer.status == DrelixWireMessage::kAckStaleNonce && !staleSeen) {
        // Once: ask for the device's current nonce and prove again.
        staleSeen = true;
        nonce.clear();
        datagram.clear();
        nextSend = Clock::now();
        continue;
      }
      return ackResult(answer.status);
    }
  }
  return everSent ? kDrelixNoAnswer : kDrelixSendFailed;
}

int DrelixSearchEngine::activate(const char* softwareVersion, const char* address, std::uint16_t httpPort,
                                 const char* password, bool onvif) {
  int timeoutMs = 0;
  {
    std::lock_guard lock(mutex_);
    if (!initialised_) return kDrelixNotInitialised;
    timeoutMs = settings_.activateTimeoutMs;
  }
  return DrelixActivation::activate(softwareVersion, address, httpPort, password, onvif, timeoutMs);
}
