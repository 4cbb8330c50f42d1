// The session manager's requests over plain HTTP: the firmware upload form, the image edit and
// single requests by path. All go through the project's HTTP client, which answers the device's
// own challenge, so a password never travels as Basic credentials to a device that offers Digest.
#include <string>

#include "core/text/CMarkupSTL.h"
#include "device/http/DeviceApi.h"
#include "device/http/HttpRequest.h"
#include "log/LogObject.h"
#include "preview/session/CDeviceManager.h"

namespace {

constexpr int kHttpOk = 200;
constexpr int kStatusSettingDone = 4;
constexpr int kStatusSettingFailed = 13;
constexpr int kStatusUpgraded = 2;
constexpr int kStatusTransferFailed = 11;

constexpr const char* kUserAgent = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)";
constexpr const char* kFormBoundary = "-----------------------------67491722032265";
// A firmware upload takes the device a while to check before it answers, and it says nothing
// meanwhile: the usual silence limit would give up on an upload that is going well.
constexpr int kUploadDeadlineMs = 10 * 60 * 1000;
constexpr int kUploadSilenceMs = 3 * 60 * 1000;

// A device path as the client takes it: a leading slash, no scheme, host or query. Two slashes
// would begin a host of their own ("//host/path"), one the credentials must never reach.
bool isPlainPath(const std::string& path) {
  if (path.empty() || path.front() != '/' || path.size() > 256 || path.find("//") != std::string::npos) return false;
  for (const char c : path) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                         c == '_' || c == '-' || c == '.';
    if (!allowed) return false;
  }
  return path.find("..") == std::string::npos;
}

// A file name that cannot break out of its quoted form field.
std::string formFileName(const std::string& name) {
  std::string out;
  for (const char c : name)
    if (c != '"' && c != '\r' && c != '\n' && c != '\\' && c != '/') out += c;
  return out.empty() ? std::string("firmware.bin") : out;
}

HttpRequest requestFor(const MOVANTA::DEVICE_LOGIN_INFO& info, const std::string& address) {
  HttpRequest request("http", address, static_cast<std::uint16_t>(info.httpPort & 0xFFFF));
  request.setCredentials(info.user, info.password.get());
  request.setHeader("User-Agent", kUserAgent);
  return request;
}

}  // namespace

int CDeviceManager::HttpRequestByPath(const MOVANTA::DEVICE_LOGIN_INFO& info, bool post, const std::string& path,
                                      const std::string& body, std::string& reply) {
  reply.clear();
  if (!isPlainPath(path)) {
    ZYR_LOG(2, "refused request path, mac: %s", info.mac.c_str());
    return -1;
  }
  HttpRequest request = requestFor(info, httpAddress(info));
  int status = -1;
  // Without its leading slash the client sets the path as it stands, never resolving it as a URL.
  const std::string relative = path.substr(1);
  const int result = post ? request.post(relative, body, &reply, &status) : request.get(relative, &reply, &status);
  return result == 0 ? status : -1;
}

void CDeviceManager::EditImageConfig(MOVANTA::DEVICE_LOGIN_INFO info, CMarkupSTL& edits) {
  auto api = GetDeviceApi(info);
  CMarkupSTL config;
  int status = kStatusSettingFailed;
  if (api->getImageConfig(config) == kHttpOk) {
    // The caller's switch and value of each of the three settings replace the device's.
    for (const char* name : {"WDR", "sharpen", "denoise"}) {
      edits.ResetPos();
      if (!edits.FindElem("config") || !edits.IntoElem() || !edits.FindElem("image") || !edits.IntoElem() ||
          !edits.FindElem(name))
        continue;
      config.ResetPos();
      if (!config.FindElem("config") || !config.IntoElem() || !config.FindElem("image") || !config.IntoElem() ||
          !config.FindElem(name))
        continue;
      for (const char* part : {"switch", "value"}) {
        edits.ResetChildPos();
        config.ResetChildPos();
        if (edits.FindChildElem(part) && config.FindChildElem(part)) config.SetChildData(edits.GetChildData());
      }
    }
    CMarkupSTL reply;
    status = api->setImageConfig(config, reply) == kHttpOk ? kStatusSettingDone : kStatusSettingFailed;
  }
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

void CDeviceManager::UploadFirmware(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& fileName) {
  const std::string address = httpAddress(info);
  HttpRequest request = requestFor(info, address);
  HttpOptions options;
  options.requestDeadlineMs = kUploadDeadlineMs;
  options.receiveTimeoutMs = kUploadSilenceMs;
  request.setOptions(options);
  request.setHeader("Content-Type", std::string("multipart/form-data; boundary = ") + kFormBoundary);
  request.setHeader("Referer", "http://" + address + "/Pages/ConfigMgr/SysMaintenance/upgrade.htm");
  request.setHeader("Accept", "text/html, application/xhtml+xml, */*");
  request.setHeader("Accept-Language", "zh-CN");
  std::string form;
  form.reserve(info.body.size() + 512);
  form += std::string("--") + kFormBoundary + "\r\n";
  form += "Content-Disposition: form-data; name=\"fileUpgrade\"; filename=\"" + formFileName(fileName) + "\"\r\n";
  form += "Content-Type: application/x-gzip-compressed\r\n\r\n";
  form += info.body;
  form += std::string("\r\n--") + kFormBoundary + "--\r\n";
  info.body.clear();
  std::string reply;
  int status = -1;
  int result = kStatusTransferFailed;
  if (request.post("/UpdateFirmware", form, &reply, &status) == 0 && status == kHttpOk) {
    // The device answers with a page whose title carries the outcome.
    const std::size_t open = reply.find("<title>");
    const std::size_t close = reply.find("</title>", open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) {
      const std::string title = reply.substr(open + 7, close - open - 7);
      if (title.find("success") != std::string::npos) result = kStatusUpgraded;
    }
  }
  ZYR_LOG(result == kStatusUpgraded ? 1 : 2, "firmware upload %s, mac: %s, status: %d",
          result == kStatusUpgraded ? "succeed" : "failed", info.mac.c_str(), status);
  notify(MOVANTA::kCfgBatchStep, info.mac.c_str(), info.ip2.c_str(), true, result);
}
