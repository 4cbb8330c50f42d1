#pragma once

// Thin wrappers over POSIX sockets. Every socket made here is non-blocking and close-on-exec;
// sends never raise SIGPIPE.

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

using SWL_socket_t = int;
inline constexpr SWL_socket_t SWL_INVALID_SOCKET = -1;

// Counted start and clean-up of the socket layer; 0 ok.
int SWL_Init();
int SWL_Quit();

// A socket with SO_REUSEADDR on, non-blocking; -1 when it cannot be made or set up.
SWL_socket_t SWL_CreateSocket(int family, int type, int protocol);
// Closes *socket (when open) and sets it to -1.
void SWL_CloseSocket(SWL_socket_t* socket);

int SWL_Close(SWL_socket_t socket);
int SWL_Shutdown(SWL_socket_t socket, int how);
int SWL_Bind(SWL_socket_t socket, const sockaddr* address, socklen_t length);
int SWL_Listen(SWL_socket_t socket, int backlog);
// The accepted socket (non-blocking); 0 when no connection is waiting; -1 on error.
// peerAddress is in network order, peerPort in host order; both may be null.
SWL_socket_t SWL_Accept(SWL_socket_t listener, uint32_t* peerAddress, uint16_t* peerPort);

// One send (without SIGPIPE) or one receive; the system call's result.
ssize_t SWL_Send(SWL_socket_t socket, const void* data, size_t length);
ssize_t SWL_Recv(SWL_socket_t socket, void* buffer, size_t length);

// How a connect step ended.
enum class SWL_ConnectOutcome { Connected, TimedOut, Failed };

// Starts or continues a non-blocking connect and waits up to timeoutMs (0 = just look) for it.
// A connect only counts once the socket is writable and SO_ERROR is 0: a refused connect
// becomes writable too.
SWL_ConnectOutcome SWL_ConnectStep(SWL_socket_t socket, const sockaddr* address, socklen_t length, int timeoutMs);
// The same as 0 (connected) or -1 (time-out or error).
int SWL_ConnectTimeout(SWL_socket_t socket, const sockaddr* address, socklen_t length, int timeoutMs);

// True when the last socket error is would-block.
bool SWL_IsWouldBlock();

SWL_socket_t SWL_CreateUDPSocket();
SWL_socket_t SWL_CreateBoundUDPSocket(uint16_t port);
// 0 sent, 1 would block, -1 error. address in network order, port in host order.
int SWL_SendTo(SWL_socket_t socket, const void* data, size_t length, uint32_t address, uint16_t port);
// With timeoutMs > 0, waits that long for a datagram first (-1 when none came, -3 when the
// wait failed). Then: the received length with the sender filled in; -1 would block;
// -2 connection refused or reset (sender filled in); -3 other errors.
int SWL_RecvFrom(SWL_socket_t socket, void* buffer, size_t size, uint32_t* address, uint16_t* port, int timeoutMs);

// Four decimal parts below 256 separated by '.', then the end or white space. The address in
// network order; 0 ok, -1 bad (the out address untouched).
int SWL_ParseIPv4(const char* text, uint32_t* address);
// The address in network order, or 0xFFFFFFFF when the text is not valid.
uint32_t SWL_InetAddr(const char* text);
// Dotted decimal text of an address in network order into text (at least 16 bytes); returns text.
char* SWL_IPv4ToText(uint32_t address, char* text);
// "<address or *>:<port>": the address in network order (0 for "*"), the port in host order;
// 0 ok, -1 bad with both outputs unchanged.
int SWL_ParseAddrPort(const char* text, uint32_t* address, uint16_t* port);

// The local or peer end of a socket: address in network order or as text (16 bytes), port in
// host order; the system call's result.
int SWL_GetSockName(SWL_socket_t socket, uint32_t* address, uint16_t* port);
int SWL_GetSockName(SWL_socket_t socket, char* addressText, uint16_t* port);
int SWL_GetPeerName(SWL_socket_t socket, uint32_t* address, uint16_t* port);
int SWL_GetPeerName(SWL_socket_t socket, char* addressText, uint16_t* port);

// The first occurrence of pattern in text, or null.
const char* SWL_StrStr(const char* text, const char* pattern);
