/*
 * Starts a real server process with two listeners on free ports and talks to each over a plain
 * socket. ask() sends one raw request and collects the reply head; the test then compares its
 * status line with what an open and a protected camera should answer.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SimRtspServer.h"

namespace {

// One request on a fresh connection; the reply head, or empty after two seconds.
std::string ask(const std::string& address, std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
      ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    // Forty polls of 50 ms make up the two seconds; the blank line that ends the head stops the
    // wait earlier.
    for (int i = 0; i < 40 && reply.find("\r\n\r\n") == std::string::npos; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[2048];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return reply;
}

TEST(SimRtspServer, EachCameraServesItsLiveViewOnItsOwnAddress) {
  SimRtspServer server;
  std::string error;
  ASSERT_TRUE(server.start({{"127.0.0.1", 0, "", ""}, {"127.0.0.1", 0, "admin", "Sim-Pass-1"}}, {}, &error)) << error;
  ASSERT_EQ(server.ports().size(), 2u);
  EXPECT_EQ(server.url(1), "rtsp://127.0.0.1:" + std::to_string(server.ports()[1]) + "/profile1");
  struct Row {
    std::size_t camera;
    const char* status;
  };
  // The request carries no Authorization header, so the listener with a user has to answer 401.
  for (const Row& row : {Row{0, "RTSP/1.0 200 OK"}, Row{1, "RTSP/1.0 401 Unauthorized"}}) {
    const std::string reply = ask("127.0.0.1", server.ports()[row.camera],
                                  "DESCRIBE " + server.url(row.camera) + " RTSP/1.0\r\nCSeq: 2\r\n\r\n");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(reply.rfind(row.status, 0), 0u) << reply;
  }
}

}  // namespace
