#pragma once

// The host's network adapters: interfaces with a hardware address, in the system's index order.
// Loopback and interfaces without a hardware address (tunnels, for example) are left out.
// Any thread; each call reads the current list.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/system/MacAddress.h"

namespace zyr {

struct AdapterAddress {
  std::string address;  // dotted IPv4
  std::string mask;     // dotted IPv4
};

struct AdapterInfo {
  std::string name;         // interface name ("eth0"); the search library's adapter text
  std::string description;  // shown to the user; the interface name as the system has no other
  unsigned index = 0;       // interface index
  std::array<std::uint8_t, kMacSize> mac{};
  std::vector<AdapterAddress> ipv4;  // in the system's order; empty for an adapter without one
};

// The adapters in order; false when the system's list cannot be read.
bool listAdapters(std::vector<AdapterInfo>& out);

// Calls visit for each adapter until it returns false. The number of adapters visited (the one
// that returned false included), or -1 when the list cannot be read.
int forEachAdapter(const std::function<bool(const AdapterInfo&)>& visit);

// The first adapter's hardware address; false (out untouched) when there is no adapter.
bool firstAdapterMac(std::span<std::uint8_t, kMacSize> out);

}  // namespace zyr
