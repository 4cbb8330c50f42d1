#pragma once

// A sender to a multicast group that goes out on the loopback interface only, so that a flood a
// test or benchmark makes never leaves through a real interface.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace testsupport {

// A UDP socket (the caller closes it) set to multicast through loopback, and in target the
// group's address at port.
inline int openLoopbackMulticastSender(const std::string& group, std::uint16_t port, sockaddr_in& target) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  in_addr loopback{};
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
  target = sockaddr_in{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  inet_pton(AF_INET, group.c_str(), &target.sin_addr);
  return fd;
}

}  // namespace testsupport
