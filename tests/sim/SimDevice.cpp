/*
 * Keeps the whole state of one simulated camera and answers for it on whichever thread calls. The
 * constructor turns a configuration into factory documents and live state; after that, front ends
 * and tests read and change the state through short locked calls that hand out copies. Three locks
 * split the data: one for settings, credentials and faults, one for firmware and upgrade progress,
 * one for the request log. No method here takes two of them, so there is no lock order to keep.
 * Upgrade blocks are counted and hashed as they arrive, not stored.
 */
#include "SimDevice.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "SimEncodingBlock.h"
#include "SimStreamSettings.h"

// A const at namespace scope is private to its source file by default; the extern declaration in
// the included header is what lets other files link to this one.
const char* const kSimNamespace = "http://www.example.com/ver10";

namespace {

// A long-running simulator keeps only the latest requests.
constexpr std::size_t kMaxLoggedRequests = 10000;

// The inner markup is copied in as it stands, with no escaping, so the caller has to bring
// well-formed XML.
std::string document(const std::string& inner) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\" xmlns=\"") + kSimNamespace +
         "\">" + inner + "</config>";
}

}  // namespace

// Works from the configuration alone and is handed no device, so restoreDefaultSettings can call
// it while it holds mutex_. The constructor builds through it too, so a document added here exists
// both at the start and after a reset.
std::map<std::string, std::string> simDefaultSettings(const SimDeviceConfig& c) {
  std::map<std::string, std::string> s;
  // CDATA lets the name and model hold characters such as & and <. The MAC and the version go in
  // as plain element text, so they must contain no markup characters.
  s["DeviceInfo"] = document("<deviceInfo><deviceName type=\"string\"><![CDATA[" + c.name +
                             "]]></deviceName>"
                             "<deviceDescription type=\"string\">IPC</deviceDescription>"
                             "<model type=\"string\"><![CDATA[" +
                             c.model +
                             "]]></model>"
                             "<mac type=\"string\">" +
                             c.mac +
                             "</mac>"
                             "<softwareVersion type=\"string\">" +
                             c.softwareVersion +
                             "</softwareVersion>"
                             "<softwareBuildDate type=\"string\">2023-06-01</softwareBuildDate>"
                             "<kernelVersion type=\"string\">4.9.37</kernelVersion>"
                             "<hardwareVersion type=\"string\">V1.0</hardwareVersion></deviceInfo>");
  s["LoadInfo"] =
      document("<loadInfo><supportSecurityQuestion type=\"boolean\">true</supportSecurityQuestion></loadInfo>");
  // A type attribute names either a basic type or one of the lists under types: the HWDRLevel
  // element has type HWDRLevel, whose list holds low, medium and high, and its value is medium. A
  // changed default has to stay within its list, and a renamed list has to be renamed in the
  // attributes that refer to it.
  s["ImageConfig"] = document(
      "<types><frequency><enum>50HZ</enum><enum>60HZ</enum></frequency>"
      "<IRCutMode><enum>auto</enum><enum>day</enum><enum>night</enum><enum>time</enum></IRCutMode>"
      "<whitebalanceMode><enum>auto</enum><enum>indoor</enum><enum>outdoor</enum><enum>manual</enum>"
      "</whitebalanceMode>"
      "<BLCMode><enum>OFF</enum><enum>BLC</enum><enum>HWDR</enum><enum>HLC</enum></BLCMode>"
      "<HWDRLevel><enum>low</enum><enum>medium</enum><enum>high</enum></HWDRLevel>"
      "<antiflickerMode><enum>OFF</enum><enum>50HZ</enum><enum>60HZ</enum></antiflickerMode>"
      "<imageRotaoMode><enum>0</enum><enum>90</enum><enum>180</enum><enum>270</enum></imageRotaoMode>"
      "<InfraredMode><enum>auto</enum><enum>on</enum><enum>off</enum></InfraredMode>"
      "<configFileType><enum>normal</enum><enum>day</enum><enum>night</enum></configFileType></types>"
      "<image><frequency type=\"frequency\" default=\"50HZ\">50HZ</frequency>"
      "<bright type=\"uint32\" min=\"0\" max=\"100\" default=\"50\">50</bright>"
      "<contrast type=\"uint32\" min=\"0\" max=\"100\" default=\"50\">50</contrast>"
      "<hue type=\"uint32\" min=\"0\" max=\"100\" default=\"50\">50</hue>"
      "<saturation type=\"uint32\" min=\"0\" max=\"100\" default=\"50\">50</saturation>"
      "<sharpen><switch type=\"boolean\">true</switch><value type=\"uint32\" min=\"0\" "
      "max=\"255\">128</value></sharpen>"
      "<denoise><switch type=\"boolean\">false</switch><value type=\"uint32\" min=\"0\" "
      "max=\"255\">100</value></denoise>"
      "<WDR><switch type=\"boolean\">false</switch><value type=\"uint32\" min=\"0\" max=\"255\">128</value></WDR>"
      "<fogReduction><switch type=\"boolean\">true</switch><value type=\"uint32\" min=\"0\" "
      "max=\"100\">50</value></fogReduction>"
      "<backlightCompensation><mode type=\"BLCMode\">BLC</mode><HWDRLevel type=\"HWDRLevel\">medium</HWDRLevel>"
      "<BLCvalue type=\"uint32\" min=\"0\" max=\"5\">3</BLCvalue><HLCStartTime type=\"string\">00:00</HLCStartTime>"
      "<HLCEndTime type=\"string\">23:59</HLCEndTime></backlightCompensation>"
      "<mirrorSwitch type=\"boolean\">false</mirrorSwitch><flipSwitch type=\"boolean\">false</flipSwitch>"
      "<IRCutMode type=\"IRCutMode\">auto</IRCutMode>"
      "<IRCutDayTime type=\"string\">07:00</IRCutDayTime><IRCutNightTime type=\"string\">19:00</IRCutNightTime>"
      "<IRCutDelayTime type=\"uint32\" min=\"1\" max=\"30\">2</IRCutDelayTime>"
      "<IRCutConvSen type=\"string\">mid</IRCutConvSen>"
      "<InfraredMode type=\"InfraredMode\">auto</InfraredMode>"
      "<antiflicker type=\"antiflickerMode\">OFF</antiflicker>"
      "<imageRotao type=\"imageRotaoMode\">0</imageRotao>"
      "<illumination><illuminationMode type=\"string\">auto</illuminationMode></illumination>"
      "<whiteBalance><mode type=\"whitebalanceMode\">auto</mode>"
      "<red type=\"uint32\" min=\"0\" max=\"100\">50</red><blue type=\"uint32\" min=\"0\" max=\"100\">50</blue>"
      "</whiteBalance></image>"
      "<cfgFile type=\"configFileType\">normal</cfgFile>");
  SimStreamSettings::addDefaults(c, s);
  s["ImageOsdConfig"] = document(
      "<imageOsd><time><switch type=\"boolean\">true</switch><dateFormat type=\"string\">year-month-day</dateFormat>"
      "</time><channelName><switch type=\"boolean\">true</switch><name type=\"string\"><![CDATA[" +
      c.name + "]]></name></channelName></imageOsd>");
  // The zone is in POSIX TZ form, where the sign counts westwards: CST-8 is eight hours ahead of
  // UTC. M3.5.0/2 is the last Sunday of March at 02:00, M10.5.0/3 the last Sunday of October at
  // 03:00. The current time is fixed text and does not advance.
  s["DateAndTime"] = document(
      "<types><synchronizeType><enum>manually</enum><enum>NTP</enum><enum>PC</enum></synchronizeType></types>"
      "<time><timezoneInfo><timeZone type=\"string\" maxLen=\"127\"><![CDATA[CST-8]]></timeZone>"
      "<startTime type=\"string\" maxLen=\"64\"><![CDATA[M3.5.0/2]]></startTime>"
      "<endTime type=\"string\" maxLen=\"64\"><![CDATA[M10.5.0/3]]></endTime>"
      "<offSet type=\"uint16\" min=\"30\" max=\"120\">60</offSet><daylightSwitch type=\"uint32\">0"
      "</daylightSwitch></timezoneInfo><synchronizeInfo><type type=\"synchronizeType\">NTP</type>"
      "<ntpServer type=\"string\" maxLen=\"127\"><![CDATA[time.example.com]]></ntpServer>"
      "<ntpSyncInterval type=\"uint32\" max=\"10080\" min=\"30\">1440</ntpSyncInterval>"
      "<currentTime type=\"string\"><![CDATA[2024-01-01 12:00:00]]></currentTime></synchronizeInfo></time>");
  s["Users"] = document("<user type=\"list\" count=\"1\"><item><userName type=\"string\"><![CDATA[" + c.user +
                        "]]></userName><userType type=\"userType\">administrator</userType></item></user>");
  // The three question IDs refer to the enum entries 1 to 3 above them, and the count attribute is
  // written by hand, so adding a question means changing the enum list, the items and the count
  // together.
  s["SecurityQuestion"] = document(
      "<types><questionType><enum value=\"Your first pet's name?\">1</enum><enum value=\"Your home town?\">2</enum>"
      "<enum value=\"Your favourite colour?\">3</enum></questionType></types>"
      "<securityQuestion><question type=\"list\" count=\"3\"><item><questionID>1</questionID><answer/></item>"
      "<item><questionID>2</questionID><answer/></item><item><questionID>3</questionID><answer/></item></question>"
      "</securityQuestion>");
  s["HardwareResetStatus"] = document("<HardwareReset><status type=\"string\">normal</status></HardwareReset>");
  // This entry is plain text, not XML, so code that walks over the settings cannot parse every
  // value as a document.
  s["ConfigFile"] = "[config]\nmodel=" + c.model + "\nname=" + c.name + "\n";
  // What the framed protocol's data requests answer with: opaque bytes of the device.
  s["FramedDeviceData"] = std::string("device-data:") + c.mac + std::string(1, '\0') + "\x01\x02";
  // Configuration items of the framed protocol: {id, length, bytes} each, lowest byte first. The
  // item list, the frame-rate and bit-rate limits ({item id, maximum} pairs), the image items and
  // the user table (name and password, 36 bytes each).
  const auto word = [](std::uint32_t v) {
    // Each cast keeps the low eight bits, so 8192 (0x2000) becomes the bytes 00 20 00 00. The
    // braces build the string from four separate characters; a C string would end at the first
    // zero byte.
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // The length counts the payload only, not the eight bytes of id and length before it. Item
  // 0x0701 with word(25) is 01 07 00 00, 04 00 00 00, 19 00 00 00: twelve bytes in all.
  const auto item = [&](std::uint32_t id, const std::string& bytes) {
    return word(id) + word(static_cast<std::uint32_t>(bytes.size())) + bytes;
  };
  // Cutting at 35 leaves room for at least one terminating zero in the 36 bytes: "admin" is
  // followed by 31 zeros, and a 40-character name loses its last five characters.
  const auto field = [](const std::string& text) {
    std::string out = text.substr(0, 35);
    out.resize(36, '\0');
    return out;
  };
  // The first item lists the ids of the items with content, 0x0500, 0x0600, 0x0701 and 0x0702, so
  // a new one must be added there as well. The limits stand apart from the current values: 0x0702
  // may go up to 8192 and starts at 4096.
  s["FramedConfig"] = item(0xE3E, word(0x0500) + word(0x0600) + word(0x0701) + word(0x0702)) +
                      item(0xE58, word(0x0701) + word(25)) + item(0xE59, word(0x0702) + word(8192)) +
                      item(0x0500, "image-items:" + c.name) + item(0x0600, field(c.user) + field(c.password)) +
                      item(0x0701, word(25)) + item(0x0702, word(4096));
  s["EncodingBlock"] = SimEncodingBlock::factoryBlock(c);
  s["FramedChannels"] = "channel-data:1";
  s["FramedData401"] = "data-401:" + c.model;
  s["FramedRecord"] = "record:" + c.mac;
  return s;
}

namespace {

// The steady clock does not jump when the system time is set, so differences between two readings
// never go negative. Its absolute value means nothing as a date.
long steadySeconds() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Only the address comes from the configuration; the other fields keep the initial values of
// SimNetwork. The second address is therefore empty, and the search answer lists one address.
SimNetwork defaultNetwork(const SimDeviceConfig& config) {
  SimNetwork network;
  network.ip = config.address;
  return network;
}

}  // namespace

// Members are initialised in the order of their declaration, and config_ is declared first. The
// ports can therefore be read from config_, while the parameter has already been moved from. No
// lock is needed in the body, as no other thread can know the object yet.
SimDevice::SimDevice(SimDeviceConfig config)
    : config_(std::move(config)),
      startedAt_(steadySeconds()),
      httpPort_(config_.httpPort),
      dataPort_(config_.dataPort) {
  state_.network = defaultNetwork(config_);
  state_.user = config_.user;
  state_.password = config_.password;
  state_.auth = config_.auth;
  state_.activated = config_.activated;
  state_.settings = simDefaultSettings(config_);
  firmwareVersion_ = config_.softwareVersion;
  firmwareBuild_ = config_.build;
}

std::string SimDevice::softwareVersion() const {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  return firmwareVersion_;
}

int SimDevice::softwareBuild() const {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  return firmwareBuild_;
}

// Both values change under one lock, so a reader never meets a half-written version string. The
// configuration keeps the original firmware; only these two members follow an upgrade.
void SimDevice::setFirmware(const std::string& version, int build) {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  firmwareVersion_ = version;
  firmwareBuild_ = build;
}

SimUpgrade SimDevice::upgrade() const {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  return upgrade_;
}

void SimDevice::setUpgrade(const SimUpgrade& upgrade) {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  upgrade_ = upgrade;
}

// May be called in the middle of a transfer: finalising the copy leaves upgradeDigest_ able to
// take further blocks. The result covers the blocks received so far. Before the first transfer, or
// if OpenSSL fails, md5 stays as the stored record has it.
SimUpgradeRecord SimDevice::upgradeRecord() const {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  SimUpgradeRecord record = upgradeRecord_;
  if (upgradeDigest_) {
    // The digest so far, from a copy of the running state.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> copy(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (copy && EVP_MD_CTX_copy_ex(copy.get(), upgradeDigest_.get()) == 1 &&
        EVP_DigestFinal_ex(copy.get(), digest, &length) == 1) {
      record.md5.clear();
      char hex[3];
      for (unsigned int i = 0; i < length; ++i) {
        // Two upper-case digits and the terminating zero fill the three bytes exactly; 10 gives
        // "0A". The 16 bytes of an MD5 make 32 characters.
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        record.md5 += hex;
      }
    }
  }
  return record;
}

// The payload is only read during the call. Blocks are hashed in order of arrival, whatever their
// numbers, so the digest matches the sent file only if they came complete and in sequence.
void SimDevice::noteUpgradeBlock(std::uint32_t command, std::uint32_t number, const char* payload, std::size_t size) {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  SimUpgradeRecord& r = upgradeRecord_;
  if (number == 1) {
    // These three values outlive a single transfer, so they are saved across the reset: the login
    // comes before the first block, and sessions and reboots are totals. A second block numbered 1
    // counts as a new session.
    const int sessions = r.sessions + 1;
    const bool upgradeLogin = r.upgradeLogin;
    const int reboots = r.reboots;
    r = SimUpgradeRecord();
    r.sessions = sessions;
    r.upgradeLogin = upgradeLogin;
    r.reboots = reboots;
    // The deleter is stored in the shared_ptr, so the header manages with a forward declaration of
    // the OpenSSL type. Replacing the pointer frees the context of the previous transfer.
    upgradeDigest_.reset(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (upgradeDigest_) EVP_DigestInit_ex(upgradeDigest_.get(), EVP_md5(), nullptr);
  } else if (number != r.lastBlock + 1) {
    // A gap or a repeat clears the flag until the next block 1. With 1, 2, 4, 5 it falls at 4,
    // since 3 was expected, and stays down although 5 follows 4.
    r.inOrder = false;
  }
  r.command = command;
  r.lastBlock = number;
  ++r.blocks;
  r.bytes += size;
  if (upgradeDigest_ && size > 0) EVP_DigestUpdate(upgradeDigest_.get(), payload, size);
}

// Keeps the block count at the moment of the switch, so a test can tell whether data came before
// it. A second switch overwrites the first.
void SimDevice::noteUpgradeMode(std::uint32_t mode) {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  upgradeRecord_.modeSwitched = true;
  upgradeRecord_.blocksBeforeMode = upgradeRecord_.blocks;
  upgradeRecord_.mode = mode;
}

void SimDevice::noteUpgradeLogin(bool upgradeMode) {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  upgradeRecord_.upgradeLogin = upgradeMode;
}

void SimDevice::noteReboot() {
  std::lock_guard<std::mutex> guard(upgradeMutex_);
  ++upgradeRecord_.reboots;
}

// The copy is taken under one lock, so its fields belong together; separate calls to the single
// getters could fall on either side of a change.
SimDeviceState SimDevice::state() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_;
}

SimFaults SimDevice::faults() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.faults;
}

// Replaces the whole set: a flag the caller leaves at its default is switched off. To change one
// flag and keep the others, alter it inside withState.
void SimDevice::setFaults(const SimFaults& faults) {
  std::lock_guard<std::mutex> guard(mutex_);
  state_.faults = faults;
}

SimFramedFaults SimDevice::framedFaults() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.framedFaults;
}

void SimDevice::setFramedFaults(const SimFramedFaults& faults) {
  std::lock_guard<std::mutex> guard(mutex_);
  state_.framedFaults = faults;
}

std::string SimDevice::password() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.password;
}

void SimDevice::setPassword(const std::string& password) {
  std::lock_guard<std::mutex> guard(mutex_);
  state_.password = password;
}

void SimDevice::setAuth(SimAuth auth) {
  std::lock_guard<std::mutex> guard(mutex_);
  state_.auth = auth;
}

// An unknown name gives an empty string, the same as a document that is stored empty.
std::string SimDevice::setting(const std::string& name) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto it = state_.settings.find(name);
  return it == state_.settings.end() ? std::string() : it->second;
}

void SimDevice::setSetting(const std::string& name, const std::string& document) {
  std::lock_guard<std::mutex> guard(mutex_);
  state_.settings[name] = document;
}

// The map is replaced as a whole, so documents stored under other names disappear too. Faults,
// activation and firmware are left alone.
void SimDevice::restoreDefaultSettings() {
  std::lock_guard<std::mutex> guard(mutex_);
  state_.settings = simDefaultSettings(config_);
  state_.network = defaultNetwork(config_);
}

SimNetwork SimDevice::network() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.network;
}

bool SimDevice::activated() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return state_.activated;
}

// Both readings are cut to whole seconds before they are subtracted: a device made at 10.9 s and
// asked at 11.1 s reports 1.
long SimDevice::runningSeconds() const { return steadySeconds() - startedAt_; }

void SimDevice::record(const SimRequest& request) {
  std::lock_guard<std::mutex> guard(logMutex_);
  // The oldest entry goes first, so the log stays in order of arrival and requestCount stops
  // rising at 10000. Erasing at the front shifts the remaining entries, a cost paid on each
  // request once the log is full.
  if (requests_.size() >= kMaxLoggedRequests) requests_.erase(requests_.begin());
  requests_.push_back(request);
}

std::vector<SimRequest> SimDevice::requests() const {
  std::lock_guard<std::mutex> guard(logMutex_);
  return requests_;
}

// The comparison is exact and case-sensitive. The result is a copy, so later requests or
// clearRequests do not change it.
std::vector<SimRequest> SimDevice::requests(const std::string& command) const {
  std::lock_guard<std::mutex> guard(logMutex_);
  std::vector<SimRequest> out;
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
               [&command](const SimRequest& r) { return r.command == command; });
  return out;
}

std::size_t SimDevice::requestCount() const {
  std::lock_guard<std::mutex> guard(logMutex_);
  return requests_.size();
}

void SimDevice::clearRequests() {
  std::lock_guard<std::mutex> guard(logMutex_);
  requests_.clear();
}
