#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "TestSupport.h"
#include "device/link/SWL_TCPLink.h"

namespace {

using namespace std::chrono_literals;
using linktest::chunk;
using linktest::chunked;
using linktest::frame;
using linktest::heartbeat;
using linktest::linkHeader;
using linktest::SocketPair;
using testsupport::waitFor;

SWL_LinkSettings fastSettings() {
  SWL_LinkSettings settings;
  settings.heartbeatPeriod = 20ms;
  settings.watchdogLimit = 300ms;
  settings.sendBudget = 200ms;
  settings.receiveBudget = 200ms;
  settings.maxMessageSize = 1u << 20;
  return settings;
}

struct LinkDeleter {
  void operator()(SWL_TCPLink* link) const { SWL_TCPLink::Destroy(link); }
};
using LinkPtr = std::unique_ptr<SWL_TCPLink, LinkDeleter>;

// A link on `ours` of a fresh pair; the test keeps the peer.
struct Fixture {
  SocketPair pair;
  LinkPtr link;
  Fixture(bool tcp, const SWL_LinkSettings& settings) : pair(tcp ? linktest::makeTcpPair() : linktest::makeUnixPair()) {
    link.reset(SWL_TCPLink::Create(pair.ours, 0, 0, settings));
  }
  ~Fixture() {
    link.reset();
    linktest::closeFd(pair.peer);
  }
};

// Everything the link's callback saw.
struct Recorder {
  std::mutex mutex;
  std::vector<std::string> messages;
  std::atomic<int> losses{0};

  static void callback(void* user, char* data, int length) {
    auto* self = static_cast<Recorder*>(user);
    if (!data) {
      EXPECT_EQ(length, -1);
      self->losses.fetch_add(1);
      return;
    }
    std::lock_guard<std::mutex> lock(self->mutex);
    self->messages.emplace_back(data, static_cast<size_t>(length));
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages.size();
  }
};

std::string pattern(size_t size, unsigned seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed) & 0xFF);
  return out;
}

// ---- RecvMessage driven by byte scripts ----

struct Expect {
  int code;
  std::string payload;
};

struct ScriptRow {
  const char* name;
  std::string bytes;  // what the peer sends
  bool wait;
  bool peerCloses;              // the peer closes after sending
  std::vector<Expect> results;  // successive RecvMessage calls
  bool stopsLink;
};

class RecvMessageScripts : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(RecvMessageScripts, GiveTheirCodesAndPayloads) {
  const ScriptRow& row = GetParam();
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "unix");
    Fixture f(tcp, fastSettings());
    ASSERT_NE(f.link, nullptr);
    linktest::writeAll(f.pair.peer, row.bytes);
    if (row.peerCloses) shutdown(f.pair.peer, SHUT_WR);
    for (size_t i = 0; i < row.results.size(); ++i) {
      char* buffer = reinterpret_cast<char*>(1);
      int length = -5;
      const int code = f.link->RecvMessage(&buffer, &length, row.wait, 60);
      EXPECT_EQ(code, row.results[i].code) << "call " << i;
      if (code == 0) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), row.results[i].payload) << "call " << i;
      } else {
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(length, 0);
      }
      SWL_TCPLink::FreeMessage(buffer);
    }
    EXPECT_EQ(f.link->IsStopped(), row.stopsLink);
    if (row.stopsLink) {
      // A stopped link fails at once, whatever the peer does next.
      char* buffer = nullptr;
      int length = 0;
      EXPECT_EQ(f.link->RecvMessage(&buffer, &length, true, 0), 3);
      EXPECT_EQ(f.link->SendMessage("x", 1), -1);
    }
  }
}

const std::string kBody = pattern(3000, 7);

INSTANTIATE_TEST_SUITE_P(
    Rows, RecvMessageScripts,
    ::testing::Values(
        ScriptRow{"FiveBytes", frame("hello"), false, false, {{0, "hello"}}, false},
        ScriptRow{"NothingThere", "", false, false, {{1, ""}}, false},
        ScriptRow{"NothingThereWaiting", "", true, false, {{1, ""}}, false},
        ScriptRow{"HeartbeatOnly", heartbeat(), false, false, {{1, ""}, {1, ""}}, false},
        ScriptRow{
            "HeartbeatThenMessageWaiting", heartbeat() + heartbeat() + frame("ab"), true, false, {{0, "ab"}}, false},
        ScriptRow{"ThreeChunks", chunked(5, 0, kBody, 3), false, false, {{1, ""}, {1, ""}, {0, kBody}}, false},
        // Waiting goes on through the first chunks, so a blocking request gets a chunked reply.
        ScriptRow{"ThreeChunksWaiting", chunked(5, 1, kBody, 3), true, false, {{0, kBody}}, false},
        ScriptRow{"ForeignChunk", chunk(4, 3, 6, 2, 0, "zz"), false, false, {{1, ""}}, false},
        ScriptRow{"ForeignChunkThenMessageWaiting",
                  chunk(4, 3, 6, 2, 0, "zz") + frame("next"),
                  true,
                  false,
                  {{0, "next"}},
                  false},
        ScriptRow{"PeerClosed", "", false, true, {{2, ""}}, true},
        ScriptRow{"PeerClosedAfterMessage", frame("last"), false, true, {{0, "last"}, {2, ""}}, true},
        ScriptRow{"PeerClosedInsideMessage", linkHeader("1111", 10) + "abc", false, true, {{2, ""}}, true},
        ScriptRow{"PeerStallsInsideMessage", linkHeader("1111", 10) + "abc", false, false, {{3, ""}}, true},
        ScriptRow{"PeerStallsInsideHeader", "111", false, false, {{3, ""}}, true},
        // Hostile rows: each is a protocol error that stops the link.
        ScriptRow{"BadMark", linkHeader("2222", 5) + "hello", false, false, {{3, ""}}, true},
        ScriptRow{"BadMarkWaiting", frame("ok") + "HTTP/1.1 200 OK\r\n", true, false, {{0, "ok"}, {3, ""}}, true},
        ScriptRow{"LengthBelowMinusOne", linkHeader("1111", -3), false, false, {{3, ""}}, true},
        ScriptRow{"LengthBeyondCap", linkHeader("1111", INT32_MAX) + "x", false, false, {{3, ""}}, true},
        ScriptRow{"SlotTwo", chunk(1, 1, 4, 1, 2, "abcd"), false, false, {{3, ""}}, true},
        ScriptRow{"ChunkPassesTotal",
                  chunk(1, 2, 4, 1, 0, "ab") + chunk(1, 2, 4, 2, 0, "cdef"),
                  false,
                  false,
                  {{1, ""}, {3, ""}},
                  true},
        ScriptRow{"TotalBeyondCap", chunk(1, 2, 0xFFFFFFFF, 1, 0, "ab"), false, false, {{3, ""}}, true},
        ScriptRow{
            "LastChunkEarly", chunk(1, 3, 6, 1, 0, "ab") + chunk(1, 3, 6, 3, 0, "ef"), true, false, {{3, ""}}, true}),
    [](const ::testing::TestParamInfo<ScriptRow>& row) { return std::string(row.param.name); });

TEST(TCPLinkTest, AnIdleLinkAndASlowButSteadyPeerStayAlive) {
  SWL_LinkSettings settings = fastSettings();
  settings.receiveBudget = 300ms;
  Fixture f(true, settings);
  char* buffer = nullptr;
  int length = 0;
  // Longer than the receive budget with nothing to read: still only "nothing".
  EXPECT_EQ(f.link->RecvMessage(&buffer, &length, true, 700), 1);
  EXPECT_FALSE(f.link->IsStopped());
  // A message that takes longer than the budget in all, but never stalls for it.
  const std::string bytes = frame(pattern(40, 3));
  std::thread trickle([&] {
    for (char c : bytes) {
      linktest::writeAll(f.pair.peer, std::string(1, c));
      std::this_thread::sleep_for(10ms);
    }
  });
  EXPECT_EQ(f.link->RecvMessage(&buffer, &length, true, 5000), 0);
  trickle.join();
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), pattern(40, 3));
  SWL_TCPLink::FreeMessage(buffer);
  EXPECT_FALSE(f.link->IsStopped());
}

TEST(TCPLinkTest, RecvExactReadsTheGreetingOrTimesOutOrSeesTheClose) {
  {
    Fixture f(true, fastSettings());
    const std::string greeting = pattern(64, 1);
    std::thread peer([&] {
      linktest::writeAll(f.pair.peer, greeting.substr(0, 10));
      std::this_thread::sleep_for(20ms);
      linktest::writeAll(f.pair.peer, greeting.substr(10) + frame("after"));
    });
    char hello[64];
    EXPECT_EQ(f.link->RecvExact(hello, sizeof hello, 2000), 0);
    peer.join();
    EXPECT_EQ(std::string(hello, sizeof hello), greeting);
    // The bytes after the greeting are the first message.
    char* buffer = nullptr;
    int length = 0;
    ASSERT_EQ(f.link->RecvMessage(&buffer, &length, true, 2000), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "after");
    SWL_TCPLink::FreeMessage(buffer);
  }
  {
    Fixture f(true, fastSettings());
    linktest::writeAll(f.pair.peer, "short");
    char hello[64];
    EXPECT_EQ(f.link->RecvExact(hello, sizeof hello, 50), 1);
    EXPECT_TRUE(f.link->IsStopped());
  }
  {
    Fixture f(false, fastSettings());
    linktest::closeFd(f.pair.peer);
    char hello[64];
    EXPECT_EQ(f.link->RecvExact(hello, sizeof hello, 1000), 2);
  }
}

// Several messages, a heartbeat, a chunked message and raw bytes in one segment: the link may
// receive past the message it reads, and every later read (a message or RecvExact) gets the
// bytes that came along, in order, before it waits on the socket.
TEST(TCPLinkTest, BytesReceivedAlongWithAMessageGoToTheReadsAfterIt) {
  Fixture f(true, fastSettings());
  const std::string large = pattern(20000, 7);  // longer than what is read ahead
  linktest::writeAll(f.pair.peer, frame("one") + heartbeat() + frame("two") +
                                      chunk(1, 2, 8, 1, 0, "abcd") + chunk(1, 2, 8, 2, 0, "efgh") + frame(large) +
                                      frame("three") + "RAW!");
  for (const std::string& expected : {std::string("one"), std::string("two"), std::string("abcdefgh"), large,
                                      std::string("three")}) {
    char* buffer = nullptr;
    int length = 0;
    ASSERT_EQ(f.link->RecvMessage(&buffer, &length, true, 2000), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), expected);
    SWL_TCPLink::FreeMessage(buffer);
  }
  char raw[4];
  ASSERT_EQ(f.link->RecvExact(raw, sizeof raw, 2000), 0);
  EXPECT_EQ(std::string(raw, sizeof raw), "RAW!");
  // Nothing more has come: a read without waiting finds nothing and the link stays up.
  char* buffer = nullptr;
  int length = 0;
  EXPECT_EQ(f.link->RecvMessage(&buffer, &length, false, 0), 1);
  EXPECT_FALSE(f.link->IsStopped());
}

// ---- sending ----

TEST(TCPLinkTest, SendsFramesChunksAndRawBytes) {
  Fixture f(true, fastSettings());
  ASSERT_EQ(f.link->SendMessage("hello", 5), 0);
  ASSERT_EQ(f.link->SendMessage(nullptr, 0), 0);
  const CHUNK_HEADER header{9, 2, 7, 1, 4, 1};
  ASSERT_EQ(f.link->SendChunk(header, "abcd"), 0);
  ASSERT_EQ(f.link->SendRaw("raw", 3, false, 100), 0);
  const std::string expected = frame("hello") + heartbeat() + chunk(9, 2, 7, 1, 1, "abcd") + "raw";
  std::string got;
  ASSERT_TRUE(linktest::readExactly(f.pair.peer, expected.size(), &got));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(f.link->SendMessage(nullptr, 3), -1);
  EXPECT_EQ(f.link->SendMessage("x", -1), -1);
}

TEST(TCPLinkTest, ASendToAClosedPeerFailsWithoutKillingTheProcess) {
  // Default SIGPIPE handling: a send without MSG_NOSIGNAL would end this test binary.
  std::signal(SIGPIPE, SIG_DFL);
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "unix");
    Fixture f(tcp, fastSettings());
    linktest::closeFd(f.pair.peer);
    // TCP may take the first send before the reset comes back.
    int result = 0;
    for (int attempt = 0; attempt < 200 && result == 0; ++attempt) {
      result = f.link->SendMessage("ping", 4);
      if (result == 0) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(f.link->IsStopped());
  }
}

TEST(TCPLinkTest, ASendThatMakesNoProgressGivesUpAfterItsBudget) {
  SWL_LinkSettings settings = fastSettings();
  settings.sendBudget = 100ms;
  Fixture f(false, settings);
  const std::string big(8u << 20, 'x');  // far more than the socket buffers hold; the peer never reads
  EXPECT_EQ(f.link->SendMessage(big.data(), static_cast<int>(big.size())), -1);
  EXPECT_TRUE(f.link->IsStopped());

  Fixture g(false, fastSettings());
  const std::atomic<bool> running{false};
  EXPECT_EQ(g.link->SendMessage("x", 1, &running), -1);
  EXPECT_FALSE(g.link->IsStopped());
  std::string nothing;
  EXPECT_FALSE(linktest::readExactly(g.pair.peer, 1, &nothing, 50ms));
}

TEST(TCPLinkTest, ConcurrentSendersNeverInterleaveMessages) {
  Fixture f(true, fastSettings());
  LinkPtr reader(SWL_TCPLink::Create(f.pair.peer, 0, 0, fastSettings()));
  f.pair.peer = -1;  // the reading link owns it now
  constexpr int kThreads = 4;
  constexpr int kEach = 60;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string message = std::to_string(t) + ":" + std::to_string(i) + ":";
        message += pattern(static_cast<size_t>(1 + (i * 997) % 20000), static_cast<unsigned>(t));
        ASSERT_EQ(f.link->SendMessage(message.data(), static_cast<int>(message.size())), 0);
      }
    });
  }
  std::vector<int> next(kThreads, 0);
  for (int received = 0; received < kThreads * kEach; ++received) {
    char* buffer = nullptr;
    int length = 0;
    ASSERT_EQ(reader->RecvMessage(&buffer, &length, true, 5000), 0);
    const std::string message(buffer, static_cast<size_t>(length));
    SWL_TCPLink::FreeMessage(buffer);
    const int t = std::stoi(message);
    const size_t second = message.find(':', message.find(':') + 1);
    const int i = std::stoi(message.substr(message.find(':') + 1));
    ASSERT_EQ(i, next[static_cast<size_t>(t)]++);
    ASSERT_EQ(message.substr(second + 1),
              pattern(static_cast<size_t>(1 + (i * 997) % 20000), static_cast<unsigned>(t)));
  }
  for (std::thread& sender : senders) sender.join();
}

// ---- threads ----

TEST(TCPLinkThreadTest, ReceiveThreadDeliversInOrderThenTheLossOnce) {
  Fixture f(true, fastSettings());
  Recorder recorder;
  ASSERT_EQ(f.link->SetRecvCallback(&Recorder::callback, &recorder, SWL_TCPLink::kHeartbeatMode), 0);
  EXPECT_EQ(f.link->SetRecvCallback(&Recorder::callback, &recorder, SWL_TCPLink::kHeartbeatMode), 1);
  ASSERT_EQ(f.link->StartRecvThread(), 0);
  EXPECT_EQ(f.link->StartRecvThread(), 1);
  std::vector<std::string> sent;
  std::string script;
  for (int i = 0; i < 40; ++i) {
    sent.push_back(pattern(static_cast<size_t>(1 + i * 1500), static_cast<unsigned>(i)));
    script += i % 3 == 0 ? chunked(static_cast<uint32_t>(i), static_cast<uint32_t>(i % 2), sent.back(), 4)
                         : heartbeat() + frame(sent.back());
  }
  linktest::writeAll(f.pair.peer, script);
  ASSERT_TRUE(waitFor([&] { return recorder.count() == sent.size(); }));
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.messages, sent);
  }
  EXPECT_EQ(recorder.losses.load(), 0);
  linktest::closeFd(f.pair.peer);
  ASSERT_TRUE(waitFor([&] { return recorder.losses.load() == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder.losses.load(), 1);
}

TEST(TCPLinkThreadTest, AProtocolErrorStopsTheLinkAndTellsItsOwner) {
  const std::vector<std::string> hostile = {
      linkHeader("1121", 4) + "abcd",
      linkHeader("1111", -9),
      linkHeader("1111", INT32_MAX),
      chunk(1, 2, 8, 1, 3, "abcd"),
      chunk(1, 2, 8, 1, 0, "abcd") + chunk(1, 2, 8, 2, 0, "efghi"),
      chunk(1, 3, 8, 1, 0, "abcd") + chunk(1, 3, 8, 3, 0, "gh"),
  };
  for (const uint8_t mode : {SWL_TCPLink::kHeartbeatMode, SWL_TCPLink::kWatchdogMode}) {
    for (size_t i = 0; i < hostile.size(); ++i) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", script " + std::to_string(i));
      SWL_LinkSettings settings = fastSettings();
      settings.heartbeatPeriod = 1h;  // the loss must come from the reader, not a failed heartbeat
      settings.watchdogLimit = 1h;
      Fixture f(false, settings);
      Recorder recorder;
      ASSERT_EQ(f.link->SetRecvCallback(&Recorder::callback, &recorder, mode), 0);
      ASSERT_EQ(f.link->StartRecvThread(), 0);
      linktest::writeAll(f.pair.peer, frame("fine") + hostile[i]);
      ASSERT_TRUE(waitFor([&] { return recorder.losses.load() == 1; }));
      EXPECT_TRUE(f.link->IsStopped());
      EXPECT_EQ(recorder.count(), 1u);
    }
  }
}

TEST(TCPLinkThreadTest, WatchdogDeclaresASilentLinkLostOnce) {
  SWL_LinkSettings settings = fastSettings();
  settings.watchdogLimit = 500ms;
  Fixture f(true, settings);
  Recorder recorder;
  ASSERT_EQ(f.link->SetRecvCallback(&Recorder::callback, &recorder, SWL_TCPLink::kWatchdogMode), 0);
  ASSERT_EQ(f.link->StartRecvThread(), 0);
  // Heartbeats from the peer keep it alive well past the limit.
  for (int i = 0; i < 150; ++i) {
    linktest::writeAll(f.pair.peer, heartbeat());
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(recorder.losses.load(), 0);
  EXPECT_FALSE(f.link->IsStopped());
  ASSERT_TRUE(waitFor([&] { return recorder.losses.load() == 1; }));
  EXPECT_TRUE(f.link->IsStopped());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder.losses.load(), 1);
}

TEST(TCPLinkThreadTest, HeartbeatsGoOutAndAFailedOneReportsTheLoss) {
  Fixture f(false, fastSettings());
  Recorder recorder;
  ASSERT_EQ(f.link->SetRecvCallback(&Recorder::callback, &recorder, SWL_TCPLink::kHeartbeatMode), 0);
  for (int i = 0; i < 3; ++i) {
    std::string got;
    ASSERT_TRUE(linktest::readExactly(f.pair.peer, LINK_HEADER::kSize, &got));
    EXPECT_EQ(got, heartbeat());
  }
  // No receive thread runs: only the failing heartbeat can notice the closed peer.
  linktest::closeFd(f.pair.peer);
  ASSERT_TRUE(waitFor([&] { return recorder.losses.load() == 1; }));
  EXPECT_TRUE(f.link->IsStopped());
}

TEST(TCPLinkThreadTest, HeartbeatKeepsItsOneSecondCadence) {
  Fixture f(true, SWL_LinkSettings{});
  Recorder recorder;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(f.link->SetRecvCallback(&Recorder::callback, &recorder, SWL_TCPLink::kHeartbeatMode), 0);
  std::vector<double> arrivals;
  while (std::chrono::steady_clock::now() - start < 3500ms) {
    std::string got;
    if (!linktest::readExactly(f.pair.peer, LINK_HEADER::kSize, &got, 500ms)) continue;
    EXPECT_EQ(got, heartbeat());
    arrivals.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Loose bounds: this checks the period, not the scheduler.
  ASSERT_GE(arrivals.size(), 2u);
  EXPECT_LE(arrivals.size(), 4u);
  EXPECT_GT(arrivals.front(), 0.6);
  for (size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_GT(arrivals[i] - arrivals[i - 1], 0.6);
    EXPECT_LT(arrivals[i] - arrivals[i - 1], 1.6);
  }
}

TEST(TCPLinkThreadTest, StoppedReceiveThreadLeavesMessagesToBlockingReads) {
  Fixture f(true, fastSettings());
  Recorder recorder;
  ASSERT_EQ(f.link->SetRecvCallback(&Recorder::callback, &recorder, SWL_TCPLink::kHeartbeatMode), 0);
  ASSERT_EQ(f.link->StartRecvThread(), 0);
  linktest::writeAll(f.pair.peer, frame("to the thread"));
  ASSERT_TRUE(waitFor([&] { return recorder.count() == 1; }));
  // The idle thread sits in poll without a time-out; stopping it must still end it.
  EXPECT_EQ(f.link->StopRecvThread(), 0);
  linktest::writeAll(f.pair.peer, frame("to the caller"));
  char* buffer = nullptr;
  int length = 0;
  ASSERT_EQ(f.link->RecvMessage(&buffer, &length, true, 2000), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "to the caller");
  SWL_TCPLink::FreeMessage(buffer);
  EXPECT_EQ(recorder.count(), 1u);
  ASSERT_EQ(f.link->StartRecvThread(), 0);
  linktest::writeAll(f.pair.peer, frame("to the thread again"));
  ASSERT_TRUE(waitFor([&] { return recorder.count() == 2; }));
}

// ---- destroying ----

struct SelfDestroyer {
  SWL_TCPLink* link = nullptr;
  std::atomic<int> messages{0};
  std::atomic<int> losses{0};
  std::atomic<bool> destroying{false};
  std::atomic<bool> destroyed{false};  // set last: the owner may go once it reads true
  bool waitForStopFirst = false;

  static void callback(void* user, char* data, int /*length*/) {
    auto* self = static_cast<SelfDestroyer*>(user);
    if (!data) {
      self->losses.fetch_add(1);
    } else {
      self->messages.fetch_add(1);
      // Hold the callback until the heartbeat thread has found the closed peer and queued
      // its loss report behind this call.
      if (self->waitForStopFirst) {
        EXPECT_TRUE(waitFor([&] { return self->link->IsStopped(); }));
      }
    }
    if (!self->destroying.exchange(true)) {
      SWL_TCPLink::Destroy(self->link);
      self->destroyed = true;
    }
  }
};

TEST(TCPLinkDestroyTest, DestroyFromInsideTheLossCallbackDoesNotWaitOnItself) {
  SocketPair pair = linktest::makeUnixPair();
  SelfDestroyer owner;
  owner.link = SWL_TCPLink::Create(pair.ours, 0, 0, fastSettings());
  ASSERT_NE(owner.link, nullptr);
  ASSERT_EQ(owner.link->SetRecvCallback(&SelfDestroyer::callback, &owner, SWL_TCPLink::kHeartbeatMode), 0);
  ASSERT_EQ(owner.link->StartRecvThread(), 0);
  linktest::closeFd(pair.peer);
  ASSERT_TRUE(waitFor([&] { return owner.destroyed.load(); }));
  EXPECT_EQ(owner.losses.load(), 1);
}

TEST(TCPLinkDestroyTest, DestroyFromInsideAMessageCallbackSilencesThePendingLoss) {
  SocketPair pair = linktest::makeUnixPair();
  SelfDestroyer owner;
  owner.waitForStopFirst = true;
  SWL_LinkSettings settings = fastSettings();
  settings.heartbeatPeriod = 5ms;
  owner.link = SWL_TCPLink::Create(pair.ours, 0, 0, settings);
  ASSERT_EQ(owner.link->SetRecvCallback(&SelfDestroyer::callback, &owner, SWL_TCPLink::kHeartbeatMode), 0);
  ASSERT_EQ(owner.link->StartRecvThread(), 0);
  linktest::writeAll(pair.peer, frame("last words"));
  linktest::closeFd(pair.peer);
  ASSERT_TRUE(waitFor([&] { return owner.destroyed.load(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(owner.messages.load(), 1);
  EXPECT_EQ(owner.losses.load(), 0);  // the link was being destroyed when the loss came up
}

TEST(TCPLinkDestroyTest, DestroyRacingHeartbeatsAndLossNeverCallsBackAfterwards) {
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    SocketPair pair = linktest::makeUnixPair();
    SWL_LinkSettings settings = fastSettings();
    settings.heartbeatPeriod = 1ms;
    struct Owner {
      std::atomic<bool> gone{false};
      std::atomic<int> lateCalls{0};
      std::atomic<int> losses{0};
    } owner;
    SWL_TCPLink* link = SWL_TCPLink::Create(pair.ours, 0, 0, settings);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->SetRecvCallback(
                  [](void* user, char* data, int) {
                    auto* o = static_cast<Owner*>(user);
                    if (o->gone) o->lateCalls.fetch_add(1);
                    if (!data) o->losses.fetch_add(1);
                  },
                  &owner, static_cast<uint8_t>(round % 2)),
              0);
    ASSERT_EQ(link->StartRecvThread(), 0);
    const auto peerDelay = std::chrono::microseconds(random() % 3000);
    const auto destroyDelay = std::chrono::microseconds(random() % 3000);
    std::thread peer([&] {
      const auto until = std::chrono::steady_clock::now() + peerDelay;
      while (std::chrono::steady_clock::now() < until) {
        if (send(pair.peer, frame("m").data(), frame("m").size(), MSG_NOSIGNAL) <= 0) break;
      }
      linktest::closeFd(pair.peer);
    });
    std::this_thread::sleep_for(destroyDelay);
    SWL_TCPLink::Destroy(link);
    owner.gone = true;
    peer.join();
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(owner.lateCalls.load(), 0);
    EXPECT_LE(owner.losses.load(), 1);
  }
}

}  // namespace
