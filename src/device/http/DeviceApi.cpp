#include "device/http/DeviceApi.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/text/IniFile.h"
#include "log/LogObject.h"

namespace {

constexpr std::size_t kLoggedTextLimit = 500;
constexpr const char* kDefaultNamespaceHost = "www.example.com";
constexpr const char* kDefaultNtpServer = "pool.ntp.org";

// The app.ini keys this class owns, read once: every request document names them.
struct ApiSettings {
  std::string namespaceHost;
  std::string ntpServer;
};

const ApiSettings& apiSettings() {
  static const ApiSettings settings = [] {
    const zyr::IniFile& ini = zyr::appIniFile();
    const auto read = [&ini](const char* key, const char* fallback) {
      const std::string value = ini.readStringA(key, fallback, "CONFIG");
      return value.empty() ? std::string(fallback) : value;
    };
    return ApiSettings{read("XmlNamespaceHost", kDefaultNamespaceHost), read("NtpServer", kDefaultNtpServer)};
  }();
  return settings;
}

// Commands whose body or reply carries passwords, security answers or a whole configuration; a
// batch's settings go to many devices at once, and the log keeps only their size.
struct SecretCommand {
  const char* name;
  bool body;
  bool reply;
};
constexpr SecretCommand kSecretCommands[] = {
    {"ModifyPassword", true, false},      {"ModifyIntegrateUser", true, false},  {"SetSecurityQuestion", true, false},
    {"GetSecurityQuestion", false, true}, {"ImportSetting", true, false},        {"ExportSetting", false, true},
    {"SetImageConfig", true, false},      {"SetVideoStreamConfig", true, false},
};

struct Secrecy {
  bool body = false;
  bool reply = false;
};

Secrecy secrecyOf(const std::string& api) {
  const std::string_view name = std::string_view(api).substr(0, api.find_first_of("/?"));
  for (const SecretCommand& command : kSecretCommands) {
    if (name == command.name) return {command.body, command.reply};
  }
  return {};
}

// ASCII only, without the locale: every reply that is logged is searched, so this runs per request.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// word: lower case.
bool containsIgnoringCase(std::string_view text, std::string_view word) {
  if (word.empty()) return true;
  if (word.size() > text.size()) return false;
  const char first = word.front();
  const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
  const std::size_t last = text.size() - word.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (text[i] != first && text[i] != firstUpper) continue;
    std::size_t j = 1;
    while (j < word.size() && asciiLower(text[i + j]) == word[j]) ++j;
    if (j == word.size()) return true;
  }
  return false;
}

// What a log line may show of a body or reply: a short, printable excerpt, or only its size
// when it carries (or may carry) a secret.
std::string loggable(const std::string& text, bool secret) {
  if (secret || containsIgnoringCase(text, "password") || containsIgnoringCase(text, "answer"))
    return "<redacted, " + std::to_string(text.size()) + " bytes>";
  std::size_t end = std::min(text.size(), kLoggedTextLimit);
  // Never cut inside a UTF-8 sequence.
  if (end < text.size()) {
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  std::string out = text.substr(0, end);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\r' && c != '\n' && c != '\t') || u == 0x7F) c = '.';
  }
  return out;
}

long long millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string localTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The declaration and a `config` root, the cursor on the root.
CMarkupSTL requestRoot(bool versioned) {
  CMarkupSTL doc(DeviceApi::xmlHeader);
  doc.AddElem("config");
  if (versioned) {
    doc.SetAttrib("version", "1.0");
    doc.SetAttrib("xmlns", DeviceApi::xmlNamespace());
  }
  return doc;
}

}  // namespace

std::shared_ptr<DeviceApi> DeviceApi::create(const std::string& mac, const std::string& address, std::uint16_t port) {
  return std::make_shared<DeviceApi>(mac, address, std::string(), port);
}

DeviceApi::DeviceApi(const std::string& mac, const std::string& ip, const std::string& ip2, std::uint16_t port)
    : mac_(mac) {
  setIps(ip, ip2);
  request_.setPort(port);
}

std::string DeviceApi::xmlNamespace() { return "http://" + apiSettings().namespaceHost + "/ver10"; }

std::string DeviceApi::ntpServer() { return apiSettings().ntpServer; }

void DeviceApi::setIps(const std::string& ip, const std::string& ip2) {
  addresses_.clear();
  if (!ip.empty()) addresses_.push_back(ip);
  if (!ip2.empty()) addresses_.push_back(ip2);
}

DeviceApi& DeviceApi::setUser(const std::string& user) {
  request_.setUser(user);
  return *this;
}

DeviceApi& DeviceApi::setPassword(const std::string& password) {
  request_.setPassword(password);
  return *this;
}

DeviceApi& DeviceApi::setLog(bool log) {
  log_ = log;
  return *this;
}

DeviceApi& DeviceApi::setHttpOptions(const HttpOptions& options) {
  request_.setOptions(options);
  return *this;
}

int DeviceApi::exchange(const std::string& api, const std::string* body, std::string& reply) {
  if (api.empty()) {
    if (log_) ZYR_LOG(2, "invalid api");
    return -1;
  }
  HttpRequest& request = request_;
  const Secrecy secrecy = secrecyOf(api);
  int status = -1;
  for (const std::string& address : addresses_) {
    if (address.empty()) {
      ZYR_LOG(2, "invlaid ip, mac: %s", mac_.c_str());
      continue;
    }
    request.setHost(address);
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    const int result = body ? request.post(api, *body, &text, &status) : request.get(api, &text, &status);
    const long long elapsed = millisecondsSince(start);
    if (result == 0) {
      if (log_) {
        if (body)
          ZYR_LOG(1,
                  "post succeed, api: %s, httpStatus: %d, ip: %s:%d, mac: %s, time: %lld, data:\n%s\nresponseData:\n%s",
                  api.c_str(), status, address.c_str(), request.port(), mac_.c_str(), elapsed,
                  loggable(*body, secrecy.body).c_str(), loggable(text, secrecy.reply).c_str());
        else
          ZYR_LOG(1, "get succeed, api: %s, httpStatus: %d, ip: %s:%d, mac: %s, time: %lld, responseData:\n%s",
                  api.c_str(), status, address.c_str(), request.port(), mac_.c_str(), elapsed,
                  loggable(text, secrecy.reply).c_str());
      }
      reply = std::move(text);
      return status;
    }
    if (log_) {
      if (body)
        ZYR_LOG(2, "post failed %d, api: %s, httpStatus: %d, ip: %s:%d, mac: %s, time: %lld, error: %s, data:\n%s",
                result, api.c_str(), status, address.c_str(), request.port(), mac_.c_str(), elapsed,
                request.lastError().c_str(), loggable(*body, secrecy.body).c_str());
      else
        ZYR_LOG(2, "get failed %d, api: %s, httpStatus: %d, ip: %s:%d, mac: %s, time: %lld, error: %s", result,
                api.c_str(), status, address.c_str(), request.port(), mac_.c_str(), elapsed,
                request.lastError().c_str());
    }
  }
  return status;
}

int DeviceApi::loadReply(const std::string& api, int status, const std::string& text, CMarkupSTL& reply) const {
  if (status <= 0) return status;
  if (!reply.SetDoc(text) && log_ && status == 200)
    ZYR_LOG(2, "reply is not XML, api: %s, mac: %s, error: %s", api.c_str(), mac_.c_str(), reply.error().c_str());
  return status;
}

int DeviceApi::get(const std::string& api, std::string& reply) { return exchange(api, nullptr, reply); }

int DeviceApi::post(const std::string& api, const std::string& body, std::string& reply) {
  return exchange(api, &body, reply);
}

int DeviceApi::getXml(const std::string& api, CMarkupSTL& reply) {
  std::string text;
  const int status = get(api, text);
  return loadReply(api, status, text, reply);
}

int DeviceApi::postXml(const std::string& api, const std::string& body, CMarkupSTL& reply) {
  std::string text;
  const int status = post(api, body, text);
  return loadReply(api, status, text, reply);
}

int DeviceApi::getLoadInfo(CMarkupSTL& reply) { return getXml("GetLoadInfo", reply); }
int DeviceApi::getStreamCaps(CMarkupSTL& reply) { return getXml("GetStreamCaps", reply); }
int DeviceApi::getVideoStreamConfig(CMarkupSTL& reply) { return getXml("GetVideoStreamConfig", reply); }

int DeviceApi::setVideoStreamConfig(const std::string& body, CMarkupSTL& reply) {
  return postXml("SetVideoStreamConfig", body, reply);
}

int DeviceApi::getSpecialProtocolProduct(CMarkupSTL& reply) { return getXml("GetSpecialProtocolProduct", reply); }
int DeviceApi::getImageConfig(CMarkupSTL& reply) { return getXml("GetImageConfig", reply); }

int DeviceApi::getImageConfigEx(int channel, CMarkupSTL& reply) {
  return getXml("GetImageConfigEx/" + std::to_string(channel), reply);
}

int DeviceApi::setImageConfig(const std::string& body, CMarkupSTL& reply) {
  return postXml("SetImageConfig", body, reply);
}

int DeviceApi::setImageConfig(const CMarkupSTL& request, CMarkupSTL& reply) {
  return setImageConfig(request.GetDoc(), reply);
}

int DeviceApi::setChannelImageConfig(int channel, const std::string& body, CMarkupSTL& reply) {
  return postXml("SetImageConfig/" + std::to_string(channel), body, reply);
}

int DeviceApi::getImageOsdConfig(CMarkupSTL& reply) { return getXml("GetImageOsdConfig", reply); }
int DeviceApi::getDateAndTime(CMarkupSTL& reply) { return getXml("GetDateAndTime", reply); }

int DeviceApi::setDateAndTime(CMarkupSTL& reply) {
  return postXml("SetDateAndTime", dateAndTimeRequest(localTimeText()), reply);
}

int DeviceApi::getUsers(CMarkupSTL& reply) { return getXml("GetUsers", reply); }

int DeviceApi::modifyPassword(const std::string& body, CMarkupSTL& reply) {
  return postXml("ModifyPassword", body, reply);
}

int DeviceApi::modifyPassword(const CMarkupSTL& request, CMarkupSTL& reply) {
  return modifyPassword(request.GetDoc(), reply);
}

int DeviceApi::modifyIntegrateUser(const std::string& body, CMarkupSTL& reply) {
  return postXml("ModifyIntegrateUser", body, reply);
}

int DeviceApi::modifyIntegrateUser(const CMarkupSTL& request, CMarkupSTL& reply) {
  return modifyIntegrateUser(request.GetDoc(), reply);
}

int DeviceApi::getBitRateLists(int streamId, const std::string& resolution, const std::string& encodeType,
                               CMarkupSTL& reply) {
  return postXml("GetBitRateLists", bitRateListsForm(streamId, resolution, encodeType), reply);
}

std::string DeviceApi::percentEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string DeviceApi::bitRateListsForm(int streamId, const std::string& resolution, const std::string& encodeType) {
  return "streamId=" + std::to_string(streamId) + "&resolution=" + percentEncode(resolution) +
         "&encodeType=" + percentEncode(encodeType);
}

int DeviceApi::importSetting(const std::string& body, CMarkupSTL& reply) {
  return postXml("ImportSetting", body, reply);
}

int DeviceApi::exportSetting(std::string& body) { return get("ExportSetting", body); }

int DeviceApi::loadDefault(CMarkupSTL& reply) { return postXml("LoadDefault", loadDefaultRequest(), reply); }

int DeviceApi::getHardwareResetStatus(CMarkupSTL& reply) { return getXml("GetHardwareResetStatus", reply); }

int DeviceApi::getHardwareResetStatus(std::string& resetStatus) {
  CMarkupSTL reply;
  const int status = getHardwareResetStatus(reply);
  if (status == 200 && reply.FindElem("config") && reply.IntoElem() && reply.FindElem("HardwareReset") &&
      reply.IntoElem() && reply.FindElem("status"))
    resetStatus = reply.GetData();
  return status;
}

int DeviceApi::setIlluminationMode(const std::string& mode, CMarkupSTL& reply) {
  return postXml("SetImageConfig", imageModeRequest("illumination", mode), reply);
}

int DeviceApi::setIRCutMode(const std::string& mode, CMarkupSTL& reply) {
  return postXml("SetImageConfig", imageModeRequest("IRCutMode", mode), reply);
}

std::string DeviceApi::dateAndTimeRequest(const std::string& localTime) {
  CMarkupSTL doc = requestRoot(true);
  doc.IntoElem();
  doc.AddElem("types");
  doc.IntoElem();
  doc.AddElem("synchronizeType");
  doc.IntoElem();
  for (const char* value : {"manually", "NTP", "PC"}) doc.AddElem("enum", value);
  doc.OutOfElem();
  doc.OutOfElem();
  doc.AddElem("time");
  doc.IntoElem();
  doc.AddElem("synchronizeInfo");
  doc.IntoElem();
  doc.AddElem("type", "PC");
  doc.SetAttrib("type", "synchronizeType");
  doc.AddElem("ntpServer", ntpServer());
  doc.SetAttrib("type", "string");
  doc.SetAttrib("maxLen", "127");
  doc.AddElem("ntpSyncInterval", "1440");
  doc.SetAttrib("type", "uint32");
  doc.SetAttrib("max", "10080");
  doc.SetAttrib("min", "30");
  doc.AddElem("currentTime", localTime);
  doc.SetAttrib("type", "string");
  return doc.GetDoc();
}

std::string DeviceApi::imageModeRequest(const char* element, const std::string& mode) {
  CMarkupSTL doc = requestRoot(false);
  doc.IntoElem();
  doc.AddElem("image");
  doc.IntoElem();
  if (std::strcmp(element, "illumination") == 0) {
    doc.AddElem("illumination");
    doc.IntoElem();
    doc.AddElem("illuminationMode", mode);
    doc.OutOfElem();
  } else {
    doc.AddElem(element, mode);
  }
  doc.OutOfElem();
  doc.AddElem("cfgFile", "normal");
  return doc.GetDoc();
}

std::string DeviceApi::loadDefaultRequest() {
  CMarkupSTL doc = requestRoot(false);
  doc.IntoElem();
  doc.AddElem("LoadDefKeepItem");
  return doc.GetDoc();
}
