#include "core/system/NetworkAdapter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "log/LogObject.h"

namespace zyr {

namespace {

struct IfaddrsFree {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

std::string dotted(const sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? std::string(text) : std::string();
}

// IPv4 entries carry the address label ("eth0:1" for an alias); the adapter is the part before ':'.
std::string adapterOfLabel(const char* label) {
  const std::string name(label ? label : "");
  return name.substr(0, name.find(':'));
}

bool hasHardwareAddress(const sockaddr_ll* link) {
  if (link->sll_halen != kMacSize) return false;
  return std::any_of(link->sll_addr, link->sll_addr + kMacSize, [](unsigned char b) { return b != 0; });
}

}  // namespace

bool listAdapters(std::vector<AdapterInfo>& out) {
  out.clear();
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) != 0) {
    ZYR_LOG(2, "network adapters cannot be listed: %s", std::strerror(errno));
    return false;
  }
  const std::unique_ptr<ifaddrs, IfaddrsFree> list(raw);

  // The link entries come first, in index order; the addresses follow and are matched by name.
  for (const ifaddrs* entry = raw; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    if (!hasHardwareAddress(link)) continue;
    AdapterInfo adapter;
    adapter.name = entry->ifa_name;
    adapter.description = entry->ifa_name;
    adapter.index = static_cast<unsigned>(link->sll_ifindex);
    std::copy_n(link->sll_addr, kMacSize, adapter.mac.begin());
    out.push_back(std::move(adapter));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const AdapterInfo& a, const AdapterInfo& b) { return a.index < b.index; });

  for (const ifaddrs* entry = raw; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const std::string name = adapterOfLabel(entry->ifa_name);
    const auto adapter = std::find_if(out.begin(), out.end(), [&](const AdapterInfo& a) { return a.name == name; });
    if (adapter == out.end()) continue;
    adapter->ipv4.push_back({dotted(entry->ifa_addr), dotted(entry->ifa_netmask)});
  }
  return true;
}

int forEachAdapter(const std::function<bool(const AdapterInfo&)>& visit) {
  std::vector<AdapterInfo> adapters;
  if (!listAdapters(adapters)) return -1;
  int visited = 0;
  for (const AdapterInfo& adapter : adapters) {
    ++visited;
    if (visit && !visit(adapter)) break;
  }
  return visited;
}

bool firstAdapterMac(std::span<std::uint8_t, kMacSize> out) {
  std::vector<AdapterInfo> adapters;
  if (!listAdapters(adapters) || adapters.empty()) return false;
  std::copy(adapters.front().mac.begin(), adapters.front().mac.end(), out.begin());
  return true;
}

}  // namespace zyr
