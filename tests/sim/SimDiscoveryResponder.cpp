/*
 * Answers multicast discovery for a set of simulated devices over one UDP socket. One thread
 * receives datagrams and sends whatever is due in a queue sorted by time; a search is only
 * published as a numbered pass, which four sender threads pick up and answer, each for its own
 * share of the devices. Set-IP and restore requests are handled on the receiving thread, which
 * checks them, changes the device and sends an ACK. The nonce in a device's search answer is what
 * a later set-IP has to prove the password with. stop() joins all threads before it closes the
 * descriptors they use.
 */
#include "SimDiscoveryResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <pugixml.hpp>

#include "SimHttpAuth.h"

namespace {

using Clock = std::chrono::steady_clock;

// The largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
constexpr std::size_t kMaxDatagram = 65507;
// Also the stride with which the device list is divided and the number of answer stores, so each
// thread has a store of its own and needs no lock for it.
constexpr std::size_t kSenderThreads = 4;
constexpr std::size_t kMaxRemembered = 4096;
// ACK statuses.
constexpr int kAckOk = 0;
constexpr int kAckWrongPassword = 1;
// Given for a body that is not a searchSetIP document, a serial number other than the addressed
// MAC, or a static address that is not dotted IPv4.
constexpr int kAckRefused = 2;
constexpr int kAckStaleNonce = 3;
// The set-IP proof, as the protocol text gives it.
constexpr int kProofIterations = 4096;
constexpr const char* kProofSaltPrefix = "DRS/1 SETIP ";
constexpr const char* kProofLabel = "DRS/1 SETIP PROOF";
constexpr std::size_t kNonceBytes = 16;

// A header that did not arrive leaves its field empty. The MAC is kept in upper case and the proof
// in lower case, so they compare directly; request id and nonce stay as sent.
struct Message {
  std::string kind;
  std::string mac;
  std::string request;
  std::string nonce;
  std::string proof;
  std::string body;
};

bool sameText(const std::string& a, const std::string& b);

}  // namespace

// Derives a 32-byte key from the password with PBKDF2, salted with the nonce, then signs the
// request with HMAC-SHA256 under that key. Both sides must use the same spelling of the MAC, here
// upper case. Returns an empty string if OpenSSL fails, which the caller must not take for a
// match.
std::string SimDiscoveryResponder::setIpProof(const std::string& password, const std::string& nonce, const std::string& mac,
                          const std::string& request, const std::string& body) {
  unsigned char key[32];
  const std::string salt = kProofSaltPrefix + nonce;
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        kProofIterations, EVP_sha256(), sizeof key, key) != 1)
    return {};
  // The body enters byte for byte, so a proof holds only for the exact text that was sent; even
  // changed white space in the XML gives another value.
  const std::string message = std::string(kProofLabel) + "\n" + mac + "\n" + request + "\n" + nonce + "\n" + body;
  unsigned char proof[32];
  unsigned int length = 0;
  const bool made = HMAC(EVP_sha256(), key, sizeof key, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), proof, &length) != nullptr;
  // The key is wiped as soon as the HMAC is made. OPENSSL_cleanse is used because a plain memset
  // on a buffer that is not read again may be optimised away.
  OPENSSL_cleanse(key, sizeof key);
  return made && length == sizeof proof ? SimHttpAuth::hex(proof, sizeof proof) : std::string();
}

namespace {

// CRYPTO_memcmp takes the same time wherever the first difference lies, and it needs equal
// lengths, hence the size check before it.
bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The parameter is unsigned char because toupper is undefined for the negative values a plain char
// can have.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string lowerText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Strips spaces and tabs only. Once a first other character is found, a last one must exist, so
// the second search cannot fail: for "  a b" followed by a tab, begin is 2, the last is 4, and
// three characters remain.
std::string trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Expects a start line such as "SETIP DRS/1", header lines, an empty line and then the body. A
// missing empty line or a header without a colon rejects the datagram, and out may then be partly
// filled. Unknown headers are skipped, and of a repeated one the last counts.
bool parse(const std::string& datagram, Message& out) {
  std::size_t end = datagram.find("\r\n");
  if (end == std::string::npos) return false;
  const std::string start = datagram.substr(0, end);
  const std::size_t space = start.find(' ');
  if (space == std::string::npos || start.substr(space + 1) != "DRS/1") return false;
  out.kind = start.substr(0, space);
  std::size_t pos = end + 2;
  for (;;) {
    end = datagram.find("\r\n", pos);
    if (end == std::string::npos) return false;
    const std::string line = datagram.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string name = lowerText(trim(line.substr(0, colon)));
    const std::string value = trim(line.substr(colon + 1));
    if (name == "mac")
      out.mac = upper(value);
    else if (name == "request")
      out.request = value;
    else if (name == "nonce")
      out.nonce = value;
    else if (name == "proof")
      out.proof = lowerText(value);
  }
  // The header loop stops at the first empty line, so the body may contain line breaks and empty
  // lines of its own.
  out.body = datagram.substr(pos);
  return true;
}

// A negative status and an empty request id or nonce leave their header out altogether, so one
// function serves both RESULT and ACK.
std::string datagram(const std::string& kind, const std::string& mac, const std::string& request, int status,
                     const std::string& body, const std::string& nonce = std::string()) {
  std::string out = kind + " DRS/1\r\nMac: " + mac + "\r\n";
  if (!request.empty()) out += "Request: " + request + "\r\n";
  if (status >= 0) out += "Status: " + std::to_string(status) + "\r\n";
  if (!nonce.empty()) out += "Nonce: " + nonce + "\r\n";
  return out + "\r\n" + body;
}

// pugixml hands over its output in pieces, so each call has to append.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// pugixml escapes the value when it prints, so a name with & or < stays well-formed.
void text(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).text().set(value.c_str());
}

// inet_pton insists on four decimal parts, so an empty string or "10.1" is refused.
bool isDottedIpv4(const std::string& value) {
  in_addr address{};
  return inet_pton(AF_INET, value.c_str(), &address) == 1;
}

// A spread-out answer: every device keeps its own place in the window.
int spreadOf(const std::string& mac, int spreadMs) {
  // Zero or less means no spreading; it also keeps zero out of the modulo below.
  if (spreadMs <= 0) return 0;
  // This is 32-bit FNV-1a, with unsigned wrap-around as part of the method. It depends on the MAC
  // alone, so a device answers with the same delay in each pass; with a window of 2000 the delay
  // is 0 to 1999 ms.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : mac) hash = (hash ^ c) * 16777619u;
  return static_cast<int>(hash % static_cast<std::uint32_t>(spreadMs));
}

}  // namespace

SimDiscoveryResponder::SimDiscoveryResponder() = default;

// Destroying a std::thread that is still joinable ends the process, so the threads have to be
// joined first.
SimDiscoveryResponder::~SimDiscoveryResponder() { stop(); }

// A value added here that can change while the device runs must be added to answerInputs as well,
// or prebuiltAnswer keeps sending the old text. The running time is the exception: prebuiltAnswer
// finds its element by name and fills it in afresh.
std::string SimDiscoveryResponder::searchResult(const SimDevice& device) {
  const SimDeviceConfig& c = device.config();
  const SimNetwork n = device.network();
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("multicastSearchResult");
  pugi::xml_node tcpIp = root.append_child("tcpIp");
  pugi::xml_node ipAddr = tcpIp.append_child("ipAddr");
  pugi::xml_node first = ipAddr.append_child("item");
  text(first, "ip", n.ip);
  text(first, "mask", n.mask);
  text(first, "route", n.gateway);
  text(first, "dhcpSwitch", n.dhcp ? "true" : "false");
  // The second address exists only after a set-IP has moved the device away from its configured
  // one.
  if (!n.ip2.empty()) {
    pugi::xml_node second = ipAddr.append_child("item");
    text(second, "ip", n.ip2);
    text(second, "mask", n.mask2);
  }
  text(tcpIp, "dns1", n.dns1);
  text(tcpIp, "dns2", n.dns2);
  text(tcpIp, "encryptType", "none");
  pugi::xml_node port = root.append_child("port");
  text(port, "dataPort", std::to_string(device.dataPort()));
  text(port, "httpPort", std::to_string(device.httpPort()));
  text(root, "httpType", "0");
  pugi::xml_node info = root.append_child("productInfo");
  text(info, "devName", c.name);
  text(info, "productSeries", c.series);
  text(info, "productModel", c.model);
  text(info, "softwareVer", device.softwareVersion());
  text(info, "softwareBulildDate", "2023-06-01");
  text(info, "hardwareVer", "V1.0");
  text(info, "kernelVer", "4.9.37");
  text(info, "runningTime", std::to_string(device.runningSeconds()));
  text(info, "bootTime", "2024-01-01 12:00:00");
  text(info, "Manufacturery", "ZYR");
  text(info, "build", std::to_string(device.softwareBuild()));
  // The device's own convention: 1 means "not activated yet".
  text(info, "deviceActivated", device.activated() ? "0" : "1");
  text(info, "passwordLevel", std::to_string(c.passwordLevel));
  StringWriter writer;
  writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  // print(), unlike save(), adds no XML declaration, which is why the string starts with one.
  doc.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.out;
}

// Stops an earlier run first, so it can be called again with another configuration. On failure it
// returns false with the reason in error, if given, and no thread has been started.
bool SimDiscoveryResponder::start(const SimDiscoveryConfig& config, DeviceList devices, std::string* error) {
  stop();
  config_ = config;
  devices_ = std::move(devices);
  const auto fail = [&](const std::string& what) {
    // The text is made before close(), which could overwrite errno.
    if (error) *error = what + ": " + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  };
  interfaceIndex_ = if_nametoindex(config_.interfaceName.c_str());
  if (interfaceIndex_ == 0) return fail("no interface " + config_.interfaceName);
  in_addr group{};
  if (inet_pton(AF_INET, config_.group.c_str(), &group) != 1) {
    // inet_pton reports malformed text through its return value and leaves errno alone, so a
    // fitting code is set for the message.
    errno = EINVAL;
    return fail("bad group " + config_.group);
  }
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return fail("socket");
  const int on = 1;
  const int off = 0;
  const int buffer = 4 * 1024 * 1024;
  // Lets other sockets that also set the option bind the same port, as is usual for multicast
  // listeners on one host.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  // By default Linux gives a socket bound to any address the traffic of groups joined by other
  // sockets too; with this off it gets only the group it joined itself.
  setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off);
  // Lets listeners on the same host receive the answers.
  setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(config_.searchPort);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return fail("bind");
  ip_mreqn membership{};
  membership.imr_multiaddr = group;
  membership.imr_ifindex = static_cast<int>(interfaceIndex_);
  if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) return fail("join");
  // Without this the routing table would choose the interface for outgoing multicast, which need
  // not be the one the group was joined on.
  ip_mreqn via{};
  via.imr_ifindex = static_cast<int>(interfaceIndex_);
  if (setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) != 0) return fail("multicast interface");
  // Both ends are non-blocking: the drain loop must end when the pipe is empty, and a writer must
  // not hang when it is full. A byte lost to a full pipe does no harm, because the reader will
  // wake anyway.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  stopping_ = false;
  // Sized before the threads start, since each of them holds a reference into the vector while it
  // answers.
  stores_.assign(kSenderThreads, AnswerStore());
  std::uint64_t answered = 0;
  {
    std::lock_guard guard(passMutex_);
    answered = passNumber_;  // passes of an earlier start are not answered again
  }
  for (std::size_t i = 0; i < kSenderThreads; ++i)
    senders_.emplace_back([this, i, answered] { senderLoop(i, answered); });
  // The senders know which pass they have seen before the first request can come in.
  thread_ = std::thread([this] { loop(); });
  return true;
}

// Does nothing when no run is active, so repeated calls and the destructor are fine. It joins the
// worker threads and so must not be called on one of them.
void SimDiscoveryResponder::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard guard(passMutex_);
    // Set under the lock the senders wait with; otherwise a sender could test the flag, miss the
    // notification and then sleep on.
    stopping_ = true;
  }
  passWake_.notify_all();
  // The receiving thread may be in poll without a time limit, and this byte ends that wait.
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
  thread_.join();
  for (std::thread& sender : senders_) sender.join();
  senders_.clear();
  passDevices_.reset();
  ::close(fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  fd_ = wake_[0] = wake_[1] = -1;
  // Answers still queued are dropped, so a later start does not send them. Nonces and remembered
  // ACKs are kept.
  std::lock_guard guard(mutex_);
  pending_.clear();
}

void SimDiscoveryResponder::announce(const std::shared_ptr<SimDevice>& device) {
  if (!device) return;
  queue(Clock::now(), resultOf(*device));
}

// Creates the nonce on first use and then returns the same one until a renewal, so an answer and
// the set-IP that follows agree on it. The lock is needed because sender threads and the receiving
// thread both come here.
std::string SimDiscoveryResponder::nonceOf(const std::string& mac, bool renew) {
  std::lock_guard guard(nonceMutex_);
  std::string& nonce = nonces_[upper(mac)];
  if (nonce.empty() || renew) {
    unsigned char bytes[kNonceBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return nonce;
    nonce = SimHttpAuth::hex(bytes, sizeof bytes);
  }
  return nonce;
}

std::string SimDiscoveryResponder::resultOf(const SimDevice& device, const std::string& request) {
  return datagram("RESULT", upper(device.mac()), request, -1, searchResult(device), nonceOf(device.mac()));
}

// The wake-up byte is written after the entry is in place. The receiving thread may be sleeping
// without a limit or until a later entry, and it must work out its time-out again.
void SimDiscoveryResponder::queue(Clock::time_point due, std::string datagram) {
  {
    std::lock_guard guard(mutex_);
    pending_.emplace(due, std::move(datagram));
  }
  if (wake_[1] >= 0) [[maybe_unused]]
    const ssize_t n = ::write(wake_[1], "x", 1);
}

// Expects the MAC in upper case, as parse() delivers it. The device list is fetched anew for each
// call, so added or removed devices count at once.
std::shared_ptr<SimDevice> SimDiscoveryResponder::find(const std::string& mac) const {
  for (const auto& device : devices_())
    if (upper(device->mac()) == mac) return device;
  return nullptr;
}

void SimDiscoveryResponder::send(const std::string& data) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(config_.replyPort);
  inet_pton(AF_INET, config_.group.c_str(), &target.sin_addr);
  // A full send buffer is waited out in steps of up to 10 ms, about a second in total, before the
  // datagram is dropped; other errors drop it at once. A large pass can fill the buffer faster
  // than the interface empties it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&target), sizeof target) >= 0)
      return;
    if (errno != EAGAIN && errno != ENOBUFS) return;
    pollfd writable{fd_, POLLOUT, 0};
    ::poll(&writable, 1, 10);
  }
}

void SimDiscoveryResponder::loop() {
  std::vector<char> buffer(kMaxDatagram + 1);
  while (!stopping_) {
    int timeoutMs = -1;
    std::vector<std::string> due;
    {
      // Due entries are only moved out under the lock and sent after it is released, so a slow
      // send does not hold up threads that queue answers.
      std::lock_guard guard(mutex_);
      const auto now = Clock::now();
      while (!pending_.empty() && pending_.begin()->first <= now) {
        due.push_back(std::move(pending_.begin()->second));
        pending_.erase(pending_.begin());
      }
      if (!pending_.empty())
        timeoutMs = static_cast<int>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(pending_.begin()->first - now).count()) +
                    1;
    }
    for (const std::string& d : due) send(d);
    // Sending takes time, so other entries may be due by now; the queue is looked at again before
    // sleeping.
    if (!due.empty()) continue;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) continue;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      // All bytes are read, because a single one left behind would make the next poll return at
      // once.
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    if (!(fds[0].revents & POLLIN)) continue;
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n <= 0) break;
      // The buffer is one byte larger than the limit, so an oversized datagram shows itself as
      // 65508 bytes and is skipped instead of being handled cut off.
      if (static_cast<std::size_t>(n) > kMaxDatagram) continue;
      handle(std::string(buffer.data(), static_cast<std::size_t>(n)));
    }
  }
}

// Waits for a pass number other than the last one answered. Only the latest pass is kept: a sender
// that answered 3 and finds 5 when it returns leaves out 4.
void SimDiscoveryResponder::senderLoop(std::size_t index, std::uint64_t answered) {
  for (;;) {
    std::shared_ptr<const std::vector<std::shared_ptr<SimDevice>>> devices;
    Clock::time_point askedAt;
    std::string request;
    {
      std::unique_lock lock(passMutex_);
      passWake_.wait(lock, [&] { return stopping_ || passNumber_ != answered; });
      if (stopping_) return;
      answered = passNumber_;
      // The shared pointer keeps this pass's device list alive even if the next search replaces it
      // while the answers are being sent.
      devices = passDevices_;
      askedAt = passAskedAt_;
      request = passRequest_;
    }
    if (devices) answerPass(index, *devices, askedAt, request);
  }
}

// What an answer is made of besides the running time; the same inputs give the same answer.
std::string SimDiscoveryResponder::answerInputs(const SimDevice& device) {
  const SimNetwork n = device.network();
  // Separators keep neighbouring values from running together into the same key. The nonce belongs
  // in it because the RESULT headers carry it, so a renewed nonce forces a new answer. Name, model
  // and series are left out, as the configuration never changes.
  std::string key = n.ip + "|" + n.mask + "|" + n.gateway + "|" + n.ip2 + "|" + n.mask2 + "|" + n.dns1 + "|" + n.dns2 +
                    "|" + (n.dhcp ? "1" : "0") + (device.activated() ? "1" : "0") + "|" + device.softwareVersion() +
                    "|" + std::to_string(device.softwareBuild()) + "|" + std::to_string(device.httpPort()) + "|" +
                    std::to_string(device.dataPort()) + "|" + nonceOf(device.mac());
  return key;
}

// The device's RESULT datagram, from the sender's store unless its inputs changed: only the
// request id and the running time are filled in anew.
std::string SimDiscoveryResponder::prebuiltAnswer(AnswerStore& store, const SimDevice& device,
                                                  const std::string& request) {
  // Read before the answer is built: if the device changes in between, the stored key is the older
  // one and no longer fits the current state, so the next pass builds again.
  std::string inputs = answerInputs(device);
  PrebuiltAnswer& answer = store[device.mac()];
  if (answer.inputs != inputs || answer.before.empty()) {
    // Built without a request id, so the stored parts hold none and fit any later pass.
    const std::string whole = resultOf(device);
    const std::string open = "<runningTime>";
    const std::size_t lineEnd = whole.find("\r\n");
    // The first match is the real element, because a < in a device name is printed as an entity.
    const std::size_t at = whole.find(open);
    const std::size_t end = at == std::string::npos ? at : whole.find('<', at + open.size());
    if (end == std::string::npos || lineEnd == std::string::npos) return resultOf(device, request);
    answer.inputs = std::move(inputs);
    answer.startLine = whole.substr(0, lineEnd + 2);
    // The text is cut in three around two gaps. "RESULT DRS/1" has 12 characters, so lineEnd is
    // 12, the start line takes 14 with its line break, and this part runs from 14 to just after
    // the opening runningTime tag.
    answer.before = whole.substr(lineEnd + 2, at + open.size() - (lineEnd + 2));
    answer.after = whole.substr(end);
  }
  std::string out = answer.startLine;
  // The id goes directly after the start line, ahead of the Mac header; header order carries no
  // meaning for parse().
  if (!request.empty()) out += "Request: " + request + "\r\n";
  return out + answer.before + std::to_string(device.runningSeconds()) + answer.after;
}

void SimDiscoveryResponder::answerPass(std::size_t index, const std::vector<std::shared_ptr<SimDevice>>& devices,
                                       Clock::time_point askedAt, const std::string& requestId) {
  AnswerStore& store = stores_[index];
  std::vector<std::string> now;
  // With ten devices, the sender with index 1 takes 1, 5 and 9. The four shares cover the list
  // without overlap, so no device answers a pass twice.
  for (std::size_t i = index; i < devices.size(); i += kSenderThreads) {
    const auto& device = devices[i];
    // A restarting device answers nothing.
    if (device->faults().searchSilent || !device->online()) continue;
    SimRequest request;
    request.protocol = "search";
    request.method = "SEARCH";
    request.command = "SEARCH";
    device->record(request);
    std::string answer = prebuiltAnswer(store, *device, requestId);
    const int delay = spreadOf(device->mac(), config_.replySpreadMs);
    if (delay == 0)
      now.push_back(std::move(answer));
    else
      queue(askedAt + std::chrono::milliseconds(delay), std::move(answer));
  }
  for (const std::string& answer : now) {
    // Checked between sends, so stop() does not have to wait for the rest of a large pass.
    if (stopping_) return;
    send(answer);
  }
}

// Runs on the receiving thread only, which is why answered_ has no lock. Malformed datagrams and
// unknown kinds get no reply.
void SimDiscoveryResponder::handle(const std::string& data) {
  Message message;
  if (!parse(data, message)) return;
  const auto now = Clock::now();
  if (message.kind == "SEARCH") {
    ++searches_;
    {
      std::lock_guard guard(passMutex_);
      ++passNumber_;
      // The list is copied once per pass, so all senders divide the same one even if devices are
      // added meanwhile.
      passDevices_ = std::make_shared<const std::vector<std::shared_ptr<SimDevice>>>(devices_());
      passAskedAt_ = now;
      passRequest_ = message.request;
    }
    passWake_.notify_all();
    return;
  }
  if (message.kind != "SETIP" && message.kind != "RESTORE") return;
  const auto device = find(message.mac);
  // Requests go to the whole group, so one for a MAC that is not simulated here stays unanswered
  // instead of being refused.
  if (!device) return;
  SimRequest request;
  request.protocol = "search";
  request.method = message.kind;
  request.command = message.kind;
  request.body = message.body;
  request.headers["nonce"] = message.nonce;
  request.headers["proof"] = message.proof;
  // Recorded ahead of the silence fault and the repeat check, so a test sees each request that
  // reached the device.
  device->record(request);
  if (device->faults().requestsSilent) return;
  // Refusals are remembered under this key as well: a client that corrects a refused request has
  // to send it with a new request id, or it gets the old ACK back.
  const std::string key = message.mac + "/" + message.request;
  if (const auto it = answered_.find(key); it != answered_.end()) {
    send(it->second);  // a repeat of a request already applied
    return;
  }
  int status = kAckOk;
  if (message.kind == "RESTORE") {
    device->restoreDefaultSettings();
  } else {
    pugi::xml_document doc;
    // Text that does not parse leaves a null node. pugixml reads empty strings from it, so the
    // lines below need no checks until root itself is tested.
    const pugi::xml_node root =
        doc.load_buffer(message.body.data(), message.body.size()) ? doc.child("searchSetIP") : pugi::xml_node();
    // The password never travels: the request proves it with the nonce of the last answer.
    const std::string nonce = nonceOf(message.mac);
    // The test for an empty proof matters because setIpProof returns an empty string on failure,
    // which would equal a missing header.
    const bool proved =
        !message.proof.empty() &&
        sameText(message.proof, setIpProof(device->password(), nonce, message.mac, message.request, message.body));
    const bool dhcp = std::string(root.child("dhcpSwitch").text().get()) == "true";
    const std::string ip = root.child("ipAddr").text().get();
    const std::string mask = root.child("maskAddr").text().get();
    const std::string gateway = root.child("route").text().get();
    if (!root || upper(root.child("serialNo").text().get()) != message.mac) {
      status = kAckRefused;
    } else if (message.nonce != nonce) {
      status = kAckStaleNonce;
    } else if (!proved || *root.child("password").text().get() != '\0') {
      status = kAckWrongPassword;
    } else if (!dhcp && (!isDottedIpv4(ip) || !isDottedIpv4(mask) || !isDottedIpv4(gateway))) {
      status = kAckRefused;
    } else if (!device->faults().setIpNotApplied) {
      const SimDeviceConfig& config = device->config();
      // The callback runs under the device's lock, which is not recursive, so it must not call
      // network(), faults() or similar. It uses the state it is given and values that were read
      // before.
      device->withState([&](SimDeviceState& state) {
        SimNetwork& n = state.network;
        n.dhcp = dhcp;
        if (!dhcp) {
          n.ip = ip;
          n.mask = mask;
          n.gateway = gateway;
        }
        // The device keeps serving on the address it had, as its second address.
        if (n.ip != config.address) {
          n.ip2 = config.address;
          n.mask2 = "255.0.0.0";
        }
        // A missing or empty DNS element keeps the server already set.
        if (const char* dns1 = root.child("dns1").text().get(); *dns1) n.dns1 = dns1;
        if (const char* dns2 = root.child("dns2").text().get(); *dns2) n.dns2 = dns2;
        return 0;
      });
    }
  }
  std::string ack = datagram("ACK", message.mac, message.request, status, std::string());
  // The memory is emptied as a whole at 4096 entries, which bounds it without tracking age; a
  // repeat of an earlier request is then treated as new.
  if (answered_.size() >= kMaxRemembered) answered_.clear();
  answered_[key] = ack;
  send(ack);
  if (status == kAckOk) {
    // A proof is good for one nonce only: a recorded request cannot be played again.
    if (message.kind == "SETIP") nonceOf(message.mac, true);
    // Comes after the renewal, so the announced RESULT already carries the nonce for the next
    // set-IP. It is only queued here and leaves after the ACK.
    if (!(message.kind == "SETIP" && device->faults().setIpUnannounced)) announce(device);
  }
}
