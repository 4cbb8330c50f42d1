#pragma once

// Whether a host takes a TCP connection on a port: the reachability test of device addresses
// and of devices coming back after an upgrade. Each call blocks its thread for up to its time-out.

#include <cstdint>

// A non-blocking TCP connect to address (IPv4, network byte order) and a wait for it up to
// timeoutMs; true when it was made in time. The connection is closed at once. 0.0.0.0 and
// 255.255.255.255 are no device's address: false without a probe.
bool probeTcpConnect(std::uint32_t address, std::uint16_t port, int timeoutMs);
// The same for a dotted text; false for a null, empty or malformed text.
bool probeTcpConnectHost(const char* address, std::uint16_t port, int timeoutMs);
