#include "device/link/TcpProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "device/link/SWL_Public.h"

bool probeTcpConnect(std::uint32_t address, std::uint16_t port, int timeoutMs) {
  if (address == htonl(INADDR_ANY) || address == htonl(INADDR_BROADCAST)) return false;
  SWL_socket_t socket = SWL_CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == SWL_INVALID_SOCKET) return false;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = address;
  const bool connected =
      SWL_ConnectTimeout(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer, timeoutMs) == 0;
  SWL_CloseSocket(&socket);
  return connected;
}

bool probeTcpConnectHost(const char* address, std::uint16_t port, int timeoutMs) {
  std::uint32_t parsed = 0;
  if (!address || !*address || SWL_ParseIPv4(address, &parsed) != 0) return false;
  return probeTcpConnect(parsed, port, timeoutMs);
}
