#include "device/link/SWL_Public.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/link/SWL_Portable.h"

namespace {

std::atomic<int> g_initCount{0};

bool setNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

sockaddr_in ipv4Address(uint32_t address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  return sa;
}

// Parses one decimal part below 256; advances text past it.
bool parseOctet(const char*& text, uint32_t& value) {
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  uint32_t v = 0;
  while (std::isdigit(static_cast<unsigned char>(*text))) {
    v = v * 10 + static_cast<uint32_t>(*text - '0');
    if (v > 255) return false;
    ++text;
  }
  value = v;
  return true;
}

// Parses exactly four parts; text is left after the fourth.
bool parseDotted(const char*& text, uint32_t& address) {
  uint32_t host = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*text != '.') return false;
      ++text;
    }
    uint32_t octet = 0;
    if (!parseOctet(text, octet)) return false;
    host = (host << 8) | octet;
  }
  address = htonl(host);
  return true;
}

template <typename Getter>
int socketEnd(Getter getter, SWL_socket_t socket, uint32_t* address, uint16_t* port) {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  const int result = getter(socket, reinterpret_cast<sockaddr*>(&sa), &length);
  if (result == 0) {
    if (address) *address = sa.sin_addr.s_addr;
    if (port) *port = ntohs(sa.sin_port);
  }
  return result;
}

}  // namespace

int SWL_Init() {
  g_initCount.fetch_add(1);
  return 0;
}

int SWL_Quit() {
  int count = g_initCount.load();
  while (count > 0 && !g_initCount.compare_exchange_weak(count, count - 1)) {
  }
  return 0;
}

SWL_socket_t SWL_CreateSocket(int family, int type, int protocol) {
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return SWL_INVALID_SOCKET;
  const int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 || !setNonBlocking(fd)) {
    ::close(fd);
    return SWL_INVALID_SOCKET;
  }
  return fd;
}

void SWL_CloseSocket(SWL_socket_t* socket) {
  if (!socket || *socket < 0) return;
  ::close(*socket);
  *socket = SWL_INVALID_SOCKET;
}

int SWL_Close(SWL_socket_t socket) { return ::close(socket); }
int SWL_Shutdown(SWL_socket_t socket, int how) { return ::shutdown(socket, how); }
int SWL_Bind(SWL_socket_t socket, const sockaddr* address, socklen_t length) { return ::bind(socket, address, length); }
int SWL_Listen(SWL_socket_t socket, int backlog) { return ::listen(socket, backlog); }

SWL_socket_t SWL_Accept(SWL_socket_t listener, uint32_t* peerAddress, uint16_t* peerPort) {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  if (fd == 0) {
    // 0 means "nothing waiting" to the callers, so a socket must not sit on descriptor 0.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    if (moved < 0) return -1;
    fd = moved;
  }
  if (peerAddress) *peerAddress = sa.sin_addr.s_addr;
  if (peerPort) *peerPort = ntohs(sa.sin_port);
  return fd;
}

ssize_t SWL_Send(SWL_socket_t socket, const void* data, size_t length) {
  return ::send(socket, data, length, MSG_NOSIGNAL);
}

ssize_t SWL_Recv(SWL_socket_t socket, void* buffer, size_t length) { return ::recv(socket, buffer, length, 0); }

SWL_ConnectOutcome SWL_ConnectStep(SWL_socket_t socket, const sockaddr* address, socklen_t length, int timeoutMs) {
  if (::connect(socket, address, length) == 0) return SWL_ConnectOutcome::Connected;
  switch (errno) {
    case EISCONN:
      return SWL_ConnectOutcome::Connected;
    case EINPROGRESS:
    case EALREADY:
    case EAGAIN:
    case EINTR:
      break;
    default:
      return SWL_ConnectOutcome::Failed;
  }
  pollfd pfd{socket, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&pfd, 1, timeoutMs < 0 ? 0 : timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return SWL_ConnectOutcome::TimedOut;
  if (ready < 0) return SWL_ConnectOutcome::Failed;
  int error = 0;
  socklen_t errorLength = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0) return SWL_ConnectOutcome::Failed;
  if (error != 0) {
    errno = error;
    return SWL_ConnectOutcome::Failed;
  }
  return SWL_ConnectOutcome::Connected;
}

int SWL_ConnectTimeout(SWL_socket_t socket, const sockaddr* address, socklen_t length, int timeoutMs) {
  return SWL_ConnectStep(socket, address, length, timeoutMs) == SWL_ConnectOutcome::Connected ? 0 : -1;
}

bool SWL_IsWouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

SWL_socket_t SWL_CreateUDPSocket() { return SWL_CreateSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP); }

SWL_socket_t SWL_CreateBoundUDPSocket(uint16_t port) {
  SWL_socket_t fd = SWL_CreateUDPSocket();
  if (fd < 0) return fd;
  const sockaddr_in sa = ipv4Address(htonl(INADDR_ANY), port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) SWL_CloseSocket(&fd);
  return fd;
}

int SWL_SendTo(SWL_socket_t socket, const void* data, size_t length, uint32_t address, uint16_t port) {
  const sockaddr_in sa = ipv4Address(address, port);
  if (::sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) >= 0) return 0;
  return SWL_IsWouldBlock() ? 1 : -1;
}

int SWL_RecvFrom(SWL_socket_t socket, void* buffer, size_t size, uint32_t* address, uint16_t* port, int timeoutMs) {
  if (timeoutMs > 0) {
    pollfd pfd{socket, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&pfd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return -1;
    if (ready < 0) return -3;
  }
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  const ssize_t n = ::recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&sa), &length);
  const auto fillSender = [&] {
    if (address) *address = sa.sin_addr.s_addr;
    if (port) *port = ntohs(sa.sin_port);
  };
  if (n >= 0) {
    fillSender();
    return static_cast<int>(n);
  }
  if (SWL_IsWouldBlock()) return -1;
  if (errno == ECONNREFUSED || errno == ECONNRESET) {
    fillSender();
    return -2;
  }
  return -3;
}

int SWL_ParseIPv4(const char* text, uint32_t* address) {
  if (!text || !address) return -1;
  uint32_t parsed = 0;
  if (!parseDotted(text, parsed)) return -1;
  if (*text != '\0' && !std::isspace(static_cast<unsigned char>(*text))) return -1;
  *address = parsed;
  return 0;
}

uint32_t SWL_InetAddr(const char* text) {
  uint32_t address = 0;
  return SWL_ParseIPv4(text, &address) == 0 ? address : 0xFFFFFFFFu;
}

char* SWL_IPv4ToText(uint32_t address, char* text) {
  const uint32_t host = ntohl(address);
  std::snprintf(text, 16, "%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF);
  return text;
}

int SWL_ParseAddrPort(const char* text, uint32_t* address, uint16_t* port) {
  if (!text || !address || !port) return -1;
  const char* colon = std::strchr(text, ':');
  if (!colon) return -1;
  uint32_t parsedAddress = 0;
  if (colon - text == 1 && text[0] == '*') {
    parsedAddress = 0;
  } else {
    const char* cursor = text;
    if (!parseDotted(cursor, parsedAddress) || cursor != colon) return -1;
  }
  const char* digits = colon + 1;
  uint32_t value = 0;
  int count = 0;
  for (; std::isdigit(static_cast<unsigned char>(digits[count])); ++count) {
    if (count == 5) return -1;
    value = value * 10 + static_cast<uint32_t>(digits[count] - '0');
  }
  if (count == 0 || digits[count] != '\0' || value > 65535) return -1;
  *address = parsedAddress;
  *port = static_cast<uint16_t>(value);
  return 0;
}

int SWL_GetSockName(SWL_socket_t socket, uint32_t* address, uint16_t* port) {
  return socketEnd(::getsockname, socket, address, port);
}

int SWL_GetSockName(SWL_socket_t socket, char* addressText, uint16_t* port) {
  uint32_t address = 0;
  const int result = SWL_GetSockName(socket, &address, port);
  if (result == 0 && addressText) SWL_IPv4ToText(address, addressText);
  return result;
}

int SWL_GetPeerName(SWL_socket_t socket, uint32_t* address, uint16_t* port) {
  return socketEnd(::getpeername, socket, address, port);
}

int SWL_GetPeerName(SWL_socket_t socket, char* addressText, uint16_t* port) {
  uint32_t address = 0;
  const int result = SWL_GetPeerName(socket, &address, port);
  if (result == 0 && addressText) SWL_IPv4ToText(address, addressText);
  return result;
}

const char* SWL_StrStr(const char* text, const char* pattern) {
  if (!text || !pattern) return nullptr;
  return std::strstr(text, pattern);
}
