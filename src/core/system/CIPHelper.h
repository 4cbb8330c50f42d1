#pragma once

// Addresses of this host. IPv4 addresses are 32-bit values in network byte order. Any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CIPHelper {
 public:
  virtual ~CIPHelper() = default;

  // Sockets need no start-up here; kept so that callers pair them as before. startup gives 0.
  int startup();
  void cleanup();

  // The IPv4 addresses the resolver gives for the host's own name; at most out.size() stored.
  int hostAddresses(std::span<std::uint32_t> out);
  // The first IPv4 address of each adapter that has one; at most out.size() stored.
  int adapterAddresses(std::span<std::uint32_t> out);
  // The same, all appended to out; the number appended.
  int adapterAddressList(std::vector<std::uint32_t>& out);
  // True when any IPv4 address of any adapter equals address.
  bool isLocalAddress(std::uint32_t address);
  // The host name, zero-terminated, into buffer; false when it does not fit.
  bool hostName(char* buffer, std::size_t size);
};
