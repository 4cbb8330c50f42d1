#include "device/link/SWL_TCPLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

#include "core/system/CrashDump.h"
#include "device/link/SWL_Portable.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_defaultsMutex;
SWL_LinkSettings g_defaults;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Milliseconds left until the end of a budget, rounded up so a wait never ends early; 0 when spent.
int remainingMs(Clock::time_point since, std::chrono::milliseconds budget) {
  const auto left = budget - (Clock::now() - since);
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

// While a caller's flag may end a send or a read, waits are cut short so the flag is seen.
constexpr int kFlagCheckMs = 10;

void signalEvent(int fd) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void drainEvent(int fd) {
  uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

void printTrace(const char* file, int line, const char* text) { std::fprintf(stderr, "%s %d %s\n", file, line, text); }
#define SWL_PRINT_TRACE(text) printTrace(__FILE__, __LINE__, text)

}  // namespace

SWL_TCPLink* SWL_TCPLink::Create(SWL_socket_t socket, uint32_t peerAddress, uint16_t peerPort) {
  return Create(socket, peerAddress, peerPort, DefaultSettings());
}

SWL_TCPLink* SWL_TCPLink::Create(SWL_socket_t socket, uint32_t peerAddress, uint16_t peerPort,
                                 const SWL_LinkSettings& settings) {
  if (socket < 0) return nullptr;
  const int flags = fcntl(socket, F_GETFL, 0);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    SWL_PRINT_ERROR();
    return nullptr;
  }
  const int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const int recvWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd < 0 || recvWakeFd < 0) {
    SWL_PRINT_ERROR();
    if (stopFd >= 0) ::close(stopFd);
    if (recvWakeFd >= 0) ::close(recvWakeFd);
    return nullptr;
  }
  // The interface hands out a plain pointer that only Destroy frees.
  auto* link = new (std::nothrow) SWL_TCPLink(socket, peerAddress, peerPort, settings, stopFd, recvWakeFd);
  if (!link) {
    ::close(stopFd);
    ::close(recvWakeFd);
  }
  return link;
}

SWL_TCPLink::SWL_TCPLink(SWL_socket_t socket, uint32_t peerAddress, uint16_t peerPort, const SWL_LinkSettings& settings,
                         int stopFd, int recvWakeFd)
    : socket_(socket),
      peerAddress_(peerAddress),
      peerPort_(peerPort),
      settings_(settings),
      stopFd_(stopFd),
      recvWakeFd_(recvWakeFd),
      lastReceiveMs_(nowMs()),
      reader_(settings.maxMessageSize) {}

SWL_TCPLink::~SWL_TCPLink() {
  ::shutdown(socket_, SHUT_RDWR);
  if (::close(socket_) != 0) SWL_PRINT_ERROR();
  ::close(stopFd_);
  ::close(recvWakeFd_);
}

SWL_LinkSettings SWL_TCPLink::DefaultSettings() {
  std::lock_guard<std::mutex> lock(g_defaultsMutex);
  return g_defaults;
}

void SWL_TCPLink::SetDefaultSettings(const SWL_LinkSettings& settings) {
  std::lock_guard<std::mutex> lock(g_defaultsMutex);
  g_defaults = settings;
}

int SWL_TCPLink::Destroy(SWL_TCPLink* link) {
  if (!link) return 0;
  link->closeGate();
  link->setStop();
  {
    std::lock_guard<std::mutex> lock(link->threadStartMutex_);
    link->recvRunning_ = false;
    link->timerRunning_ = false;
    signalEvent(link->recvWakeFd_);
  }
  { std::lock_guard<std::mutex> lock(link->timerMutex_); }
  link->timerWake_.notify_all();

  // A destroy from inside the link's own callback cannot wait for the thread it runs on; that
  // thread frees the link once the callback has returned.
  const std::thread::id self = std::this_thread::get_id();
  bool freedByOwnThread = false;
  for (std::thread* thread : {&link->recvThread_, &link->timerThread_}) {
    if (!thread->joinable()) continue;
    if (thread->get_id() == self) {
      thread->detach();
      freedByOwnThread = true;
    } else {
      thread->join();
    }
  }
  if (freedByOwnThread) {
    ::shutdown(link->socket_, SHUT_RDWR);
    link->deleteOnThreadExit_ = true;
    return 0;
  }
  delete link;
  return 0;
}

int SWL_TCPLink::SetRecvCallback(SWL_RecvCallback callback, void* user, uint8_t mode) {
  std::lock_guard<std::mutex> lock(threadStartMutex_);
  if (timerThread_.joinable() || destroying_) return 1;
  {
    std::lock_guard<std::mutex> gate(gateMutex_);
    callback_ = callback;
    user_ = user;
  }
  if (mode != kHeartbeatMode) noteReceived();
  timerRunning_ = true;
  try {
    timerThread_ = std::thread(&SWL_TCPLink::runThread, this,
                               mode != kHeartbeatMode ? &SWL_TCPLink::watchdogLoop : &SWL_TCPLink::heartbeatLoop);
  } catch (const std::system_error&) {
    timerRunning_ = false;
    SWL_PRINT_ERROR();
    return 1;
  }
  return 0;
}

int SWL_TCPLink::StartRecvThread() {
  std::lock_guard<std::mutex> lock(threadStartMutex_);
  if (destroying_) return 2;
  if (recvThread_.joinable()) {
    if (recvRunning_ || recvThread_.get_id() == std::this_thread::get_id()) return 1;
    recvThread_.join();
  }
  drainEvent(recvWakeFd_);
  recvRunning_ = true;
  try {
    recvThread_ = std::thread(&SWL_TCPLink::runThread, this, &SWL_TCPLink::receiveLoop);
  } catch (const std::system_error&) {
    recvRunning_ = false;
    SWL_PRINT_ERROR();
    return 2;
  }
  return 0;
}

int SWL_TCPLink::StopRecvThread() {
  std::lock_guard<std::mutex> lock(threadStartMutex_);
  if (!recvThread_.joinable()) return 0;
  recvRunning_ = false;
  signalEvent(recvWakeFd_);
  // From the receive callback itself: the thread ends once the callback returns.
  if (recvThread_.get_id() == std::this_thread::get_id()) return 0;
  recvThread_.join();
  drainEvent(recvWakeFd_);
  return 0;
}

int SWL_TCPLink::GetPeer(uint32_t* address, uint16_t* port) const {
  if (address) *address = peerAddress_;
  if (port) *port = peerPort_;
  return 0;
}

// ---- sending ----

int SWL_TCPLink::SendMessage(const void* data, int length, const std::atomic<bool>* running) {
  if (length < 0 || (length > 0 && !data)) return -1;
  unsigned char header[LINK_HEADER::kSize];
  SWL_EncodeLinkHeader(length, header);
  iovec parts[2] = {{header, sizeof header}, {const_cast<void*>(data), static_cast<size_t>(length)}};
  std::lock_guard<std::mutex> lock(sendMutex_);
  return sendVectors(parts, length > 0 ? 2 : 1, settings_.sendBudget, false, running);
}

int SWL_TCPLink::SendMessageParts(const void* const* parts, const int* lengths, int count,
                                  const std::atomic<bool>* running) {
  if (count < 0 || count > kMaxMessageParts || (count > 0 && (!parts || !lengths))) return -1;
  iovec vectors[kMaxMessageParts + 1];
  long long total = 0;
  int used = 1;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] < 0 || (lengths[i] > 0 && !parts[i])) return -1;
    total += lengths[i];
    if (lengths[i] > 0) vectors[used++] = {const_cast<void*>(parts[i]), static_cast<size_t>(lengths[i])};
  }
  if (total > INT32_MAX) return -1;
  unsigned char header[LINK_HEADER::kSize];
  SWL_EncodeLinkHeader(static_cast<int>(total), header);
  vectors[0] = {header, sizeof header};
  std::lock_guard<std::mutex> lock(sendMutex_);
  return sendVectors(vectors, used, settings_.sendBudget, false, running);
}

int SWL_TCPLink::SendRaw(const void* data, int length, bool noTimeout, int budgetMs, const std::atomic<bool>* running) {
  if (length < 0 || (length > 0 && !data)) return -1;
  if (length == 0) return stopped_ ? -1 : 0;
  iovec part{const_cast<void*>(data), static_cast<size_t>(length)};
  std::lock_guard<std::mutex> lock(sendMutex_);
  return sendVectors(&part, 1, std::chrono::milliseconds(std::max(budgetMs, 0)), noTimeout, running);
}

int SWL_TCPLink::SendChunk(const CHUNK_HEADER& header, const void* data, const std::atomic<bool>* running) {
  if (header.chunkLength > INT32_MAX || (header.chunkLength > 0 && !data)) return -1;
  unsigned char heads[LINK_HEADER::kSize + CHUNK_HEADER::kSize];
  SWL_EncodeLinkHeader(LINK_HEADER::kChunk, heads);
  SWL_EncodeChunkHeader(header, heads + LINK_HEADER::kSize);
  iovec parts[2] = {{heads, sizeof heads}, {const_cast<void*>(data), header.chunkLength}};
  std::lock_guard<std::mutex> lock(sendMutex_);
  return sendVectors(parts, header.chunkLength > 0 ? 2 : 1, settings_.sendBudget, false, running);
}

int SWL_TCPLink::sendVectors(iovec* parts, int count, std::chrono::milliseconds budget, bool noTimeout,
                             const std::atomic<bool>* running) {
  auto progress = Clock::now();
  while (count > 0) {
    if (stopped_) return -1;
    if (running && !running->load()) return -1;
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    const ssize_t sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
    if (sent > 0) {
      auto left = static_cast<size_t>(sent);
      while (count > 0 && left >= parts->iov_len) {
        left -= parts->iov_len;
        ++parts;
        --count;
      }
      if (count > 0) {
        parts->iov_base = static_cast<char*>(parts->iov_base) + left;
        parts->iov_len -= left;
      }
      progress = Clock::now();
      continue;
    }
    if (sent == 0) return -1;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      SWL_PRINT_ERROR();
      setStop();
      return -1;
    }
    int waitMs = -1;
    if (!noTimeout) {
      waitMs = remainingMs(progress, budget);
      if (waitMs == 0) {
        SWL_PRINT_TRACE("send time-out");
        setStop();
        return -1;
      }
    }
    if (running) waitMs = waitMs < 0 ? kFlagCheckMs : std::min(waitMs, kFlagCheckMs);
    const Wait wait = waitFor(POLLOUT, waitMs, false);
    if (wait == Wait::Stopped) return -1;
    if (wait == Wait::Failed) {
      SWL_PRINT_ERROR();
      setStop();
      return -1;
    }
  }
  return 0;
}

// ---- receiving ----

int SWL_TCPLink::RecvExact(void* buffer, int size, int timeoutMs, const std::atomic<bool>* cancel) {
  if (size < 0 || (size > 0 && !buffer) || stopped_) return kRecvError;
  std::lock_guard<std::mutex> lock(recvMutex_);
  auto* out = static_cast<char*>(buffer);
  int got = 0;
  // One budget for the whole read: a peer that sends a byte now and then cannot stretch it.
  const auto start = Clock::now();
  const std::chrono::milliseconds budget(std::max(timeoutMs, 0));
  while (got < size) {
    if (stopped_) return kRecvError;
    if (cancel && cancel->load()) {
      setStop();
      return kRecvCancelled;
    }
    if (aheadBegin_ < aheadEnd_) {
      // Bytes that came with the last message's receive come first.
      const std::size_t take = std::min(aheadEnd_ - aheadBegin_, static_cast<std::size_t>(size - got));
      std::memcpy(out + got, ahead_.data() + aheadBegin_, take);
      aheadBegin_ += take;
      got += static_cast<int>(take);
      continue;
    }
    const ssize_t n = ::recv(socket_, out + got, static_cast<size_t>(size - got), 0);
    if (n > 0) {
      noteReceived();
      got += static_cast<int>(n);
      continue;
    }
    if (n == 0) {
      SWL_PRINT_TRACE("peer closed");
      setStop();
      return kRecvClosed;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      SWL_PRINT_ERROR();
      setStop();
      return kRecvError;
    }
    int waitMs = remainingMs(start, budget);
    if (waitMs == 0) {
      setStop();
      return kRecvNothing;
    }
    if (cancel) waitMs = std::min(waitMs, kFlagCheckMs);
    const Wait wait = waitFor(POLLIN, waitMs, false);
    if (wait == Wait::Stopped) return kRecvError;
    if (wait == Wait::Failed) {
      SWL_PRINT_ERROR();
      setStop();
      return kRecvError;
    }
  }
  return kRecvOk;
}

int SWL_TCPLink::RecvMessage(char** buffer, int* length, bool wait, int timeoutMs) {
  if (!buffer || !length) return kRecvError;
  *buffer = nullptr;
  *length = 0;
  std::lock_guard<std::mutex> lock(recvMutex_);
  const auto start = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (wait && timeoutMs > 0) deadline = start + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const Unit unit = readUnit(deadline);
    switch (unit) {
      case Unit::Message: {
        uint32_t size = 0;
        *buffer = reader_.takeMessage(&size).release();
        *length = static_cast<int>(size);
        return kRecvOk;
      }
      case Unit::Closed:
        return kRecvClosed;
      case Unit::Error:
        return kRecvError;
      case Unit::Nothing:
      case Unit::Heartbeat:
      case Unit::ChunkStored:
      case Unit::ChunkDropped:
        break;
    }
    if (!wait) return kRecvNothing;
    int waitMs = -1;
    if (timeoutMs > 0) {
      waitMs = remainingMs(start, std::chrono::milliseconds(timeoutMs));
      if (waitMs == 0) return kRecvNothing;
    }
    // After a heartbeat or a chunk more may be queued already; look before waiting.
    if (unit != Unit::Nothing) continue;
    const Wait result = waitFor(POLLIN, waitMs, false);
    if (result == Wait::Stopped) return kRecvError;
    if (result == Wait::Failed) {
      SWL_PRINT_ERROR();
      setStop();
      return kRecvError;
    }
  }
}

int SWL_TCPLink::FreeMessage(char* buffer) {
  std::unique_ptr<char[]> owned(buffer);
  return 0;
}

SWL_TCPLink::Unit SWL_TCPLink::readUnit(std::optional<Clock::time_point> deadline) {
  auto progress = Clock::now();
  for (;;) {
    if (stopped_) return Unit::Error;
    if (aheadBegin_ < aheadEnd_) {
      std::size_t used = 0;
      const SWL_MessageReader::Event event = reader_.feed(ahead_.data() + aheadBegin_, aheadEnd_ - aheadBegin_, &used);
      aheadBegin_ += used;
      if (event != SWL_MessageReader::Event::NeedMore) return unitOf(event);
      continue;
    }
    const std::span<char> target = reader_.window();
    if (target.empty()) return Unit::Error;
    // A header or a short payload goes through the read-ahead buffer; a long payload straight
    // into its message.
    const bool ahead = target.size() < ahead_.size();
    const ssize_t n = ahead ? ::recv(socket_, ahead_.data(), ahead_.size(), 0)
                            : ::recv(socket_, target.data(), target.size(), 0);
    if (n > 0) {
      noteReceived();
      progress = Clock::now();
      if (ahead) {
        aheadBegin_ = 0;
        aheadEnd_ = static_cast<std::size_t>(n);
        continue;
      }
      const SWL_MessageReader::Event event = reader_.commit(static_cast<size_t>(n));
      if (event != SWL_MessageReader::Event::NeedMore) return unitOf(event);
      continue;
    }
    if (n == 0) {
      SWL_PRINT_TRACE("peer closed");
      setStop();
      return Unit::Closed;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      SWL_PRINT_ERROR();
      setStop();
      return Unit::Error;
    }
    // Between messages an empty socket is simply nothing; inside one, the peer has the receive
    // budget to make progress, counted from the last byte of this read.
    if (reader_.atBoundary()) return Unit::Nothing;
    int waitMs = remainingMs(progress, settings_.receiveBudget);
    if (waitMs == 0) {
      SWL_PRINT_TRACE("receive time-out inside a message");
      setStop();
      return Unit::Error;
    }
    // The caller's own deadline ends the wait too, however steadily the peer trickles.
    if (deadline) {
      const int callerMs = remainingMs(*deadline, std::chrono::milliseconds::zero());
      if (callerMs == 0) return Unit::Nothing;
      waitMs = std::min(waitMs, callerMs);
    }
    const Wait wait = waitFor(POLLIN, waitMs, false);
    if (wait == Wait::Stopped) return Unit::Error;
    if (wait == Wait::Failed) {
      SWL_PRINT_ERROR();
      setStop();
      return Unit::Error;
    }
  }
}

SWL_TCPLink::Unit SWL_TCPLink::unitOf(SWL_MessageReader::Event event) {
  switch (event) {
    case SWL_MessageReader::Event::NeedMore:
      return Unit::Nothing;
    case SWL_MessageReader::Event::Message:
      return Unit::Message;
    case SWL_MessageReader::Event::Heartbeat:
      return Unit::Heartbeat;
    case SWL_MessageReader::Event::ChunkStored:
      return Unit::ChunkStored;
    case SWL_MessageReader::Event::ChunkDropped:
      return Unit::ChunkDropped;
    case SWL_MessageReader::Event::Failed:
      break;
  }
  SWL_PRINT_TRACE(SWL_MessageReader::errorText(reader_.error()));
  setStop();
  return Unit::Error;
}

void SWL_TCPLink::noteReceived() { lastReceiveMs_.store(nowMs(), std::memory_order_relaxed); }

// ---- waiting and stopping ----

SWL_TCPLink::Wait SWL_TCPLink::waitFor(short events, int timeoutMs, bool alsoRecvWake) {
  pollfd fds[3] = {{socket_, events, 0}, {stopFd_, POLLIN, 0}, {recvWakeFd_, POLLIN, 0}};
  const int ready = ::poll(fds, alsoRecvWake ? 3 : 2, timeoutMs);
  if (ready < 0) return errno == EINTR ? Wait::Ready : Wait::Failed;
  if (ready == 0) return Wait::TimedOut;
  if (fds[1].revents != 0) return Wait::Stopped;
  return Wait::Ready;
}

void SWL_TCPLink::setStop() {
  if (!stopped_.exchange(true)) signalEvent(stopFd_);
  {
    // Taken so that a timer thread between its check and its wait cannot miss the news.
    std::lock_guard<std::mutex> lock(timerMutex_);
  }
  timerWake_.notify_all();
}

// ---- callbacks ----

void SWL_TCPLink::invoke(char* data, int length) {
  SWL_RecvCallback callback = nullptr;
  void* user = nullptr;
  {
    std::unique_lock<std::mutex> lock(gateMutex_);
    gateFree_.wait(lock, [this] { return destroying_.load() || !inCallback_; });
    if (destroying_ || !callback_) return;
    inCallback_ = true;
    callbackThread_ = std::this_thread::get_id();
    callback = callback_;
    user = user_;
  }
  try {
    callback(user, data, length);
  } catch (...) {
    // Nothing may cross the link's thread; the owner's fault ends here.
  }
  {
    std::lock_guard<std::mutex> lock(gateMutex_);
    inCallback_ = false;
    callbackThread_ = std::thread::id();
  }
  gateFree_.notify_all();
}

void SWL_TCPLink::reportLinkLost() {
  if (lostReported_.exchange(true)) return;
  invoke(nullptr, -1);
}

void SWL_TCPLink::closeGate() {
  std::unique_lock<std::mutex> lock(gateMutex_);
  destroying_ = true;
  gateFree_.notify_all();
  // A callback on another thread may finish; one on this thread is the caller itself.
  if (callbackThread_ != std::this_thread::get_id()) gateFree_.wait(lock, [this] { return !inCallback_; });
}

// ---- threads ----

void SWL_TCPLink::runThread(void (SWL_TCPLink::*body)()) {
  zyr::prepareCrashDumpThread();
  (this->*body)();
  if (deleteOnThreadExit_) delete this;
}

int SWL_TCPLink::receiveBlock(std::unique_ptr<char[]>& block, uint32_t& length, uint32_t& capacity) {
  std::lock_guard<std::mutex> lock(recvMutex_);
  for (;;) {
    switch (readUnit(std::nullopt)) {
      case Unit::Message:
        block = reader_.takeMessage(&length, &capacity);
        return kRecvOk;
      case Unit::Closed:
        return kRecvClosed;
      case Unit::Error:
        return kRecvError;
      case Unit::Nothing:
        return kRecvNothing;
      case Unit::Heartbeat:
      case Unit::ChunkStored:
      case Unit::ChunkDropped:
        // More may have come with it: nothing is waited for until the socket and the
        // read-ahead are both empty.
        continue;
    }
  }
}

void SWL_TCPLink::receiveLoop() {
  while (recvRunning_ && !destroying_) {
    std::unique_ptr<char[]> block;
    uint32_t length = 0;
    uint32_t capacity = 0;
    const int result = receiveBlock(block, length, capacity);
    if (result == kRecvOk) {
      invoke(block.get(), static_cast<int>(length));
      if (deleteOnThreadExit_) return;
      // The next message of a stream of media frames lands in the same block: no allocation
      // (and no fresh pages) per message.
      std::lock_guard<std::mutex> lock(recvMutex_);
      reader_.recycle(std::move(block), capacity);
      continue;
    }
    if (result != kRecvNothing) return;  // the link has stopped; the heartbeat or watchdog tells the owner
    if (!recvRunning_) return;
    waitFor(POLLIN, -1, true);
  }
}

void SWL_TCPLink::heartbeatLoop() {
  auto next = Clock::now() + settings_.heartbeatPeriod;
  std::unique_lock<std::mutex> lock(timerMutex_);
  for (;;) {
    timerWake_.wait_until(lock, next, [this] { return stopped_.load() || !timerRunning_.load(); });
    if (destroying_ || !timerRunning_) return;
    if (stopped_) {
      lock.unlock();
      reportLinkLost();
      return;
    }
    const auto now = Clock::now();
    if (now < next) continue;
    lock.unlock();
    unsigned char header[LINK_HEADER::kSize];
    SWL_EncodeLinkHeader(LINK_HEADER::kHeartbeat, header);
    iovec part{header, sizeof header};
    int sent;
    {
      std::lock_guard<std::mutex> send(sendMutex_);
      sent = sendVectors(&part, 1, settings_.sendBudget, false, nullptr);
    }
    if (sent != 0) {
      if (destroying_) return;
      setStop();
      reportLinkLost();
      return;
    }
    // A late wake-up does not bunch the following heartbeats together.
    next += settings_.heartbeatPeriod;
    if (next <= Clock::now()) next = Clock::now() + settings_.heartbeatPeriod;
    lock.lock();
  }
}

void SWL_TCPLink::watchdogLoop() {
  std::unique_lock<std::mutex> lock(timerMutex_);
  for (;;) {
    const Clock::time_point deadline{std::chrono::milliseconds(lastReceiveMs_.load()) + settings_.watchdogLimit};
    timerWake_.wait_until(lock, deadline, [this] { return stopped_.load() || !timerRunning_.load(); });
    if (destroying_ || !timerRunning_) return;
    if (stopped_) {
      lock.unlock();
      reportLinkLost();
      return;
    }
    if (nowMs() - lastReceiveMs_.load() >= settings_.watchdogLimit.count()) {
      lock.unlock();
      setStop();
      reportLinkLost();
      return;
    }
  }
}
