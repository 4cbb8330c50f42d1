// The reachability probe of device addresses, on loopback only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "LinkTestSupport.h"
#include "device/link/TcpProbe.h"

namespace {

using namespace std::chrono_literals;

std::uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

TEST(TcpProbeTest, TrueForAListenerFalseForARefusal) {
  std::uint16_t port = 0;
  int listener = linktest::listenLoopback(4, &port);
  EXPECT_TRUE(probeTcpConnect(loopback(), port, 2000));
  EXPECT_TRUE(probeTcpConnectHost("127.0.0.1", port, 2000));
  close(listener);
  // The port is closed now: the refusal answers at once, well inside the long time-out.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(probeTcpConnect(loopback(), port, 60000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(TcpProbeTest, AHostThatNeverAnswersEndsAtTheTimeOut) {
  linktest::FullListener full;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(probeTcpConnect(loopback(), full.port, 300));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms) << "it gave up before its time-out";
}

// 0.0.0.0 and 255.255.255.255 are no device's address. A connect to 0.0.0.0 would reach this
// host's own listeners, so a probe that went out would find one here.
TEST(TcpProbeTest, TheAnyAndBroadcastAddressesAreNeverProbed) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof any;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&any), &length), 0);
  const std::uint16_t port = ntohs(any.sin_port);
  ASSERT_TRUE(probeTcpConnect(loopback(), port, 2000)) << "the listener takes connections";
  EXPECT_FALSE(probeTcpConnect(htonl(INADDR_ANY), port, 2000));
  EXPECT_FALSE(probeTcpConnectHost("0.0.0.0", port, 2000));
  EXPECT_FALSE(probeTcpConnect(htonl(INADDR_BROADCAST), port, 2000));
  EXPECT_FALSE(probeTcpConnectHost("255.255.255.255", port, 2000));
  close(listener);
}

TEST(TcpProbeTest, RefusesTextsThatAreNoAddress) {
  for (const char* text : {static_cast<const char*>(nullptr), "", "127.0.0", "localhost", "127.0.0.1 "})
    EXPECT_FALSE(probeTcpConnectHost(text, 80, 100)) << (text ? text : "(null)");
}

}  // namespace
