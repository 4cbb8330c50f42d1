#include "device/search/CDrelixManage.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/crypto/Wiped.h"
#include "core/system/MacAddress.h"
#include "core/system/NetworkAdapter.h"
#include "core/text/CMarkupSTL.h"
#include "core/text/IniFile.h"
#include "core/text/StringUtil.h"
#include "core/text/XmlRead.h"
#include "device/link/SWL_Public.h"
#include "device/link/TcpProbe.h"
#include "device/manager/DeviceManager.h"
#include "device/manager/WebPageOpener.h"
#include "log/LogObject.h"
#include "log/LogRateLimiter.h"
#include "platform/search/DrelixSearch.h"

namespace {

constexpr const char* kConfigSection = "CONFIG";
constexpr const char* kAutoSearchKey = "AutoSearchTime";
constexpr unsigned kSearchFlags = 0x60;
constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

bool enter(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  return doc.FindElem(name) && doc.IntoElem();
}

template <std::size_t N>
void readText(CMarkupSTL& doc, char (&field)[N], const char* name) {
  std::string value;
  if (zyr::xmlGetString(doc, value, name)) zyr::strCopy(field, N, value.c_str());
}

template <std::size_t N>
void storeText(char (&field)[N], const std::string& value) {
  zyr::strCopy(field, N, value.c_str());
}

void readInt(CMarkupSTL& doc, std::int32_t& field, const char* name) {
  int value = 0;
  if (zyr::xmlGetInt(doc, value, name)) field = value;
}

// Dotted text in network order; 255.255.255.255 for text that is no address, as the checks expect.
std::uint32_t toAddress(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1 ? address.s_addr : kAllOnes;
}

bool isDottedIpv4(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// A second address of "0.0.0.0" is no address.
bool isSet(const std::string& address) { return !address.empty() && address != "0.0.0.0"; }

// The gateway of the interface's default route, from the kernel's routing table.
std::string defaultGateway(const std::string& interfaceName) {
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string destination;
    std::string gateway;
    if (!(fields >> name >> destination >> gateway)) continue;
    if (name != interfaceName || destination != "00000000") continue;
    const unsigned long value = std::strtoul(gateway.c_str(), nullptr, 16);
    return zyr::ipToString(static_cast<std::uint32_t>(value), AF_INET);
  }
  return {};
}

std::string firstDnsServer() {
  std::ifstream resolv("/etc/resolv.conf");
  std::string line;
  while (std::getline(resolv, line)) {
    std::istringstream fields(line);
    std::string keyword;
    std::string server;
    if (fields >> keyword >> server && keyword == "nameserver" && isDottedIpv4(server)) return server;
  }
  return {};
}

// A document is never logged: it may be huge, repeated thousands of times a second, or carry what
// a device keeps to itself. One line per interval says how many failed meanwhile.
void logParseFailure(const std::string& mac, const std::string& xml) {
  static LogRateLimiter limiter(std::chrono::seconds(10));
  if (std::size_t held = 0; limiter.admit(held))
    ZYR_LOG(2, "search answer of %s not read (%zu bytes); %zu more since the last line", mac.c_str(), xml.size(), held);
}

}  // namespace

void ConvertSearchInfoToDeviceInfo(const _device_s_info_& r, zyr::DeviceInfo& info) {
  info.devName = r.devName;
  info.mac = r.key;
  info.ip = r.ip;
  info.ip2 = r.ip2;
  info.mask = r.mask;
  info.mask2 = r.mask2;
  info.dataPort = static_cast<std::uint16_t>(r.dataPort);
  info.httpPort = static_cast<std::uint16_t>(r.httpPort);
  info.productSeries = r.productSeries;
  info.productModel = r.productModel;
  info.softwareVer = r.softwareVer;
  info.softwareBuildDate = r.softwareBuildDate;
  info.kernelVer = r.kernelVer;
  info.hardwareVer = r.hardwareVer;
  info.build = r.build;
  info.dhcpSwitch = r.dhcpSwitch != 0;
  info.activated = r.activated ? 1 : 0;
  info.passwordLevel = r.passwordLevel;
}

CDrelixManage::CDrelixManage() {
  const int appPeriod = zyr::appIniFile().readInt(kAutoSearchKey, kDefaultAutoSearchSeconds, kConfigSection);
  autoPeriod_ = zyr::userIniFile().readInt(kAutoSearchKey, appPeriod, kConfigSection);
}

CDrelixManage::~CDrelixManage() {
  // The library must not call into a wrapper that is gone, nor a twin report into one.
  Shutdown();
}

CDrelixManage& CDrelixManage::Instance() {
  static CDrelixManage instance;
  return instance;
}

std::int64_t CDrelixManage::now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int CDrelixManage::Initial() {
  clearDevices();
  // A wrapper shut down before takes its asynchronous work again once it starts anew.
  if (pool_.isClosed()) pool_.open();
  const int result = DRELIX_SEARCH_Initial(&CDrelixManage::OnSearchResult, this, kSearchFlags);
  if (result == kDrelixOk) started_ = true;
  return result;
}

int CDrelixManage::Quit() {
  started_ = false;
  return DRELIX_SEARCH_Quit();
}

int CDrelixManage::Shutdown() {
  // The library first: an observer may still be called until it has stopped.
  const int result = started_ ? Quit() : kDrelixOk;
  pool_.close();
  return result;
}

bool CDrelixManage::postWork(const std::string& key, std::function<void()> work, std::function<void()> cancelled) {
  return pool_.post(
      zyr::toUpperCopy(key), [work = std::move(work)](const std::atomic<bool>&) { work(); }, std::move(cancelled));
}

bool CDrelixManage::SetDeviceConfigAsync(const std::string& mac, const std::string& ip, const std::string& mask,
                                         const std::string& gateway, const std::string& password, bool dhcp,
                                         ResultCallback callback) {
  if (!callback) return false;
  zyr::SecretText secret;
  secret.assign(password);
  return postWork(
      mac, [=, this] { callback(mac, SetDeviceConfig(mac, ip, mask, gateway, secret.get(), dhcp)); },
      [mac, callback] { callback(mac, kRequestCancelled); });
}

bool CDrelixManage::RestoreDefaultAsync(const std::string& mac, ResultCallback callback) {
  if (!callback) return false;
  return postWork(
      mac, [=, this] { callback(mac, RestoreDefault(mac)); }, [mac, callback] { callback(mac, kRequestCancelled); });
}

bool CDrelixManage::ActivateDeviceAsync(const std::string& mac, const std::string& password, bool onvif,
                                        ResultCallback callback) {
  if (!callback) return false;
  zyr::SecretText secret;
  secret.assign(password);
  const auto activate = [=, this] {
    const DeviceSearchRecordPtr record = FindDevice(mac);
    if (!record) {
      ZYR_LOG(2, "not fount device, mac: %s", mac.c_str());
      callback(mac, -1);
      return;
    }
    const int result = DRELIX_ActivateDevice(record->softwareVer, record->ip,
                                             static_cast<std::uint16_t>(record->httpPort), secret.get().c_str(), onvif);
    ZYR_LOG(result == kDrelixActivated ? 1 : 2, "activation result: %d, mac: %s", result, mac.c_str());
    callback(mac, result);
  };
  return postWork(mac, activate, [mac, callback] { callback(mac, kRequestCancelled); });
}

bool CDrelixManage::OpenBrowserByIpAsync(const std::string& ip, const std::string& ip2, int probePort, int webPort,
                                         int webType, OpenedCallback callback) {
  if (!callback) return false;
  return postWork(
      ip, [=, this] { callback(OpenBrowserByIp(ip, ip2, probePort, webPort, webType)); },
      [callback] { callback(false); });
}

bool CDrelixManage::OpenDefultBrowserAsync(const std::string& mac, OpenedCallback callback) {
  if (!callback) return false;
  return postWork(
      mac, [=, this] { callback(OpenDefultBrowser(mac)); }, [callback] { callback(false); });
}

void CDrelixManage::StartAutoSearch(int periodSeconds) {
  DRELIX_SEARCH_StopAuto();
  if (periodSeconds <= 0) {
    ZYR_LOG(1, "stop auto search");
    autoSearch_ = false;
    return;
  }
  if (!autoSearch_) devices_.clear();
  ZYR_LOG(1, "start auto search, time: %d", periodSeconds);
  autoPeriod_ = periodSeconds;
  autoSearch_ = true;
  DRELIX_SEARCH_StartAuto(periodSeconds);
  zyr::userIniFile().writeInt(kAutoSearchKey, periodSeconds, kConfigSection);
}

void CDrelixManage::SearchManual() {
  ZYR_LOG(1, "start search");
  clearDevices();
  DRELIX_SEARCH_ClearDeviceInfo();
  manualStamp_ = now();
  DRELIX_SEARCH_Manual();
}

void CDrelixManage::SetNetworkAdapter(const std::string& adapter) {
  clearDevices();
  const int result = DRELIX_SEARCH_SetNetworkAdapter(adapter.c_str());
  if (result != kDrelixOk) ZYR_LOG(2, "adapter %s not taken: %d", adapter.c_str(), result);
}

DeviceSearchRecordPtr CDrelixManage::FindDevice(const std::string& mac) const {
  std::string key;
  if (!zyr::normalizeMacText(mac, key)) return nullptr;
  std::lock_guard guard(devicesMutex_);
  const auto it = devices_.find(key);
  return it == devices_.end() ? nullptr : it->second;
}

std::size_t CDrelixManage::DeviceCount() const {
  std::lock_guard guard(devicesMutex_);
  return devices_.size();
}

void CDrelixManage::clearDevices() {
  decltype(devices_) dropped;
  std::lock_guard guard(devicesMutex_);
  dropped.swap(devices_);
}

zyr::DeviceInfoPtr CDrelixManage::FindDeviceInfo(const std::string& mac) const {
  const DeviceSearchRecordPtr record = FindDevice(mac);
  if (!record) return nullptr;
  auto info = std::make_shared<zyr::DeviceInfo>();
  ConvertSearchInfoToDeviceInfo(*record, *info);
  return info;
}

void CDrelixManage::OnSearchResult(const char* mac, int event, const char* xml, void* user) {
  if (user) static_cast<CDrelixManage*>(user)->HandleDataParse(mac, event, xml);
}

void CDrelixManage::HandleDataParse(const char* macText, int event, const char* xmlText) {
  if (!autoSearch_ && now() - manualStamp_ > kManualWindowMs) return;
  const std::string xml = xmlText ? xmlText : "";
  std::string mac;
  if (event != kDrelixPassEnd && !(macText && zyr::normalizeMacText(macText, mac))) {
    ZYR_LOG(2, "invalid mac of event %d", event);
    return;
  }
  SEARCH_INFO info;
  if (event == kDrelixDeviceFound || event == kDrelixDeviceChanged) {
    std::shared_ptr<const _device_s_info_> published;
    bool parsed = true;
    {
      // Look-up, merge and swap are one step: a record that readers hold is never written.
      std::lock_guard guard(devicesMutex_);
      const auto listed = devices_.find(mac);
      auto fresh = listed == devices_.end() ? std::make_shared<_device_s_info_>()
                                            : std::make_shared<_device_s_info_>(*listed->second);
      if (!ParseSearchResult(xml, *fresh)) {
        parsed = false;
      } else {
        storeText(fresh->key, mac);
        if (listed == devices_.end()) {
          devices_.emplace(mac, fresh);
          published = fresh;
        } else if (!(*listed->second == *fresh)) {
          listed->second = fresh;
          published = fresh;
        }
      }
    }
    if (!parsed) {
      logParseFailure(mac, xml);
      return;
    }
    if (!published) return;
    info.type = event == kDrelixDeviceFound ? SEARCH_INFO::kFound : SEARCH_INFO::kChanged;
    info.device = published;
    auto converted = std::make_shared<zyr::DeviceInfo>();
    ConvertSearchInfoToDeviceInfo(*published, *converted);
    zyr::DeviceManager::instance().addOrUpdateDevice(converted);
  } else if (event == kDrelixDeviceGone) {
    auto fresh = std::make_shared<_device_s_info_>();
    if (!ParseSearchResult(xml, *fresh)) {
      logParseFailure(mac, xml);
      return;
    }
    storeText(fresh->key, mac);
    info.type = SEARCH_INFO::kRemoved;
    info.device = fresh;
    {
      std::lock_guard guard(devicesMutex_);
      devices_.erase(mac);
    }
    zyr::DeviceManager::instance().removeDevice(mac);
  } else if (event == kDrelixPassEnd) {
    info.type = SEARCH_INFO::kPassEnd;
  } else {
    ZYR_LOG(2, "invalid opt %d", event);
    return;
  }
  NotifyObservers(info);
}

bool CDrelixManage::ParseSearchResult(const std::string& xml, _device_s_info_& r) {
  CMarkupSTL doc;
  if (!doc.SetDoc(xml)) return false;
  doc.ResetPos();
  if (!doc.FindElem("multicastSearchResult") || !doc.IntoElem()) return false;
  if (enter(doc, "productInfo")) {
    std::string series;
    if (zyr::xmlGetString(doc, series, "productSeries") && series.find("ZYR") == std::string::npos &&
        series.find("ONVIF") == std::string::npos)
      return false;
    doc.OutOfElem();
  }
  if (enter(doc, "tcpIp")) {
    if (enter(doc, "ipAddr")) {
      doc.ResetMainPos();
      if (doc.FindElem("item") && doc.IntoElem()) {
        readText(doc, r.ip, "ip");
        readText(doc, r.mask, "mask");
        readText(doc, r.route, "route");
        std::string dhcp;
        if (zyr::xmlGetString(doc, dhcp, "dhcpSwitch")) {
          if (dhcp == "true") r.dhcpSwitch = 1;
          if (dhcp == "false") r.dhcpSwitch = 0;
        }
        doc.OutOfElem();
        if (doc.FindElem("item") && doc.IntoElem()) {
          readText(doc, r.ip2, "ip");
          readText(doc, r.mask2, "mask");
          doc.OutOfElem();
        }
      }
      doc.OutOfElem();
    }
    readText(doc, r.dns1, "dns1");
    readText(doc, r.dns2, "dns2");
    readText(doc, r.encryptType, "encryptType");
    doc.OutOfElem();
  }
  if (enter(doc, "port")) {
    readInt(doc, r.dataPort, "dataPort");
    readInt(doc, r.httpPort, "httpPort");
    doc.OutOfElem();
  }
  readInt(doc, r.httpType, "httpType");
  if (enter(doc, "productInfo")) {
    readText(doc, r.bootTime, "bootTime");
    readText(doc, r.runningTime, "runningTime");
    readText(doc, r.softwareVer, "softwareVer");
    readText(doc, r.devName, "devName");
    readText(doc, r.hardwareVer, "hardwareVer");
    readText(doc, r.softwareBuildDate, "softwareBulildDate");
    readText(doc, r.kernelVer, "kernelVer");
    int activated = 0;
    if (zyr::xmlGetInt(doc, activated, "deviceActivated")) r.activated = activated == 1 ? 0 : 1;
    readInt(doc, r.passwordLevel, "passwordLevel");
    std::string series;
    if (zyr::xmlGetString(doc, series, "productSeries"))
      storeText(r.productSeries, series.find("ZYR") != std::string::npos
                                     ? series.substr(std::min<std::size_t>(4, series.size()))
                                     : series);
    readText(doc, r.productModel, "productModel");
    readText(doc, r.manufacturer, "Manufacturery");
    r.build = -1;
    readInt(doc, r.build, "build");
    doc.OutOfElem();
  }
  return true;
}

std::string CDrelixManage::BuildSetIpDocument(const _device_s_info_& record, const std::string& mac,
                                              const std::string& ip, const std::string& mask,
                                              const std::string& gateway, const std::string& password, bool dhcp) {
  CMarkupSTL doc;
  doc.SetDoc("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<searchSetIP/>");
  doc.ResetPos();
  doc.FindElem("searchSetIP");
  doc.IntoElem();
  doc.AddElem("password", password);
  doc.AddElem("serialNo", mac);
  doc.AddElem("dhcpSwitch", dhcp ? "true" : "false");
  doc.AddElem("ipAddr", ip);
  doc.AddElem("maskAddr", mask);
  doc.AddElem("route", gateway);
  doc.AddElem("dns1", record.dns1);
  doc.AddElem("dns2", record.dns2);
  doc.AddElem("encryptType", record.encryptType);
  return doc.GetDoc();
}

int CDrelixManage::SetDeviceConfig(const std::string& macText, const std::string& ip, const std::string& mask,
                                   const std::string& gateway, const std::string& password, bool dhcp) {
  const DeviceSearchRecordPtr record = FindDevice(macText);
  if (!record) {
    ZYR_LOG(2, "not fount device, mac: %s", macText.c_str());
    return -1;
  }
  const std::string mac = record->key;
  std::uint8_t bytes[zyr::kMacSize] = {};
  zyr::macFromString(mac.c_str(), bytes, ':');
  if (!dhcp) {
    int code = kNetParamOk;
    if (!CheckNetParam(toAddress(ip), toAddress(mask), toAddress(gateway), code)) return code;
  }
  std::string document = BuildSetIpDocument(*record, mac, ip, mask, gateway, password, dhcp);
  const int result = DRELIX_SET_CONFIG(bytes, document.c_str());
  std::fill(document.begin(), document.end(), '\0');
  if (result != kDrelixOk) ZYR_LOG(2, "set config failed, mac: %s, result: %d", mac.c_str(), result);
  return result;
}

int CDrelixManage::RestoreDefault(const std::string& macText) {
  std::string mac;
  std::uint8_t bytes[zyr::kMacSize] = {};
  if (!zyr::normalizeMacText(macText, mac) || !zyr::macFromString(mac.c_str(), bytes, ':')) return -1;
  return DRELIX_SET_DevRestoreDefault(bytes);
}

bool CDrelixManage::CheckNetParam(std::uint32_t ipN, std::uint32_t maskN, std::uint32_t gatewayN, int& code) {
  const std::uint32_t ip = ntohl(ipN);
  const std::uint32_t mask = ntohl(maskN);
  const std::uint32_t gateway = ntohl(gatewayN);
  const std::uint32_t a1 = ip >> 24;
  const std::uint32_t g1 = gateway >> 24;
  // A gateway of 0.0.0.0 means "none": the gateway rules do not apply to it.
  const bool hasGateway = gateway != 0;
  const bool maskContiguous = mask != 0 && ((~mask + 1) & ~mask) == 0;
  if ((ip | mask) == kAllOnes)
    code = kIpBroadcast;
  else if ((ip & ~mask) == 0)
    code = kIpHostZero;
  else if (hasGateway && (gateway | mask) == kAllOnes)
    code = kGatewayBroadcast;
  else if (hasGateway && (gateway & ~mask) == 0)
    code = kGatewayHostZero;
  else if (a1 == 127 || g1 == 127)
    code = kLoopback;
  else if (a1 == 0 || a1 > 223 || (hasGateway && (g1 == 0 || g1 > 223)))
    code = kNotUnicast;
  else if (!maskContiguous)
    code = kBadMask;
  else if (hasGateway && (ip & mask) != (gateway & mask))
    code = kGatewayElsewhere;
  else
    code = kNetParamOk;
  return code == kNetParamOk;
}

bool CDrelixManage::ProbeTcpPort(std::uint32_t ip, std::uint16_t port, int timeoutMs) {
  return probeTcpConnect(ip, port, timeoutMs);
}

bool CDrelixManage::OpenBrowserByIp(const std::string& ip, const std::string& ip2, int probePort, int webPort,
                                    int webType) {
  if (!isDottedIpv4(ip) || (isSet(ip2) && !isDottedIpv4(ip2))) {
    ZYR_LOG(2, "no web page for address %s / %s", ip.c_str(), ip2.c_str());
    return false;
  }
  if (webPort <= 0 || webPort > 65535) {
    ZYR_LOG(2, "no web page for port %d", webPort);
    return false;
  }
  std::string chosen = ip;
  if (isSet(ip2) && (probePort <= 0 || probePort > 65535 ||
                     !ProbeTcpPort(toAddress(ip), static_cast<std::uint16_t>(probePort), kProbeTimeoutMs)))
    chosen = ip2;
  QUrl url;
  url.setScheme(webType == 1 ? "https" : "http");
  url.setHost(QString::fromStdString(chosen));
  if (webType == 1 || webPort != 80) url.setPort(webPort);
  if (!zyr::openWebPage(url)) {
    ZYR_LOG(2, "web page not opened: %s", url.toString().toUtf8().constData());
    return false;
  }
  return true;
}

bool CDrelixManage::OpenDefultBrowser(const std::string& mac) {
  const DeviceSearchRecordPtr record = FindDevice(mac);
  if (!record) {
    ZYR_LOG(2, "not fount device, mac: %s", mac.c_str());
    return false;
  }
  return OpenBrowserByIp(record->ip, record->ip2, record->dataPort, record->httpPort, 0);
}

void CDrelixManage::GetLocalNetInfo(std::string& ip, std::string& mask, std::string& gateway, std::string& dns) const {
  std::vector<zyr::AdapterInfo> adapters;
  if (!zyr::listAdapters(adapters)) return;
  const std::string server = firstDnsServer();
  for (const zyr::AdapterInfo& adapter : adapters) {
    if (adapter.ipv4.empty()) continue;
    ip = adapter.ipv4.front().address;
    mask = adapter.ipv4.front().mask;
    gateway = defaultGateway(adapter.name);
    dns = server;
  }
}

void CDrelixManage::GetDeviceTypeName(int type, std::string& name) {
  static const char* const kNames[] = {"DVR", "DVS", "IP Camera", "NVR", "MDVR", "Decoder", "Storage"};
  if (type >= 0 && type < static_cast<int>(std::size(kNames))) name = kNames[type];
}
