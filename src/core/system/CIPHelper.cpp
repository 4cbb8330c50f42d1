/*
 * Finds this host's IPv4 addresses from two sources: the resolver, asked for the host's own name,
 * and the adapter list from zyr::listAdapters. Adapter addresses arrive as text and are turned
 * into 32-bit network-order values, so results and comparisons share one form. Nothing is kept
 * between calls, and a failed lookup gives zero, false or nothing appended.
 */
#include "core/system/CIPHelper.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "core/system/NetworkAdapter.h"

namespace {

// Limits.h gives HOST_NAME_MAX as 64 on Linux; names are at most that plus the zero.
constexpr std::size_t kHostNameSize = HOST_NAME_MAX + 1;

// Leaves address unchanged when the text is not a dotted-decimal IPv4 address.
bool toAddress(const std::string& text, std::uint32_t& address) {
  in_addr in{};
  if (inet_pton(AF_INET, text.c_str(), &in) != 1) return false;
  address = in.s_addr;
  return true;
}

// An adapter whose first address does not parse is skipped; its later addresses are not tried.
std::vector<std::uint32_t> firstAddresses() {
  std::vector<std::uint32_t> addresses;
  std::vector<zyr::AdapterInfo> adapters;
  if (!zyr::listAdapters(adapters)) return addresses;
  for (const zyr::AdapterInfo& adapter : adapters) {
    std::uint32_t address = 0;
    if (!adapter.ipv4.empty() && toAddress(adapter.ipv4.front().address, address)) addresses.push_back(address);
  }
  return addresses;
}

}  // namespace

int CIPHelper::startup() { return 0; }

void CIPHelper::cleanup() {}

int CIPHelper::hostAddresses(std::span<std::uint32_t> out) {
  char name[kHostNameSize] = {};
  if (!hostName(name, sizeof name)) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &raw) != 0) return 0;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(raw, freeaddrinfo);
  std::size_t stored = 0;
  for (const addrinfo* entry = raw; entry && stored < out.size(); entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
    out[stored++] = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
  }
  return static_cast<int>(stored);
}

int CIPHelper::adapterAddresses(std::span<std::uint32_t> out) {
  const std::vector<std::uint32_t> addresses = firstAddresses();
  const std::size_t stored = std::min(addresses.size(), out.size());
  std::copy_n(addresses.begin(), stored, out.begin());
  return static_cast<int>(stored);
}

int CIPHelper::adapterAddressList(std::vector<std::uint32_t>& out) {
  const std::vector<std::uint32_t> addresses = firstAddresses();
  out.insert(out.end(), addresses.begin(), addresses.end());
  return static_cast<int>(addresses.size());
}

bool CIPHelper::isLocalAddress(std::uint32_t address) {
  std::vector<zyr::AdapterInfo> adapters;
  if (!zyr::listAdapters(adapters)) return false;
  for (const zyr::AdapterInfo& adapter : adapters)
    for (const zyr::AdapterAddress& entry : adapter.ipv4) {
      std::uint32_t value = 0;
      if (toAddress(entry.address, value) && value == address) return true;
    }
  return false;
}

bool CIPHelper::hostName(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return false;
  char name[kHostNameSize] = {};
  // The last byte is held back and stays zero, so strlen below finds an end even for a name that
  // fills the rest.
  if (gethostname(name, sizeof name - 1) != 0) return false;
  const std::size_t length = std::strlen(name);
  // The zero counts too: a 9-character name needs a size of 10. A name that does not fit leaves
  // buffer untouched.
  if (length + 1 > size) return false;
  std::memcpy(buffer, name, length + 1);
  return true;
}
