#include "platform/search/DrelixMulticastSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/LogObject.h"

namespace {

bool groupAddress(const std::string& group, in_addr& out) { return inet_pton(AF_INET, group.c_str(), &out) == 1; }

bool changeMembership(int fd, int option, const in_addr& group, unsigned index) {
  ip_mreqn request{};
  request.imr_multiaddr = group;
  request.imr_ifindex = static_cast<int>(index);
  return setsockopt(fd, IPPROTO_IP, option, &request, sizeof request) == 0;
}

}  // namespace

DrelixMulticastSocket::~DrelixMulticastSocket() { close(); }

std::vector<DrelixMulticastSocket::Interface> DrelixMulticastSocket::select(const std::string& adapter) {
  std::vector<Interface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
    const unsigned flags = entry->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_MULTICAST)) continue;
    if (!adapter.empty() && adapter != entry->ifa_name) continue;
    const unsigned index = if_nametoindex(entry->ifa_name);
    if (index == 0) continue;
    bool known = false;
    for (const Interface& i : out) known = known || i.index == index;
    if (known) continue;  // the first address stands for the interface
    Interface i;
    i.name = entry->ifa_name;
    i.index = index;
    i.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    out.push_back(i);
  }
  freeifaddrs(list);
  return out;
}

bool DrelixMulticastSocket::exists(const std::string& adapter) { return if_nametoindex(adapter.c_str()) != 0; }

bool DrelixMulticastSocket::open(std::uint16_t port, int bufferBytes, int ttl) {
  close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    ZYR_LOG(3, "socket failed: %s", std::strerror(errno));
    return false;
  }
  const int on = 1;
  const int off = 0;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Above the system's limit only with the right to raise it; the plain option then caps.
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  // Only the groups joined here, not every group some other socket of the host joined.
  setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
  // Each datagram carries the count of those the system's buffer dropped, so that the search can
  // tell a pass whose answers were lost.
  setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
  // Devices simulated on this host must hear the requests.
  setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on);
  setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ZYR_LOG(3, "bind to port %u failed: %s", static_cast<unsigned>(port), std::strerror(errno));
    close();
    return false;
  }
  return true;
}

void DrelixMulticastSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  joined_.clear();
  group_.clear();
}

bool DrelixMulticastSocket::join(const std::string& group, const std::vector<Interface>& interfaces) {
  if (fd_ < 0) return false;
  in_addr address{};
  if (!groupAddress(group, address)) return false;
  if (group != group_) {
    in_addr old{};
    if (groupAddress(group_, old))
      for (unsigned index : joined_) changeMembership(fd_, IP_DROP_MEMBERSHIP, old, index);
    joined_.clear();
    group_ = group;
  }
  std::set<unsigned> wanted;
  for (const Interface& i : interfaces) wanted.insert(i.index);
  for (auto it = joined_.begin(); it != joined_.end();) {
    if (wanted.count(*it)) {
      ++it;
      continue;
    }
    changeMembership(fd_, IP_DROP_MEMBERSHIP, address, *it);
    it = joined_.erase(it);
  }
  bool all = true;
  for (const Interface& i : interfaces) {
    if (joined_.count(i.index)) continue;
    if (changeMembership(fd_, IP_ADD_MEMBERSHIP, address, i.index) || errno == EADDRINUSE) {
      joined_.insert(i.index);
    } else {
      ZYR_LOG(2, "joining %s on %s failed: %s", group.c_str(), i.name.c_str(), std::strerror(errno));
      all = false;
    }
  }
  return all;
}

int DrelixMulticastSocket::send(const std::string& group, std::uint16_t port, std::string_view data,
                                const std::vector<Interface>& interfaces) {
  if (fd_ < 0) return 0;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (!groupAddress(group, target.sin_addr)) return 0;
  int sent = 0;
  for (const Interface& i : interfaces) {
    ip_mreqn via{};
    via.imr_ifindex = static_cast<int>(i.index);
    if (setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) != 0) continue;
    const ssize_t n = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target),
                               sizeof target);
    if (n == static_cast<ssize_t>(data.size()))
      ++sent;
    else
      ZYR_LOG(2, "send on %s failed: %s", i.name.c_str(), std::strerror(errno));
  }
  return sent;
}
