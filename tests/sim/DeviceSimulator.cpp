/*
 * Joins one set of simulated devices to three front ends (HTTP, framed protocol, discovery) and
 * turns INI text into device configurations. All front ends share the same device object:
 * addDevice hands it to the HTTP and framed servers and then puts it in a map keyed by MAC, which
 * discovery reads through a callback. When the framed server reports a device going away or coming
 * back, presenceChanged passes this on to discovery and to the listener set from outside. The map
 * and the listener each have their own mutex. The config parser is static and only fills a vector,
 * so it needs no running simulator.
 */
#include "DeviceSimulator.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The carriage return counts as blank so that files with CRLF line ends parse like others. Text
// made up of blanks alone gives an empty string.
std::string trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An unknown word leaves out untouched and returns false, which sends applyKey on to its error
// branch.
bool parseBool(const std::string& text, bool& out) {
  const std::string v = lower(text);
  if (v == "true" || v == "1" || v == "yes")
    out = true;
  else if (v == "false" || v == "0" || v == "no")
    out = false;
  else
    return false;
  return true;
}

// Accepts the text only as a whole: for "80x" stol stops after two of three characters and the
// size test refuses it. stol throws on empty, non-numeric or overflowing text, and the catch turns
// that into false. out is written on success only.
bool parseInt(const std::string& text, long min, long max, long& out) {
  try {
    std::size_t used = 0;
    const long v = std::stol(text, &used, 10);
    if (used != text.size() || v < min || v > max) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

// Sets one field from one entry; key must already be in lower case, as parseConfig makes it. The
// range check is part of each condition, so a known key with a bad value matches no branch and
// ends in the last else: "httpport = 70000" is above 65535 and reported there as unknown key or
// bad value.
bool applyKey(SimDeviceConfig& c, const std::string& key, const std::string& value, std::string& error) {
  long number = 0;
  bool flag = false;
  if (key == "mac")
    c.mac = value;
  else if (key == "address")
    c.address = value;
  else if (key == "name")
    c.name = value;
  else if (key == "model")
    c.model = value;
  else if (key == "softwareversion")
    c.softwareVersion = value;
  else if (key == "series")
    c.series = value;
  else if (key == "user")
    c.user = value;
  else if (key == "password")
    c.password = value;
  else if (key == "httpport" && parseInt(value, 0, 65535, number))
    c.httpPort = static_cast<std::uint16_t>(number);
  else if (key == "dataport" && parseInt(value, 0, 65535, number))
    c.dataPort = static_cast<std::uint16_t>(number);
  else if (key == "protocolversion" && parseInt(value, 0, 0x7FFFFFFF, number))
    c.protocolVersion = static_cast<std::uint32_t>(number);
  else if (key == "encrypttype" && parseInt(value, 0, 0x7FFFFFFF, number))
    c.encryptType = static_cast<std::uint32_t>(number);
  else if (key == "loginmode" && parseInt(value, 0, 2, number))
    c.loginMode = static_cast<int>(number);
  else if (key == "devicenumber" && parseInt(value, 0, 0xFFFFFF, number))
    c.deviceNumber = static_cast<std::uint32_t>(number);
  else if (key == "dvr" && parseBool(value, flag))
    c.dvr = flag;
  else if (key == "channels" && parseInt(value, 1, 64, number))
    c.channels = static_cast<int>(number);
  else if (key == "activated" && parseBool(value, flag))
    c.activated = flag;
  else if (key == "channelimagecommands" && parseBool(value, flag))
    c.channelImageCommands = flag;
  else if (key == "streams" && parseInt(value, 1, 4, number))
    c.streams = static_cast<int>(number);
  else if (key == "specialprotocolresolutions" && parseInt(value, 0, 8, number))
    c.specialProtocolResolutions = static_cast<int>(number);
  else if (key == "auth") {
    const std::string v = lower(value);
    if (v == "none")
      c.auth = SimAuth::None;
    else if (v == "basic")
      c.auth = SimAuth::Basic;
    else if (v == "digest")
      c.auth = SimAuth::Digest;
    else {
      error = "auth must be none, basic or digest";
      return false;
    }
  } else {
    error = "unknown key or bad value: " + key + " = " + value;
    return false;
  }
  return true;
}

// Entries stay in file order with duplicates kept, so the later of two equal keys wins when they
// are applied. line is where the header stood, for errors found after reading has ended.
struct Section {
  std::string name;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> entries;
};

}  // namespace

DeviceSimulator::DeviceSimulator() {
  // Set before a device can be added, so no restart goes unreported. The lambda holds this, which
  // ties the simulator to its place in memory.
  framed_.setPresenceListener(
      [this](const std::shared_ptr<SimDevice>& device, bool online) { presenceChanged(device, online); });
}

void DeviceSimulator::setPresenceListener(SimFramedServer::PresenceListener listener) {
  std::lock_guard<std::mutex> guard(presenceMutex_);
  presence_ = std::move(listener);
}

void DeviceSimulator::presenceChanged(const std::shared_ptr<SimDevice>& device, bool online) {
  SimFramedServer::PresenceListener listener;
  {
    std::lock_guard<std::mutex> guard(presenceMutex_);
    // Copied under the lock but called after it is released, so a listener may call
    // setPresenceListener itself without deadlock.
    listener = presence_;
  }
  // Back from a restart, a device announces itself as it does after any change.
  if (online && discoveryRunning_) discovery_.announce(device);
  if (listener) listener(device, online);
}

// Stops the front ends while the map, the mutexes and the listener used by their callbacks still
// exist.
DeviceSimulator::~DeviceSimulator() { stop(); }

// The device enters the map last, once both servers have taken it, so lookups and discovery never
// see one that failed to start.
std::shared_ptr<SimDevice> DeviceSimulator::addDevice(const SimDeviceConfig& config, std::string* error) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (devices_.count(config.mac)) {
      if (error) *error = "MAC " + config.mac + " is taken";
      return nullptr;
    }
  }
  auto device = std::make_shared<SimDevice>(config);
  if (!http_.addDevice(device, error)) return nullptr;
  if (!framed_.addDevice(device, error)) {
    // Undoes the HTTP registration; otherwise a refused device would stay registered there without
    // being in the map.
    http_.removeDevice(config.mac);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  devices_[config.mac] = device;
  return device;
}

// Ends the map's share of the device only; a caller that still holds the shared pointer keeps the
// object alive.
void DeviceSimulator::removeDevice(const std::string& mac) {
  http_.removeDevice(mac);
  framed_.removeDevice(mac);
  std::lock_guard<std::mutex> guard(mutex_);
  devices_.erase(mac);
}

std::shared_ptr<SimDevice> DeviceSimulator::device(const std::string& mac) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto it = devices_.find(mac);
  return it == devices_.end() ? nullptr : it->second;
}

// Returns a copy, so the caller can walk the list without holding the lock. The order is that of
// the MAC strings.
std::vector<std::shared_ptr<SimDevice>> DeviceSimulator::devices() const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<std::shared_ptr<SimDevice>> out;
  for (const auto& [mac, device] : devices_) out.push_back(device);
  return out;
}

bool DeviceSimulator::startDiscovery(const SimDiscoveryConfig& config, std::string* error) {
  // The callback asks for the list anew at each call, so devices added after the start are found
  // too.
  const bool started = discovery_.start(
      config, [this] { return devices(); }, error);
  if (started) discoveryRunning_ = true;
  return started;
}

void DeviceSimulator::stop() {
  // Cleared first, so that a device coming back from here on is not announced through a responder
  // being stopped.
  discoveryRunning_ = false;
  discovery_.stop();
  http_.stop();
  framed_.stop();
}

std::string DeviceSimulator::loopbackAddress(int index, const std::string& first) {
  in_addr address{};
  if (::inet_pton(AF_INET, first.c_str(), &address) != 1) return {};
  address.s_addr = htonl(ntohl(address.s_addr) + static_cast<std::uint32_t>(index));
  char text[INET_ADDRSTRLEN] = {};
  return ::inet_ntop(AF_INET, &address, text, sizeof text) ? text : std::string();
}

std::string DeviceSimulator::macAddress(int index, const std::string& first) {
  unsigned int b[6] = {};
  // An empty result marks a base that does not hold six hex fields; parseConfig turns it into an
  // error.
  if (std::sscanf(first.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return {};
  std::uint64_t value = 0;
  for (unsigned int byte : b) value = (value << 8) | byte;
  // Adding to the 48-bit number carries between bytes: 00:16:5E:00:10:01 with index 255 gives
  // 00:16:5E:00:11:00. The result is in upper case whatever the base used, which matters because
  // the device map compares MACs as exact strings.
  value += static_cast<std::uint64_t>(index);
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", static_cast<unsigned>((value >> 40) & 0xFF),
                static_cast<unsigned>((value >> 32) & 0xFF), static_cast<unsigned>((value >> 24) & 0xFF),
                static_cast<unsigned>((value >> 16) & 0xFF), static_cast<unsigned>((value >> 8) & 0xFF),
                static_cast<unsigned>(value & 0xFF));
  return text;
}

bool DeviceSimulator::loadConfigFile(const std::string& path, std::vector<SimDeviceConfig>& devices,
                                     std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parseConfig(text.str(), devices, error);
}

// Collects all sections first and applies them afterwards, so [defaults] works wherever it stands
// in the file.
bool DeviceSimulator::parseConfig(const std::string& text, std::vector<SimDeviceConfig>& devices, std::string& error) {
  std::vector<Section> sections;
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  while (std::getline(in, raw)) {
    ++lineNumber;
    // A # or ; starts a comment anywhere in the line, so no value can contain either character.
    std::string line = trim(raw.substr(0, raw.find_first_of("#;")));
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        error = "line " + std::to_string(lineNumber) + ": bad section";
        return false;
      }
      // A lone "[" has already failed the test for the closing bracket, so the line has at least
      // two characters here.
      sections.push_back({lower(trim(line.substr(1, line.size() - 2))), lineNumber, {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || sections.empty()) {
      error = "line " + std::to_string(lineNumber) + ": expected key = value inside a section";
      return false;
    }
    // The split is at the first equals sign, so "name = a=b" gives the value "a=b". The key is
    // lower-cased, the value keeps its case.
    sections.back().entries.emplace_back(lower(trim(line.substr(0, eq))), trim(line.substr(eq + 1)));
  }

  SimDeviceConfig defaults;
  for (const Section& s : sections) {
    if (s.name != "defaults") continue;
    for (const auto& [key, value] : s.entries) {
      if (!applyKey(defaults, key, value, error)) {
        error = "[defaults]: " + error;
        return false;
      }
    }
  }
  // An error before this point leaves the caller's list alone; a later one can leave it partly
  // filled, so use it only when the result is true.
  devices.clear();
  for (const Section& s : sections) {
    if (s.name == "defaults") continue;
    if (s.name == "range") {
      long count = 1;
      std::string firstAddress = defaults.address;
      std::string firstMac = defaults.mac;
      for (const auto& [key, value] : s.entries) {
        // A count outside 1 to 4096 matches none of the three tests and is reported by the else
        // below.
        if (key == "count" && parseInt(value, 1, 4096, count)) continue;
        if (key == "firstaddress")
          firstAddress = value;
        else if (key == "firstmac")
          firstMac = value;
        else {
          error = "[range] at line " + std::to_string(s.line) + ": unknown key or bad value: " + key;
          return false;
        }
      }
      for (int i = 0; i < count; ++i) {
        SimDeviceConfig c = defaults;
        c.address = loopbackAddress(i, firstAddress);
        c.mac = macAddress(i, firstMac);
        if (c.address.empty() || c.mac.empty()) {
          error = "[range] at line " + std::to_string(s.line) + ": bad firstAddress or firstMac";
          return false;
        }
        devices.push_back(c);
      }
    } else if (s.name == "device") {
      SimDeviceConfig c = defaults;
      for (const auto& [key, value] : s.entries) {
        if (!applyKey(c, key, value, error)) {
          error = "[device] at line " + std::to_string(s.line) + ": " + error;
          return false;
        }
      }
      devices.push_back(c);
    } else {
      error = "line " + std::to_string(s.line) + ": unknown section [" + s.name + "]";
      return false;
    }
  }
  return true;
}
