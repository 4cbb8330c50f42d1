#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "LinkTestSupport.h"
#include "device/link/CTimeInterval.h"
#include "device/link/SWL_Lock.h"
#include "device/link/SWL_Portable.h"
#include "device/link/SWL_Public.h"

namespace {

using namespace std::chrono_literals;

struct ParseRow {
  const char* text;
  bool ok;
  const char* address;  // dotted form of the expected result
};

class ParseIPv4Rows : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseIPv4Rows, AcceptOnlyFourDecimalParts) {
  const ParseRow& row = GetParam();
  uint32_t address = 0xDEADBEEF;
  EXPECT_EQ(SWL_ParseIPv4(row.text, &address), row.ok ? 0 : -1) << row.text;
  if (row.ok) {
    EXPECT_EQ(address, inet_addr(row.address));
    EXPECT_EQ(SWL_InetAddr(row.text), inet_addr(row.address));
  } else {
    EXPECT_EQ(address, 0xDEADBEEF);  // untouched
    EXPECT_EQ(SWL_InetAddr(row.text), 0xFFFFFFFFu);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseIPv4Rows,
    ::testing::Values(ParseRow{"192.168.1.20", true, "192.168.1.20"}, ParseRow{"10.0.0.1 ", true, "10.0.0.1"},
                      ParseRow{"10.0.0.1\tport", true, "10.0.0.1"},
                      ParseRow{"255.255.255.255", true, "255.255.255.255"}, ParseRow{"010.001.0.0", true, "10.1.0.0"},
                      ParseRow{"256.1.1.1", false, nullptr}, ParseRow{"1.2.3", false, nullptr},
                      ParseRow{"1.2.3.4x", false, nullptr}, ParseRow{"1.2.3.4.5", false, nullptr},
                      ParseRow{"1..3.4", false, nullptr}, ParseRow{"", false, nullptr},
                      ParseRow{"-1.2.3.4", false, nullptr}, ParseRow{"99999999999999999999.1.1.1", false, nullptr}));

struct AddrPortRow {
  const char* text;
  bool ok;
  const char* address;
  uint16_t port;
};

class ParseAddrPortRows : public ::testing::TestWithParam<AddrPortRow> {};

TEST_P(ParseAddrPortRows, SplitAtTheFirstColon) {
  const AddrPortRow& row = GetParam();
  uint32_t address = 77;
  uint16_t port = 77;
  EXPECT_EQ(SWL_ParseAddrPort(row.text, &address, &port), row.ok ? 0 : -1) << row.text;
  EXPECT_EQ(address, row.ok ? inet_addr(row.address) : 77u);
  EXPECT_EQ(port, row.ok ? row.port : 77);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseAddrPortRows,
    ::testing::Values(AddrPortRow{"*:8000", true, "0.0.0.0", 8000},
                      AddrPortRow{"192.168.0.9:65535", true, "192.168.0.9", 65535},
                      AddrPortRow{"1.2.3.4:0", true, "1.2.3.4", 0}, AddrPortRow{"*:123456", false, nullptr, 0},
                      AddrPortRow{"*:65536", false, nullptr, 0}, AddrPortRow{"*:", false, nullptr, 0},
                      AddrPortRow{"1.2.3.4", false, nullptr, 0}, AddrPortRow{"1.2.3:80", false, nullptr, 0},
                      AddrPortRow{"**:80", false, nullptr, 0}));

TEST(SWLPublicTest, PrintsAddressesWithoutLeadingZeros) {
  char text[16];
  EXPECT_STREQ(SWL_IPv4ToText(inet_addr("10.0.200.7"), text), "10.0.200.7");
  EXPECT_STREQ(SWL_IPv4ToText(0xFFFFFFFF, text), "255.255.255.255");
}

TEST(SWLPublicTest, SocketsAreNonBlockingAndAcceptSaysWhenNothingWaits) {
  SWL_socket_t listener = SWL_CreateSocket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  EXPECT_TRUE(fcntl(listener, F_GETFL) & O_NONBLOCK);
  int reuse = 0;
  socklen_t length = sizeof reuse;
  getsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, &length);
  EXPECT_EQ(reuse, 1);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(SWL_Bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(SWL_Listen(listener, 4), 0);
  uint16_t port = 0;
  char text[16];
  ASSERT_EQ(SWL_GetSockName(listener, text, &port), 0);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_EQ(SWL_Accept(listener, nullptr, nullptr), 0);

  SWL_socket_t client = SWL_CreateSocket(AF_INET, SOCK_STREAM, 0);
  sa.sin_port = htons(port);
  ASSERT_EQ(SWL_ConnectTimeout(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa, 2000), 0);
  SWL_socket_t accepted = 0;
  for (int i = 0; i < 100 && accepted == 0; ++i) {
    accepted = SWL_Accept(listener, nullptr, nullptr);
    if (accepted == 0) std::this_thread::sleep_for(5ms);
  }
  ASSERT_GT(accepted, 0);
  EXPECT_TRUE(fcntl(accepted, F_GETFL) & O_NONBLOCK);
  uint32_t peer = 0;
  uint16_t peerPort = 0;
  ASSERT_EQ(SWL_GetPeerName(accepted, &peer, &peerPort), 0);
  uint16_t clientPort = 0;
  SWL_GetSockName(client, static_cast<uint32_t*>(nullptr), &clientPort);
  EXPECT_EQ(peer, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(peerPort, clientPort);
  EXPECT_EQ(SWL_Recv(accepted, text, sizeof text), -1);
  EXPECT_TRUE(SWL_IsWouldBlock());

  SWL_CloseSocket(&accepted);
  SWL_CloseSocket(&client);
  EXPECT_EQ(client, -1);
  // A refused connect becomes writable as well; it must still fail.
  SWL_CloseSocket(&listener);
  client = SWL_CreateSocket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(SWL_ConnectTimeout(client, reinterpret_cast<sockaddr*>(&sa), sizeof sa, 2000), -1);
  SWL_CloseSocket(&client);
}

TEST(SWLPublicTest, DatagramsGoBothWaysOnLoopback) {
  SWL_socket_t a = SWL_CreateBoundUDPSocket(0);
  SWL_socket_t b = SWL_CreateBoundUDPSocket(0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  uint16_t portA = 0;
  uint16_t portB = 0;
  SWL_GetSockName(a, static_cast<uint32_t*>(nullptr), &portA);
  SWL_GetSockName(b, static_cast<uint32_t*>(nullptr), &portB);
  char buffer[32];
  uint32_t from = 0;
  uint16_t fromPort = 0;
  EXPECT_EQ(SWL_RecvFrom(b, buffer, sizeof buffer, &from, &fromPort, 0), -1);
  EXPECT_EQ(SWL_RecvFrom(b, buffer, sizeof buffer, &from, &fromPort, 20), -1);
  ASSERT_EQ(SWL_SendTo(a, "datagram", 8, htonl(INADDR_LOOPBACK), portB), 0);
  ASSERT_EQ(SWL_RecvFrom(b, buffer, sizeof buffer, &from, &fromPort, 2000), 8);
  EXPECT_EQ(std::string(buffer, 8), "datagram");
  EXPECT_EQ(from, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(fromPort, portA);
  SWL_CloseSocket(&a);
  SWL_CloseSocket(&b);
}

TEST(SWLPortableTest, TimeConversions) {
  EXPECT_EQ(SWL_FileTimeToMicroseconds(0x19DB1DED53E8000ULL), 0);
  EXPECT_EQ(SWL_FileTimeToMicroseconds(0x19DB1DED53E8000ULL + 10 * 1000000ULL * 86400), 86400LL * 1000000);
  EXPECT_EQ(SWL_CTimeToMicroseconds(1700000000), 1700000000LL * 1000000);
  EXPECT_EQ(SWL_MicrosecondsToCTime(1700000000LL * 1000000 + 999999), 1700000000);
  EXPECT_EQ(SWL_MicrosecondsToCTime(-1), -1);
}

TEST(SWLPortableTest, SleepTicksStopwatchAndThreads) {
  const auto start = std::chrono::steady_clock::now();
  SWL_Sleep(0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);
  EXPECT_NE(SWL_GetTickCount(), 0u);

  CTimeInterval watch;
  EXPECT_EQ(watch.GetElapsed(), -1);
  watch.Start();
  SWL_Sleep(5);
  EXPECT_GE(watch.GetElapsedAndRestart(), 5);
  EXPECT_GE(watch.GetElapsed(), 0);

  std::atomic<uint8_t> running{0};
  std::atomic<int> laps{0};
  struct Args {
    std::atomic<uint8_t>* running;
    std::atomic<int>* laps;
  } args{&running, &laps};
  SWL_ThreadHandle thread = SWL_StartThread(
      [](void* p) -> void* {
        auto* a = static_cast<Args*>(p);
        while (a->running->load()) {
          a->laps->fetch_add(1);
          std::this_thread::sleep_for(1ms);
        }
        return nullptr;
      },
      &args, &running);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(running.load(), 1);
  while (laps.load() == 0) std::this_thread::sleep_for(1ms);
  SWL_StopThread(thread, &running);
  EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(running.load(), 0);
  SWL_StopThread(thread, &running);  // an empty slot is fine
}

// The owner enters the lock twice without deadlocking itself, and the lock stays closed to another
// thread until both holds are given back. The nested entry runs on a thread of its own so that a
// lock that is not re-entrant fails the test instead of hanging it.
TEST(SWLPortableTest, LockMayBeEnteredAgainByItsOwner) {
  SWL_Lock lock;
  lock.Init();
  std::promise<void> nestedIn, releaseOuter, innerGone;
  std::atomic<bool> otherGotIn{false};
  std::thread owner([&] {
    SWL_AutoLock outer(lock);
    {
      SWL_AutoLock inner(lock);
      nestedIn.set_value();
    }
    innerGone.set_value();
    releaseOuter.get_future().wait();
  });
  ASSERT_EQ(nestedIn.get_future().wait_for(10s), std::future_status::ready) << "the owner could not enter twice";
  innerGone.get_future().wait();
  // One hold is still taken: another thread must wait for it.
  std::promise<void> otherIn;
  auto otherInFuture = otherIn.get_future();
  std::thread other([&] {
    SWL_AutoLock hold(lock);
    otherGotIn = true;
    otherIn.set_value();
  });
  EXPECT_EQ(otherInFuture.wait_for(50ms), std::future_status::timeout);
  EXPECT_FALSE(otherGotIn.load()) << "the lock let another thread in while its owner still held it";
  releaseOuter.set_value();
  EXPECT_EQ(otherInFuture.wait_for(10s), std::future_status::ready);
  owner.join();
  other.join();
  lock.Destroy();
}

}  // namespace
