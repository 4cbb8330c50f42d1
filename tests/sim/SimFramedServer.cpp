#include "SimFramedServer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SimCommandHandler.h"
#include "SimEncodingBlock.h"
#include "SimFramedCodec.h"
#include "SimVideoClip.h"

namespace {

using namespace SimFramedCodec;

constexpr int kPollSliceMs = 50;
constexpr std::uint32_t kUpgradeBlocks = 100;
constexpr std::size_t kLoggedUpgradeBody = 64;
constexpr std::size_t kMaxMessage = 64u << 20;
// A restarting device tries its data port again this often, this long apart.
constexpr int kReopenAttempts = 100;
constexpr int kReopenRetryMs = 20;

// Command and reply ids the device side knows.
enum : std::uint32_t {
  kLogin = 0x101,
  kStreamStart = 0x201,
  kStreamStop = 0x202,
  kDeviceRecord = 0x206,
  kChannelData = 0x208,
  kQrCode = 0x212,
  kActivate = 0x213,
  kPictureSet = 0x301,
  kPictureQuery = 0x302,
  kValue30D = 0x30D,
  kData401 = 0x401,
  kDeviceData = 0x405,
  kReadConfig = 0x407,
  kWriteConfig = 0x408,
  kRecord40E = 0x40E,
  kApi = 0x411,
  kUpgradeReset = 0x504,
  kUpgradeCheck = 0x505,
  kTalkStart = 0x701,
  kUpgradeData801 = 0x801,
  kUpgradeData802 = 0x802,
  kUpgradeData805 = 0x805,
  kUpgradeStart = 0xA01,
  kUpgradeData = 0xA02,
  kUpgradeDataA04 = 0xA04,
  kDvrUpgradeQuery = 0xA05,
  kUpgradeMode = 0xA06,
  kD01 = 0xD01,
  kD03 = 0xD03,
  kD04 = 0xD04,
};

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

std::string hexId(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", id);
  return text;
}

std::string cstr(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

bool isUpgradeData(std::uint32_t id) {
  return id == kUpgradeData || id == kUpgradeData801 || id == kUpgradeData802 || id == kUpgradeData805 ||
         id == kUpgradeDataA04;
}

}  // namespace

SimFramedServer::SimFramedServer()
    : acceptor_(
          [this](SimTcpAcceptor::Connection& c) {
            serve(static_cast<Connection&>(c));
            if (auto& device = static_cast<Connection&>(c).listener->device) device->noteFramedConnectionEnded();
          },
          [] { return std::make_unique<Connection>(); }) {}

SimFramedServer::~SimFramedServer() { stop(); }

bool SimFramedServer::addDevice(const std::shared_ptr<SimDevice>& device, std::string* error) {
  const std::uint16_t port = acceptor_.listen(device, device ? device->config().dataPort : 0, error);
  if (port != 0) device->setDataPort(port);
  return port != 0;
}

void SimFramedServer::removeDevice(const std::string& mac) {
  // The device is off the network: its open connections end too.
  acceptor_.closeDevice(mac, SimTcpAcceptor::OpenConnections::kEnd);
}

void SimFramedServer::stop() {
  if (!acceptor_.requestStop()) return;
  // Restarts end first: one may be about to listen again.
  std::list<std::thread> reboots;
  {
    std::lock_guard<std::mutex> guard(rebootsMutex_);
    reboots.swap(reboots_);
  }
  for (std::thread& t : reboots) t.join();
  acceptor_.stop();
}

int SimFramedServer::push(const std::string& mac, std::uint32_t id, const std::string& data, std::uint32_t status) {
  int reached = 0;
  acceptor_.forEachConnection([&](SimTcpAcceptor::Connection& connection) {
    auto& c = static_cast<Connection&>(connection);
    if (!c.closed && c.listener->device->mac() == mac && send(c, id, data, status)) ++reached;
  });
  return reached;
}

void SimFramedServer::setPresenceListener(PresenceListener listener) {
  std::lock_guard<std::mutex> guard(presenceMutex_);
  presence_ = std::move(listener);
}

void SimFramedServer::reboot(const std::shared_ptr<SimDevice>& device, int delayMs, int downMs, bool comeBack,
                             bool newVersion) {
  std::lock_guard<std::mutex> guard(rebootsMutex_);
  if (acceptor_.stopping()) return;
  reboots_.emplace_back([this, device, delayMs, downMs, comeBack, newVersion] {
    runReboot(device, delayMs, downMs, comeBack, newVersion);
  });
}

void SimFramedServer::runReboot(std::shared_ptr<SimDevice> device, int delayMs, int downMs, bool comeBack,
                                bool newVersion) {
  const auto tell = [&](bool online) {
    PresenceListener listener;
    {
      std::lock_guard<std::mutex> guard(presenceMutex_);
      listener = presence_;
    }
    if (listener) listener(device, online);
  };
  if (!pause(delayMs)) return;
  device->noteReboot();
  device->setOnline(false);
  closePort(device);
  tell(false);
  if (!pause(downMs) || !comeBack) return;
  if (newVersion) {
    const SimUpgrade u = device->upgrade();
    std::string version = u.versionAfter;
    if (version.empty()) {
      // The old version with its last part one higher.
      version = device->softwareVersion();
      const std::size_t dot = version.rfind('.');
      const std::string last = dot == std::string::npos ? version : version.substr(dot + 1);
      int number = 0;
      for (char ch : last)
        if (ch >= '0' && ch <= '9') number = number * 10 + (ch - '0');
      version = (dot == std::string::npos ? std::string() : version.substr(0, dot + 1)) + std::to_string(number + 1);
    }
    device->setFirmware(version, device->softwareBuild() + 1);
  }
  if (!reopenPort(device)) return;
  device->setOnline(true);
  tell(true);
}

void SimFramedServer::closePort(const std::shared_ptr<SimDevice>& device) {
  acceptor_.closeDevice(*device, SimTcpAcceptor::OpenConnections::kEnd);
}

bool SimFramedServer::reopenPort(const std::shared_ptr<SimDevice>& device) {
  // The acceptor closes the old listening socket on its next round; until then the port is taken.
  for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
    if (acceptor_.listen(device, device->dataPort(), nullptr) != 0) return true;
    if (!pause(kReopenRetryMs)) return false;
  }
  return false;
}

int SimFramedServer::connectionCount(const std::string& mac) {
  int count = 0;
  acceptor_.forEachConnection([&](SimTcpAcceptor::Connection& connection) {
    const auto& c = static_cast<Connection&>(connection);
    if (!c.closed && c.listener->device->mac() == mac) ++count;
  });
  return count;
}

bool SimFramedServer::readExact(Connection& c, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (acceptor_.stopping()) return false;
    pollfd p{c.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollSliceMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::recv(c.fd, out + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool SimFramedServer::sendRaw(Connection& c, const std::string& bytes) {
  std::lock_guard<std::mutex> guard(c.writeMutex);
  const int trickleMs = c.trickleByteMs.load();
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (trickleMs > 0 && (!pause(trickleMs) || c.closed)) return false;
    const std::size_t piece = trickleMs > 0 ? 1 : bytes.size() - pos;
    const ssize_t n = ::send(c.fd, bytes.data() + pos, piece, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pos += static_cast<std::size_t>(n);
  }
  return true;
}

bool SimFramedServer::send(Connection& c, std::uint32_t id, const std::string& data, std::uint32_t status) {
  if (c.closed) return false;
  const SimFramedFaults f = c.listener->device->framedFaults();
  std::string payload = message(id, data, status);
  switch (f.length) {
    case SimFramedLength::HeaderLonger:
      put32(payload, 12, static_cast<std::uint32_t>(data.size() + 8));
      break;
    case SimFramedLength::HeaderShorter:
      put32(payload, 12, static_cast<std::uint32_t>(data.empty() ? 1 : data.size() - 1));
      break;
    case SimFramedLength::ShortData:
      payload = message(id, data.substr(0, 2), status);
      break;
    case SimFramedLength::Normal:
    case SimFramedLength::Oversized:
      break;
  }
  std::string wire;
  if (f.length == SimFramedLength::Oversized) {
    wire = "1111";
    put32(wire, 4, 0x7FFFFFF0u);
    wire += payload;
  } else if (f.chunkSize > 0) {
    std::lock_guard<std::mutex> guard(c.writeMutex);
    wire = chunked(payload, f.chunkSize, c.chunkId++);
  } else {
    wire = linkFrame(payload);
  }
  if (f.badMark) wire[3] = '2';
  return sendRaw(c, wire);
}

void SimFramedServer::serve(Connection& c) {
  SimDevice& device = *c.listener->device;
  const SimFramedFaults f = device.framedFaults();
  bool silent = f.silentFrom == SimFramedStage::Greeting;
  if (f.trickleFrom == SimFramedStage::Greeting) c.trickleByteMs = f.trickleByteMs;
  if (f.closeAt == SimFramedStage::Greeting) {
    ::shutdown(c.fd, SHUT_RDWR);
    c.closed = true;
    return;
  }
  if (!silent && (!pause(f.delayMs) || !sendRaw(c, greeting(device.config())))) {
    c.closed = true;
    return;
  }
  bool loggedIn = false;
  for (;;) {
    char head[8];
    if (!readExact(c, head, sizeof head) || std::memcmp(head, "1111", 4) != 0) break;
    const std::uint32_t length = get32(std::string(head, sizeof head), 4);
    if (length == 0) continue;  // a heartbeat
    if (length > kMaxMessage) break;
    std::string payload(length, '\0');
    if (!readExact(c, payload.data(), length)) break;
    if (length < kCommandHeaderSize) continue;
    const std::uint32_t id = get32(payload, 0);
    if (!handle(c, id, payload.substr(kCommandHeaderSize), loggedIn, silent)) break;
  }
  stopStream(c);
  c.closed = true;
  ::shutdown(c.fd, SHUT_RDWR);
}

bool SimFramedServer::handle(Connection& c, std::uint32_t id, const std::string& data, bool& loggedIn, bool silent) {
  SimDevice& device = *c.listener->device;
  const SimDeviceConfig& config = device.config();
  const SimFramedFaults f = device.framedFaults();
  const bool encrypted = config.loginMode != 0;

  SimRequest request;
  request.protocol = "framed";
  request.method = hexId(id);
  request.command = id == kLogin ? "Login" : hexId(id);
  request.commandId = id;
  request.body = data;
  // A long upgrade keeps only a digest of its firmware; its blocks stay out of the request log too.
  if ((isUpgradeData(id) || (config.dvr && id == kUpgradeData)) && data.size() > kLoggedUpgradeBody &&
      !device.upgrade().keepFirmware)
    request.body.resize(kLoggedUpgradeBody);
  std::string apiName;
  std::string apiBody;
  if (id == kApi) {
    std::string plain = encrypted ? aes(false, data, config.deviceNumber) : data;
    apiName = cstr(plain.substr(0, 64));
    apiBody = plain.size() > 64 ? plain.substr(64) : std::string();
    if (encrypted)
      while (!apiBody.empty() && apiBody.back() == '\0') apiBody.pop_back();
    request.command = apiName;
    request.body = apiBody;
  }

  const SimFramedStage stage = id == kLogin ? SimFramedStage::Login : SimFramedStage::Commands;
  if (f.trickleFrom != SimFramedStage::Never && f.trickleFrom <= stage) c.trickleByteMs = f.trickleByteMs;
  if (f.closeAt != SimFramedStage::Never && f.closeAt <= stage) {
    device.record(request);
    return false;
  }
  // A connection that never greeted stays silent; later stages follow the switch as it is now.
  if (silent || (f.silentFrom != SimFramedStage::Never && f.silentFrom <= stage)) {
    device.record(request);
    return true;
  }
  if (!pause(f.delayMs)) return false;

  const bool refuse = f.refuseCommands;
  const auto dataRefusal = [&] {
    std::string refusal = word(0) + word(0) + word(f.dataRefusalCode);
    return send(c, 0x1000402, refusal);
  };

  if (id == kLogin) {
    if (f.unexpectedFirst || f.noLoginReply) {
      send(c, 0x1000B01, word(7) + word(8));
      sendRaw(c, heartbeat());
    }
    const Login login = decodeLogin(config, data);
    const auto credentials = device.withState([](SimDeviceState& s) { return std::make_pair(s.user, s.password); });
    const bool matches = loginMatches(config, login, credentials.first, credentials.second);
    request.authorized = matches && f.refuseLogin == 0;
    device.record(request);
    if (f.noLoginReply) return true;
    const std::uint32_t failId = config.dvr ? 0x10002 : 0x1000102;
    if (f.refuseLogin != 0) return send(c, failId, word(f.refuseLogin));
    if (!matches) return send(c, failId, word(2));
    const SimUpgrade u = device.upgrade();
    device.noteUpgradeLogin(login.upgrade);
    if (u.refuseNormalLogin != 0 && !login.upgrade) return send(c, failId, word(u.refuseNormalLogin));
    if (u.refuseUpgradeLogin != 0 && login.upgrade) return send(c, failId, word(u.refuseUpgradeLogin));
    loggedIn = true;
    return send(c, config.dvr ? 0x10001 : 0x1000101,
                config.dvr ? word(0) : loginReply(config, device.softwareVersion()));
  }
  // Activation is how a new device gets its first password, so it is the one command a device
  // takes without a login.
  request.authorized = loggedIn || id == kActivate;
  device.record(request);
  if (!request.authorized) return refuseBeforeLogin(c, id);

  if (config.dvr && (id == kUpgradeStart || id == kUpgradeData || id == kDvrUpgradeQuery))
    return handleRecorderUpgrade(c, id, data);

  switch (id) {
    case kStreamStart: {
      std::lock_guard<std::mutex> guard(c.streamMutex);
      if (!c.streaming.exchange(true)) {
        if (c.streamer.joinable()) c.streamer.join();
        c.streamer = std::thread([this, &c] { streamLoop(c); });
      }
      return true;
    }
    case kStreamStop:
      stopStream(c);
      return true;
    case kDeviceData:
      return refuse ? dataRefusal() : send(c, 0x1000405, device.setting("FramedDeviceData"));
    case kReadConfig:
      if (refuse) return dataRefusal();
      // A request naming encoding items asks for the encoding block; else items by id.
      return send(c, 0x1000401,
                  SimEncodingBlock::isQuery(data) ? device.setting("EncodingBlock")
                                                  : selectItems(device.setting("FramedConfig"), data));
    case kWriteConfig: {
      if (device.withState(
              [&](SimDeviceState& s) { return SimEncodingBlock::merge(s.settings["EncodingBlock"], data); }))
        return true;
      std::string merged;
      // The protocol has no reply to a write. Bytes that are no item list replace the store.
      if (!mergeItems(device.setting("FramedConfig"), data, merged)) merged = data;
      device.setSetting("FramedConfig", merged);
      // The user table carries the administrator's password.
      const std::string users = selectItems(merged, word(0x0600));
      if (users.size() >= 8 + 72) device.setPassword(cstr(users.substr(8 + 36, 36)));
      return true;
    }
    case kChannelData:
      return refuse ? dataRefusal() : send(c, 0x1000401, device.setting("FramedChannels"));
    case kData401:
      return refuse ? dataRefusal() : send(c, 0x1000406, device.setting("FramedData401"));
    case kDeviceRecord: {
      if (refuse) return dataRefusal();
      std::string record = device.setting("FramedRecord");
      record.resize(260, '\0');
      return send(c, 0x1000201, record);
    }
    case kD04:
      return refuse ? dataRefusal() : send(c, 0x100020A, word(0x20A20A));
    case kValue30D:
      return refuse ? dataRefusal() : send(c, 0x1000302, word(0x302));
    case kQrCode:
      return send(c, 0x1000214, word(static_cast<std::uint32_t>(data.size())));
    case kActivate: {
      const std::uint32_t length = get32(data, 0);
      const std::string secret = data.substr(4, std::min<std::size_t>(length, 64));
      const std::uint32_t result = device.withState([&](SimDeviceState& s) {
        std::uint32_t r = f.activateResult;
        if (r == 0xFFFFFFFF) r = s.activated ? 1 : 0;
        if (r == 0) {
          // The activation data is the device's first password.
          s.activated = true;
          s.password = secret;
        }
        return r;
      });
      return send(c, 0x1000211, word(result));
    }
    case kUpgradeMode:
      c.modeSwitched = true;
      device.noteUpgradeMode(get32(data, 0));
      return send(c, 0x1000A06, word(f.upgradeModeResult));
    case kUpgradeStart:
      return true;
    case kUpgradeReset:
      return send(c, 0x1000504, std::string());
    case kUpgradeCheck:
      return send(c, refuse ? 0x1000508 : 0x1000507, std::string());
    case kTalkStart:
      return send(c, refuse ? 0x1000702 : 0x1000701, std::string());
    case kPictureSet:
      device.setSetting("FramedPicture", data);
      return true;
    case kPictureQuery: {
      std::string words = device.setting("FramedPicture");
      if (words.size() < 16) words = word(50) + word(60) + word(70) + word(80);
      return send(c, 0x1000301, words.substr(0, 16));
    }
    case kRecord40E:
      return send(c, 0x100040E, std::string(160, 'R'));
    case kD01:
    case kD03:
      return send(c, 0x1000000 + id + 1, word(static_cast<std::uint32_t>(data.size())));
    case kApi: {
      std::string text = f.apiReplyText;
      const bool failThis = device.withState([](SimDeviceState& s) {
        if (s.framedFaults.apiFailures <= 0) return false;
        --s.framedFaults.apiFailures;
        return true;
      });
      if (failThis) text = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
      if (text.empty()) {
        const bool post = !apiBody.empty() && apiBody != apiName;
        const SimReply reply = SimCommandHandler::handle(device, apiName, post, post ? apiBody : std::string());
        text = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
               "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) +
               "\r\n\r\n" + reply.body;
      }
      return send(c, 0x100040F, encrypted ? aes(true, text, config.deviceNumber) : text, f.apiHeaderStatus);
    }
    default:
      break;
  }
  if (isUpgradeData(id)) return handleUpgradeData(c, id, data);
  return true;
}

bool SimFramedServer::refuseBeforeLogin(Connection& c, std::uint32_t id) {
  const SimDevice& device = *c.listener->device;
  const std::uint32_t code = device.framedFaults().dataRefusalCode;
  if (device.config().dvr) {
    if (id == kUpgradeStart) return send(c, 0xA0002, word(0));
    if (id == kUpgradeData || id == kDvrUpgradeQuery) return send(c, 0xA0003, word(code));
  }
  switch (id) {
    case kUpgradeCheck:
      return send(c, 0x1000508, std::string());
    case kTalkStart:
      return send(c, 0x1000702, std::string());
    case kApi:
      // The tunnel's refusal is the status in the reply's command header.
      return send(c, 0x100040F, std::string(), code);
    default:
      break;
  }
  if (isUpgradeData(id))
    return send(c, id == kUpgradeData801 || id == kUpgradeData802 ? 0x1000801 : 0x1000A03, word(code));
  // Everything else gets the data refusal, which ends whatever request the client waits on.
  return send(c, 0x1000402, word(0) + word(0) + word(code));
}

bool SimFramedServer::handleUpgradeData(Connection& c, std::uint32_t id, const std::string& data) {
  const std::shared_ptr<SimDevice>& device = c.listener->device;
  const SimFramedFaults f = device->framedFaults();
  const SimUpgrade u = device->upgrade();
  const bool old = id == kUpgradeData801 || id == kUpgradeData802;
  const std::uint32_t failureId = old ? 0x1000801 : 0x1000A03;
  const std::uint32_t percentId = old ? 0x1000802 : 0x1000A04;
  if (u.keepFirmware) {
    device->withState([&](SimDeviceState& s) {
      s.settings["Firmware"] += data;
      return 0;
    });
  }
  // A block message starts with its number (1 to 100); other data is counted.
  const std::uint32_t number = get32(data, 0);
  if (data.size() < 4 || number < 1 || number > kUpgradeBlocks) {
    ++c.upgradeData;
    if (f.upgradeError != 0) return send(c, failureId, word(f.upgradeError));
    return send(c, percentId, word(static_cast<std::uint32_t>(std::min(c.upgradeData, 100))));
  }
  device->noteUpgradeBlock(id, number, data.data() + 4, data.size() - 4);
  if (u.dropAtBlock != 0 && number >= u.dropAtBlock) return false;
  if (f.upgradeError != 0) return send(c, failureId, word(f.upgradeError));
  if (u.errorAtBlock != 0 && number == u.errorAtBlock) return send(c, failureId, word(u.errorCode));
  if (u.silentFromBlock != 0 && number >= u.silentFromBlock) return true;
  if (number < kUpgradeBlocks) return send(c, percentId, word(number));
  if (u.refuseLastWithoutMode && !c.modeSwitched) return send(c, failureId, word(u.errorCode));
  if (!pause(u.lastAcknowledgeDelayMs)) return false;
  if (u.acknowledgeLast && !send(c, percentId, word(number))) return false;
  if (u.reboot) reboot(device, u.rebootDelayMs, u.rebootDownMs, u.comeBack, u.newVersion);
  return true;
}

namespace {

// Splits configuration items ({id, length, bytes} each); false when a length runs past the end.
bool splitItems(const std::string& bytes, std::vector<std::pair<std::uint32_t, std::string>>& items) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return false;
    const std::uint32_t id = SimFramedCodec::get32(bytes, at);
    const std::uint32_t length = SimFramedCodec::get32(bytes, at + 4);
    if (length > bytes.size() - at - 8) return false;
    items.emplace_back(id, bytes.substr(at + 8, length));
    at += 8 + length;
  }
  return true;
}

std::string joinItems(const std::vector<std::pair<std::uint32_t, std::string>>& items) {
  std::string out;
  for (const auto& [id, bytes] : items)
    out += SimFramedCodec::word(id) + SimFramedCodec::word(static_cast<std::uint32_t>(bytes.size())) + bytes;
  return out;
}

}  // namespace

// The stored items a read asks for by id (four bytes each); all of them for any other request.
std::string SimFramedServer::selectItems(const std::string& stored, const std::string& request) {
  std::vector<std::pair<std::uint32_t, std::string>> items;
  if (request.empty() || request.size() % 4 != 0 || !splitItems(stored, items)) return stored;
  std::vector<std::pair<std::uint32_t, std::string>> chosen;
  for (std::size_t at = 0; at < request.size(); at += 4) {
    const std::uint32_t id = SimFramedCodec::get32(request, at);
    for (const auto& entry : items)
      if (entry.first == id) chosen.push_back(entry);
  }
  return joinItems(chosen);
}

bool SimFramedServer::mergeItems(const std::string& stored, const std::string& written, std::string& merged) {
  std::vector<std::pair<std::uint32_t, std::string>> items, changes;
  if (!splitItems(written, changes) || changes.empty()) return false;
  if (!splitItems(stored, items)) items.clear();
  for (const auto& change : changes) {
    bool found = false;
    for (auto& entry : items) {
      if (entry.first != change.first) continue;
      entry.second = change.second;
      found = true;
    }
    if (!found) items.push_back(change);
  }
  merged = joinItems(items);
  return true;
}

bool SimFramedServer::handleRecorderUpgrade(Connection& c, std::uint32_t id, const std::string& data) {
  const std::shared_ptr<SimDevice>& device = c.listener->device;
  const SimFramedFaults f = device->framedFaults();
  const SimUpgrade u = device->upgrade();
  const auto percent = [](std::uint32_t value) {
    return std::string(1, static_cast<char>(value)) + std::string(3, '\0');
  };
  if (id == kUpgradeStart) return send(c, f.refuseCommands ? 0xA0002 : 0xA0001, word(0));
  if (id == kDvrUpgradeQuery) {
    const SimUpgradeRecord record = device->upgradeRecord();
    if (u.recorderQueryError != 0) return send(c, 0xA0003, word(u.recorderQueryError));
    const int query = ++c.upgradeQueries;
    if (query <= u.recorderInstallQueries)
      return send(c, 0xA0004, percent(static_cast<std::uint32_t>(query * 90 / (u.recorderInstallQueries + 1))));
    if (!send(c, 0xA0004, percent(100))) return false;
    if (record.lastBlock == kUpgradeBlocks && u.reboot)
      reboot(device, u.rebootDelayMs, u.rebootDownMs, u.comeBack, u.newVersion);
    return true;
  }
  // A packet: size, block number and block length, then the block.
  const std::uint32_t number = get32(data, 4);
  const std::string block = data.size() > 12 ? data.substr(12) : std::string();
  if (u.keepFirmware) {
    device->withState([&](SimDeviceState& s) {
      s.settings["Firmware"] += block;
      return 0;
    });
  }
  device->noteUpgradeBlock(id, number, block.data(), block.size());
  if (u.dropAtBlock != 0 && number >= u.dropAtBlock) return false;
  if (f.upgradeError != 0) return send(c, 0xA0003, word(f.upgradeError));
  if (u.errorAtBlock != 0 && number == u.errorAtBlock) return send(c, 0xA0003, word(u.errorCode));
  if (u.silentFromBlock != 0 && number >= u.silentFromBlock) return true;
  return send(c, 0xA0004, percent(std::min<std::uint32_t>(number, kUpgradeBlocks)));
}

void SimFramedServer::streamLoop(Connection& c) {
  SimDevice& device = *c.listener->device;
  const SimDeviceConfig& config = device.config();
  const bool encrypted = config.loginMode != 0;
  std::uint32_t seq = 0;
  const std::vector<SimVideoClip::Unit>* clip = nullptr;
  if (device.framedFaults().h264Video && !SimVideoClip::h264().empty()) clip = &SimVideoClip::h264();
  std::size_t unit = 0;
  constexpr std::uint8_t kDecodeTypeH264 = 1;
  while (c.streaming && !c.closed && !acceptor_.stopping()) {
    if (clip) {
      // The clip's pictures in turn, each with its key flag, and an audio frame after every fourth.
      std::string frame;
      if (seq % 4 == 3) {
        frame = mediaFrame(1, 0, seq, 160, encrypted, config.deviceNumber);
      } else {
        const SimVideoClip::Unit& next = (*clip)[unit++ % clip->size()];
        frame = mediaFrameOf(0, next.keyFrame ? 1 : 0, seq, next.data, encrypted, config.deviceNumber, kDecodeTypeH264,
                             SimVideoClip::kWidth, SimVideoClip::kHeight);
      }
      if (!send(c, 0x1000C01, frame)) break;
      ++seq;
      std::unique_lock<std::mutex> lock(c.streamMutex);
      c.streamWake.wait_for(lock, std::chrono::milliseconds(device.framedFaults().frameIntervalMs),
                            [&c] { return !c.streaming.load(); });
      continue;
    }
    // A key frame, a short key frame now and then, an inter frame and an audio frame.
    const std::uint32_t step = seq % 4;
    std::string frame;
    if (step == 0)
      frame = mediaFrame(0, 1, seq, 200, encrypted, config.deviceNumber);
    else if (step == 1)
      frame = mediaFrame(0, 1, seq, 40, encrypted, config.deviceNumber);
    else if (step == 2)
      frame = mediaFrame(0, 0, seq, 96, false, config.deviceNumber);
    else
      frame = mediaFrame(1, 0, seq, 160, encrypted, config.deviceNumber);
    if (!send(c, 0x1000C01, frame)) break;
    ++seq;
    std::unique_lock<std::mutex> lock(c.streamMutex);
    c.streamWake.wait_for(lock, std::chrono::milliseconds(device.framedFaults().frameIntervalMs),
                          [&c] { return !c.streaming.load(); });
  }
}

void SimFramedServer::stopStream(Connection& c) {
  std::thread streamer;
  {
    std::lock_guard<std::mutex> guard(c.streamMutex);
    c.streaming = false;
    streamer.swap(c.streamer);
  }
  c.streamWake.notify_all();
  if (streamer.joinable()) streamer.join();
}
