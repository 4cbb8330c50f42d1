#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "LinkTestSupport.h"
#include "TestSupport.h"
#include "device/link/SWL_ConnectProc.h"
#include "device/link/SWL_TCPLink.h"

namespace {

using namespace std::chrono_literals;
using testsupport::waitFor;

struct SliceRow {
  int timeoutMs;
  std::vector<int> slices;
};

class ConnectSlices : public ::testing::TestWithParam<SliceRow> {};

TEST_P(ConnectSlices, CutTheTimeOutIntoSeconds) {
  EXPECT_EQ(SWL_ConnectProc::TimeoutSlices(GetParam().timeoutMs), GetParam().slices);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConnectSlices,
                         ::testing::Values(SliceRow{2500, {1000, 1000, 500}}, SliceRow{3000, {1000, 1000, 1000}},
                                           SliceRow{0, {1000}}, SliceRow{-20, {1000}}, SliceRow{999, {999}},
                                           SliceRow{1001, {1000, 1}}));

struct ConnectorDeleter {
  void operator()(SWL_ConnectProc* connector) const { SWL_ConnectProc::Destroy(connector); }
};
using ConnectorPtr = std::unique_ptr<SWL_ConnectProc, ConnectorDeleter>;

using linktest::FullListener;

TEST(ConnectProcTest, ConnectsAndHandsOverTheSocket) {
  uint16_t port = 0;
  int listener = linktest::listenLoopback(4, &port);
  ConnectorPtr connector(SWL_ConnectProc::Create("127.0.0.1", port));
  ASSERT_NE(connector, nullptr);
  SWL_socket_t socket = connector->Connect(2000);
  ASSERT_GE(socket, 0);
  EXPECT_EQ(connector->PendingSocket(), -1);
  const int server = accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  ASSERT_EQ(send(socket, "hi", 2, MSG_NOSIGNAL), 2);
  std::string got;
  EXPECT_TRUE(linktest::readExactly(server, 2, &got));
  EXPECT_EQ(got, "hi");
  close(server);
  SWL_CloseSocket(&socket);

  SWL_TCPLink* link = connector->ConnectLink(2000);
  ASSERT_NE(link, nullptr);
  uint32_t address = 0;
  uint16_t peerPort = 0;
  link->GetPeer(&address, &peerPort);
  EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(peerPort, port);
  SWL_TCPLink::Destroy(link);
  close(listener);
}

TEST(ConnectProcTest, ARefusedConnectFailsAtOnceAndKeepsNoSocket) {
  uint16_t port = 0;
  int listener = linktest::listenLoopback(1, &port);
  close(listener);  // nothing listens there any more
  ConnectorPtr connector(SWL_ConnectProc::Create("127.0.0.1", port));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connector->Connect(5000), -1);
  // A refused connect becomes writable; only SO_ERROR tells it apart from success, and it
  // must not sit out the whole time-out either.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_EQ(connector->PendingSocket(), -1);
  EXPECT_EQ(connector->ConnectLink(500), nullptr);
}

TEST(ConnectProcTest, ATimedOutConnectStaysPendingAndTheNextCallContinuesIt) {
  FullListener full;
  ConnectorPtr connector(SWL_ConnectProc::Create("127.0.0.1", full.port));
  EXPECT_EQ(connector->Connect(200), -1);
  const SWL_socket_t pending = connector->PendingSocket();
  ASSERT_GE(pending, 0);
  full.drain();
  // The kernel retries the SYN about a second after the first; the same socket then connects.
  SWL_socket_t socket = connector->Connect(5000);
  EXPECT_EQ(socket, pending);
  EXPECT_EQ(connector->PendingSocket(), -1);
  SWL_CloseSocket(&socket);
}

TEST(ConnectProcTest, RefusesTextsTheDesignCannotHold) {
  EXPECT_EQ(SWL_ConnectProc::Create(nullptr, 80), nullptr);
  EXPECT_EQ(SWL_ConnectProc::Create("192.168.100.100 ", 80), nullptr);
  // Not an address: the connector exists but never connects anywhere (least of all to the
  // all-ones broadcast address a failed parse would give).
  ConnectorPtr bogus(SWL_ConnectProc::Create("camera.local", 80));
  ASSERT_NE(bogus, nullptr);
  EXPECT_EQ(bogus->Connect(100), -1);
  EXPECT_EQ(bogus->PendingSocket(), -1);
}

struct AsyncResult {
  std::atomic<bool> called{false};
  std::atomic<SWL_TCPLink*> link{nullptr};
  std::atomic<int> socket{-2};
  SWL_ConnectProc* destroyFromCallback = nullptr;
  std::atomic<bool> destroyed{false};
};

TEST(ConnectProcTest, AsyncConnectsReportOnTheirThreadAndRefuseWhileBusy) {
  uint16_t port = 0;
  int listener = linktest::listenLoopback(4, &port);
  ConnectorPtr connector(SWL_ConnectProc::Create("127.0.0.1", port));
  AsyncResult result;
  ASSERT_EQ(connector->AsyncConnectLink(
                [](SWL_TCPLink* link, void* user, int) {
                  auto* r = static_cast<AsyncResult*>(user);
                  r->link = link;
                  r->called = true;
                },
                &result, 2000),
            SWL_ConnectProc::kAsyncStarted);
  ASSERT_TRUE(waitFor([&] { return result.called.load(); }));
  ASSERT_NE(result.link.load(), nullptr);
  SWL_TCPLink::Destroy(result.link.load());

  AsyncResult second;
  ASSERT_TRUE(waitFor([&] {
    return connector->AsyncConnect(
               [](SWL_socket_t socket, void* user, int) {
                 auto* r = static_cast<AsyncResult*>(user);
                 r->socket = socket;
                 r->called = true;
               },
               &second, 2000) == SWL_ConnectProc::kAsyncStarted;
  }));
  ASSERT_TRUE(waitFor([&] { return second.called.load(); }));
  int socket = second.socket.load();
  EXPECT_GE(socket, 0);
  SWL_CloseSocket(&socket);
  close(listener);

  // While a connect hangs, a second start is refused.
  FullListener full;
  ConnectorPtr hanging(SWL_ConnectProc::Create("127.0.0.1", full.port));
  AsyncResult third;
  // The time-out lies far beyond the bound below, so that a destroy that waited it out cannot pass.
  constexpr int kHangingTimeoutMs = 60000;
  ASSERT_EQ(hanging->AsyncConnect([](SWL_socket_t, void* user, int) { static_cast<AsyncResult*>(user)->called = true; },
                                  &third, kHangingTimeoutMs),
            SWL_ConnectProc::kAsyncStarted);
  EXPECT_EQ(hanging->AsyncConnect([](SWL_socket_t, void*, int) {}, nullptr, kHangingTimeoutMs),
            SWL_ConnectProc::kAsyncBusy);
  // Destroy cancels: it waits for the current slice at most, not the whole time-out.
  const auto start = std::chrono::steady_clock::now();
  hanging.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(third.called.load());
}

TEST(ConnectProcTest, DestroyFromInsideTheCallbackDoesNotWaitOnItself) {
  uint16_t port = 0;
  int listener = linktest::listenLoopback(4, &port);
  AsyncResult result;
  result.destroyFromCallback = SWL_ConnectProc::Create("127.0.0.1", port);
  ASSERT_EQ(result.destroyFromCallback->AsyncConnectLink(
                [](SWL_TCPLink* link, void* user, int) {
                  auto* r = static_cast<AsyncResult*>(user);
                  SWL_TCPLink::Destroy(link);
                  SWL_ConnectProc::Destroy(r->destroyFromCallback);
                  r->destroyed = true;
                },
                &result, 2000),
            SWL_ConnectProc::kAsyncStarted);
  ASSERT_TRUE(waitFor([&] { return result.destroyed.load(); }));
  close(listener);
}

}  // namespace
