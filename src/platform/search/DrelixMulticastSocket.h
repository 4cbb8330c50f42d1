#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A UDP socket of the search protocol: bound to a port on every address, member of the protocol's
// multicast group on chosen interfaces, sending to the group out of chosen interfaces. Non-blocking
// and close-on-exec. One thread at a time.
class DrelixMulticastSocket {
 public:
  struct Interface {
    std::string name;
    unsigned index = 0;
    std::uint32_t address = 0;  // first IPv4 address, network order
  };

  DrelixMulticastSocket() = default;
  ~DrelixMulticastSocket();
  DrelixMulticastSocket(const DrelixMulticastSocket&) = delete;
  DrelixMulticastSocket& operator=(const DrelixMulticastSocket&) = delete;

  // The interfaces a pass uses: the one named (when it is up, multicast-capable and has an IPv4
  // address), or, for an empty name, every such interface. Loopback counts only when it is
  // multicast-capable, which it is not unless set so.
  static std::vector<Interface> select(const std::string& adapter);
  // Whether an interface of that name exists at all.
  static bool exists(const std::string& adapter);

  // Binds the port (shared with other sockets of the protocol) with a receive buffer of at least
  // bufferBytes where the system allows it.
  bool open(std::uint16_t port, int bufferBytes, int ttl);
  void close();
  int fd() const { return fd_; }

  // Joins the group on these interfaces and leaves it on every other one joined before.
  bool join(const std::string& group, const std::vector<Interface>& interfaces);
  // Sends to group:port out of each interface; the number of interfaces it left on.
  int send(const std::string& group, std::uint16_t port, std::string_view data,
           const std::vector<Interface>& interfaces);

 private:
  int fd_ = -1;
  std::set<unsigned> joined_;
  std::string group_;
};
