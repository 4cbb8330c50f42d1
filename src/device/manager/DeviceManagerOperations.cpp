// The device operations of zyr::DeviceManager: the HTTP XML commands by MAC and their
// asynchronous twins on the worker, the framed-protocol login and QR import, and the manager's
// start and stop.
#include <algorithm>
#include <utility>

#include "core/system/MacAddress.h"
#include "core/system/NetworkAdapter.h"
#include "core/text/CBase64Codec.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/link/SWL_Public.h"
#include "device/manager/DeviceAddress.h"
#include "device/manager/DeviceManager.h"
#include "device/manager/PasswordCipher.h"
#include "log/LogObject.h"
#include "platform/search/DrelixSearch.h"

namespace zyr {

namespace {

constexpr std::uint16_t kDefaultHttpPort = 80;

// The QR text is the brand word and the model's code.
constexpr const char* kQrBrandWord = "ZYR";
struct QrModel {
  const char* model;
  const char* code;
};
constexpr QrModel kQrModels[] = {
    {"IPC-3210", "012"}, {"IPC-3220", "013"}, {"IPC-3230", "014"}, {"IPC-3240", "015"}, {"IPC-3250", "016"},
    {"IPC-3260", "017"}, {"IPC-3270", "018"}, {"IPC-5210", "019"}, {"IPC-5220", "020"}, {"IPC-5230", "021"},
    {"IPC-5240", "022"}, {"IPC-5250", "023"}, {"IPC-5260", "024"}, {"IPC-5270", "025"}, {"IPC-7210", "026"},
    {"IPC-7220", "027"}, {"IPC-7230", "028"}, {"IPC-7240", "029"}, {"IPC-7250", "030"}, {"IPC-7260", "031"},
    {"IPC-7270", "032"},
};

// The login check only needs the link: its events go nowhere.
int ignoreLinkEvents(void*, CNetDevice*, int, int, const void*) { return 0; }

// MACs compared as the search writes them: case and separators ignored.
bool sameDevice(const std::string& listed, const std::string& wanted) { return macKey(listed) == macKey(wanted); }

// The declaration and a versioned `config` root; the cursor inside the root.
CMarkupSTL configRequest() {
  CMarkupSTL doc(DeviceApi::xmlHeader);
  doc.AddElem("config");
  doc.SetAttrib("version", "1.0");
  doc.SetAttrib("xmlns", DeviceApi::xmlNamespace());
  doc.IntoElem();
  return doc;
}

std::string passwordRequest(const std::string& oldPassword, const std::string& newPassword) {
  const CBase64Codec codec;
  CMarkupSTL doc = configRequest();
  doc.AddElem("userPassword");
  doc.IntoElem();
  doc.AddElem("oldPassword", codec.encode(oldPassword), CMarkupSTL::MNF_WITHCDATA);
  doc.AddElem("password", codec.encode(newPassword), CMarkupSTL::MNF_WITHCDATA);
  return doc.GetDoc();
}

void addTyped(CMarkupSTL& doc, const char* name, const std::string& value, const char* type, const char* maxLen) {
  doc.AddElem(name, value);
  doc.SetAttrib("type", type);
  if (maxLen) doc.SetAttrib("maxLen", maxLen);
}

std::string integrateUserRequest(const std::string& userName, const std::string& encryptedPassword) {
  CMarkupSTL doc = configRequest();
  doc.AddElem("types");
  doc.IntoElem();
  doc.AddElem("userType");
  doc.IntoElem();
  for (const char* value : {"administrator", "advance", "normal"}) doc.AddElem("enum", value);
  doc.OutOfElem();
  doc.OutOfElem();
  doc.AddElem("user");
  doc.SetAttrib("type", "list");
  doc.SetAttrib("maxCount", "16");
  doc.IntoElem();
  doc.AddElem("itemType");
  doc.IntoElem();
  addTyped(doc, "userType", std::string(), "userType", nullptr);
  addTyped(doc, "userName", std::string(), "string", "15");
  addTyped(doc, "password", std::string(), "string", "127");
  doc.OutOfElem();
  doc.AddElem("item");
  doc.IntoElem();
  addTyped(doc, "userName", userName, "string", "15");
  addTyped(doc, "password", encryptedPassword, "string", "63");
  doc.SetAttrib("encryptType", "aes");
  return doc.GetDoc();
}

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// ---- settings ----

DeviceManager::Settings DeviceManager::settings() const {
  std::lock_guard guard(settingsMutex_);
  return settings_;
}

void DeviceManager::setHttpOptions(const HttpOptions& options) {
  std::lock_guard guard(settingsMutex_);
  settings_.http = options;
}

void DeviceManager::setLoginTimeoutMs(int ms) {
  std::lock_guard guard(settingsMutex_);
  settings_.loginTimeoutMs = ms;
}

void DeviceManager::setRequestWorkers(unsigned count) {
  std::lock_guard guard(settingsMutex_);
  settings_.requestWorkers = std::max(count, 1u);
}

void DeviceManager::setCommandRunner(CommandRunner runner) {
  std::lock_guard guard(settingsMutex_);
  settings_.runner = std::move(runner);
}

// ---- addresses and API objects ----

std::string DeviceManager::getDeviceUrl(const std::string& mac) const {
  const DeviceInfoPtr device = findDevice(mac);
  if (!device) return std::string();
  std::string url = "http://" + selectDeviceIp(device, device->httpPort);
  if (device->httpPort != kDefaultHttpPort) url += ":" + std::to_string(device->httpPort);
  return url + "/";
}

std::shared_ptr<DeviceApi> DeviceManager::createDeviceApi(const DeviceInfoPtr& device, const std::string& user,
                                                          const std::string& password) const {
  if (!device) return nullptr;
  auto api = DeviceApi::create(device->mac, selectDeviceIp(device, device->httpPort), device->httpPort);
  api->setUser(user).setPassword(password).setHttpOptions(settings().http);
  return api;
}

std::shared_ptr<DeviceApi> DeviceManager::getDeviceApi(const std::string& mac, const std::string& user,
                                                       const std::string& password) const {
  return createDeviceApi(findDevice(mac), user, password);
}

// ---- synchronous operations ----

int DeviceManager::getLoadInfo(const std::string& mac, const std::string& user, const std::string& password,
                               CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->getLoadInfo(reply) : kUnknownDevice;
}

int DeviceManager::getStreamCaps(const std::string& mac, const std::string& user, const std::string& password,
                                 CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->getStreamCaps(reply) : kUnknownDevice;
}

int DeviceManager::getVideoStreamConfig(const std::string& mac, const std::string& user, const std::string& password,
                                        CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->getVideoStreamConfig(reply) : kUnknownDevice;
}

int DeviceManager::setVideoStreamConfig(const std::string& mac, const std::string& user, const std::string& password,
                                        const std::string& body, CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->setVideoStreamConfig(body, reply) : kUnknownDevice;
}

int DeviceManager::getSpecialProtocolProduct(const std::string& mac, const std::string& user,
                                             const std::string& password, CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->getSpecialProtocolProduct(reply) : kUnknownDevice;
}

int DeviceManager::getBitRateLists(const std::string& mac, const std::string& user, const std::string& password,
                                   int streamId, const std::string& resolution, const std::string& encodeType,
                                   CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->getBitRateLists(streamId, resolution, encodeType, reply) : kUnknownDevice;
}

int DeviceManager::getImageConfig(const std::string& mac, const std::string& user, const std::string& password,
                                  int channel, CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  if (!api) return kUnknownDevice;
  const int status = api->getImageConfigEx(channel, reply);
  if (status == -1 || status == 401 || status == 200) return status;
  reply = CMarkupSTL();
  return api->getImageConfig(reply);
}

int DeviceManager::setImageConfig(const std::string& mac, const std::string& user, const std::string& password,
                                  int channel, const std::string& body, CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  if (!api) return kUnknownDevice;
  const int status = api->setChannelImageConfig(channel, body, reply);
  if (status == -1 || status == 401 || status == 200) return status;
  reply = CMarkupSTL();
  return api->setImageConfig(body, reply);
}

int DeviceManager::getImageOsdConfig(const std::string& mac, const std::string& user, const std::string& password,
                                     CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->getImageOsdConfig(reply) : kUnknownDevice;
}

int DeviceManager::getDateAndTime(const std::string& mac, const std::string& user, const std::string& password,
                                  CMarkupSTL& reply) {
  const auto api = getDeviceApi(mac, user, password);
  return api ? api->getDateAndTime(reply) : kUnknownDevice;
}

int DeviceManager::modifyPassword(const std::string& mac, const std::string& user, const std::string& password,
                                  const std::string& oldPassword, const std::string& newPassword, CMarkupSTL& reply) {
  const DeviceInfoPtr device = findDevice(mac);
  if (!device) return kUnknownDevice;
  // A cut password would become the device's new password without the user knowing it.
  if (oldPassword.size() > kMaxEncodedPassword || newPassword.size() > kMaxEncodedPassword) {
    ZYR_LOG(2, "password refused: longer than %zu bytes, the device's field cannot hold it; nothing sent, mac: %s",
            kMaxEncodedPassword, mac.c_str());
    return kPasswordTooLong;
  }
  const auto api = createDeviceApi(device, user, password);
  CMarkupSTL users;
  const int status = api->getUsers(users);
  if (status != 200) return status;
  users.ResetPos();
  if (!users.FindElem("config")) {
    ZYR_LOG(2, "GetUsers reply is no config document, mac: %s", mac.c_str());
    return kUnknownDevice;
  }
  return api->modifyPassword(passwordRequest(oldPassword, newPassword), reply);
}

int DeviceManager::modifyIntegrateUser(const std::string& mac, const std::string& user, const std::string& password,
                                       const std::string& userName, const std::string& newPassword, CMarkupSTL& reply) {
  const DeviceInfoPtr device = findDevice(mac);
  if (!device) return kUnknownDevice;
  if (newPassword.size() > kMaxIntegrateUserPassword) {
    ZYR_LOG(2, "password refused: longer than %zu bytes, the device's field cannot hold it; nothing sent, mac: %s",
            kMaxIntegrateUserPassword, mac.c_str());
    return kPasswordTooLong;
  }
  std::string encrypted;
  if (!encryptPassword(userName, newPassword, encrypted)) {
    ZYR_LOG(3, "password encryption failed, mac: %s", mac.c_str());
    return kUnknownDevice;
  }
  return createDeviceApi(device, user, password)->modifyIntegrateUser(integrateUserRequest(userName, encrypted), reply);
}

bool DeviceManager::checkDevice(const std::string&, const std::string&, const std::string&) { return true; }

// ---- asynchronous twins ----

bool DeviceManager::postTask(const std::string& mac, DeviceRequestPool::Work work, std::function<void()> cancelled) {
  std::lock_guard guard(lifecycleMutex_);
  if (closed_) {
    ZYR_LOG(2, "device manager stopped: request not queued");
    return false;
  }
  pool_.setMaxWorkers(settings().requestWorkers);
  // One queue per device whatever way its MAC was written.
  return pool_.post(macKey(mac), std::move(work), std::move(cancelled));
}

int DeviceManager::postRequest(const std::string& mac, DeviceApiCallback callback,
                               std::function<int(CMarkupSTL&)> operation) {
  if (!callback) return kNotQueued;
  auto work = [mac, callback, operation = std::move(operation)](const std::atomic<bool>&) {
    auto reply = std::make_shared<CMarkupSTL>();
    const int status = operation(*reply);
    callback(mac, status, reply);
  };
  auto cancelled = [mac, callback] { callback(mac, kCancelled, std::make_shared<CMarkupSTL>()); };
  return postTask(mac, std::move(work), std::move(cancelled)) ? 0 : kNotQueued;
}

int DeviceManager::getStreamCapsAsync(const std::string& mac, const std::string& user, const std::string& password,
                                      DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback),
                     [=, this](CMarkupSTL& reply) { return getStreamCaps(mac, user, password, reply); });
}

int DeviceManager::getVideoStreamConfigAsync(const std::string& mac, const std::string& user,
                                             const std::string& password, DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback),
                     [=, this](CMarkupSTL& reply) { return getVideoStreamConfig(mac, user, password, reply); });
}

int DeviceManager::setVideoStreamConfigAsync(const std::string& mac, const std::string& user,
                                             const std::string& password, const std::string& body,
                                             DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback),
                     [=, this](CMarkupSTL& reply) { return setVideoStreamConfig(mac, user, password, body, reply); });
}

int DeviceManager::getBitRateListsAsync(const std::string& mac, const std::string& user, const std::string& password,
                                        int streamId, const std::string& resolution, const std::string& encodeType,
                                        DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback), [=, this](CMarkupSTL& reply) {
    return getBitRateLists(mac, user, password, streamId, resolution, encodeType, reply);
  });
}

int DeviceManager::getImageConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                                       DeviceApiCallback callback, int channel) {
  return postRequest(mac, std::move(callback),
                     [=, this](CMarkupSTL& reply) { return getImageConfig(mac, user, password, channel, reply); });
}

int DeviceManager::setImageConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                                       const std::string& body, DeviceApiCallback callback, int channel) {
  return postRequest(mac, std::move(callback), [=, this](CMarkupSTL& reply) {
    return setImageConfig(mac, user, password, channel, body, reply);
  });
}

int DeviceManager::getImageOsdConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                                          DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback),
                     [=, this](CMarkupSTL& reply) { return getImageOsdConfig(mac, user, password, reply); });
}

int DeviceManager::getDateAndTimeAsync(const std::string& mac, const std::string& user, const std::string& password,
                                       DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback),
                     [=, this](CMarkupSTL& reply) { return getDateAndTime(mac, user, password, reply); });
}

int DeviceManager::modifyPasswordAsync(const std::string& mac, const std::string& user, const std::string& password,
                                       const std::string& newPassword, DeviceApiCallback callback) {
  return modifyPasswordAsync(mac, user, password, password, newPassword, std::move(callback));
}

int DeviceManager::modifyPasswordAsync(const std::string& mac, const std::string& user, const std::string& password,
                                       const std::string& oldPassword, const std::string& newPassword,
                                       DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback), [=, this](CMarkupSTL& reply) {
    return modifyPassword(mac, user, password, oldPassword, newPassword, reply);
  });
}

int DeviceManager::modifyIntegrateUserAsync(const std::string& mac, const std::string& user,
                                            const std::string& password, const std::string& userName,
                                            const std::string& newPassword, DeviceApiCallback callback) {
  return postRequest(mac, std::move(callback), [=, this](CMarkupSTL& reply) {
    return modifyIntegrateUser(mac, user, password, userName, newPassword, reply);
  });
}

int DeviceManager::checkDeviceAsync(const std::string& mac, const std::string& user, const std::string& password,
                                    CheckDeviceCallback callback) {
  if (!callback) return kNotQueued;
  return postTask(
             mac, [=, this](const std::atomic<bool>&) { callback(checkDevice(mac, user, password)); },
             [callback] { callback(false); })
             ? 0
             : kNotQueued;
}

int DeviceManager::loginAsync(const std::string& mac, const std::string& user, const std::string& password,
                              ResultCallback callback) {
  if (!callback) return kNotQueued;
  auto work = [=, this](const std::atomic<bool>& cancel) {
    const DeviceInfoPtr device = findDevice(mac);
    callback(mac, device ? withLogin(device, user, password, nullptr, &cancel) : kUnknownDevice);
  };
  return postTask(mac, std::move(work), [mac, callback] { callback(mac, kCancelled); }) ? 0 : kNotQueued;
}

std::size_t DeviceManager::cancelRequests() {
  const std::size_t count = pool_.cancelQueued();
  if (count > 0) ZYR_LOG(1, "%zu queued device requests cancelled", count);
  return count;
}

// ---- framed protocol ----

int DeviceManager::withLogin(const DeviceInfoPtr& device, const std::string& user, const std::string& password,
                             const std::function<int(CNetDVSDevice&)>& logged, const std::atomic<bool>* cancel) {
  const std::string address = selectDeviceIp(device, device->dataPort);
  int error = kNetOk;
  const auto net = CNetDVSDevice::CreateServerObject(device->mac, address, device->dataPort, &ignoreLinkEvents, nullptr,
                                                     &error, settings().loginTimeoutMs, cancel);
  if (!net) {
    ZYR_LOG(2, "connect failed %d, ip: %s:%d, mac: %s", error, address.c_str(), device->dataPort, device->mac.c_str());
    return error != kNetOk ? error : kNetFailed;
  }
  // The flag lives in the request's batch, which outlives this connection.
  net->SetCancelFlag(cancel);
  const int code = net->Login(user, password, nullptr, false);
  if (code != kNetOk) {
    ZYR_LOG(2, "login failed %d, ip: %s:%d, mac: %s", code, address.c_str(), device->dataPort, device->mac.c_str());
    return code;
  }
  return logged ? logged(*net) : kNetOk;
}

int DeviceManager::login(const std::string& mac, const std::string& user, const std::string& password) {
  const DeviceInfoPtr device = findDevice(mac);
  if (!device) return kUnknownDevice;
  return withLogin(device, user, password, nullptr);
}

std::string DeviceManager::qrCodeText(const std::string& productModel) {
  for (const QrModel& row : kQrModels) {
    if (productModel == row.model) return std::string(kQrBrandWord) + row.code;
  }
  return std::string();
}

int DeviceManager::_importQrCode(const std::string& mac, const std::string& user, const std::string& password,
                                 const QrCodeCallback& callback) {
  const auto report = [&](int result) {
    if (callback) callback(mac, result);
    return result;
  };
  const DeviceInfoPtr device = findDevice(mac);
  if (!device) return report(kUnknownDevice);
  const std::string text = qrCodeText(device->productModel);
  if (text.empty()) {
    ZYR_LOG(2, "no QR code for model %s, mac: %s", device->productModel.c_str(), mac.c_str());
    return report(kQrCodeUnknownModel);
  }
  const int result = withLogin(device, user, password, [&](CNetDVSDevice& net) {
    std::uint32_t word = 0;
    return net.SetQrCode(text.c_str(), static_cast<int>(text.size()), &word);
  });
  ZYR_LOG(result == kNetOk ? 1 : 2, "import QR code %s, result: %d, mac: %s", text.c_str(), result, mac.c_str());
  return report(result);
}

int DeviceManager::importQrCode(const std::string& mac, const std::string& user, const std::string& password,
                                QrCodeCallback callback) {
  if (!callback) return kNotQueued;
  std::vector<std::string> macs;
  devices_.forEachWhile([&](const DeviceInfoPtr& device) {
    if (sameDevice(device->mac, mac)) macs.push_back(device->mac);
    return true;
  });
  int queued = 0;
  for (const std::string& listed : macs) {
    if (postTask(
            listed, [=, this](const std::atomic<bool>&) { _importQrCode(listed, user, password, callback); },
            [listed, callback] { callback(listed, kCancelled); }))
      ++queued;
  }
  return queued > 0 ? queued : kNotQueued;
}

// ---- lifecycle ----

bool DeviceManager::isRunning() const {
  std::lock_guard guard(lifecycleMutex_);
  return running_;
}

void DeviceManager::start() {
  {
    std::lock_guard guard(lifecycleMutex_);
    if (running_) return;
    running_ = true;
    closed_ = false;
    if (!socketLayerTaken_) {
      SWL_Init();
      socketLayerTaken_ = true;
    }
    pool_.setMaxWorkers(settings_.requestWorkers);
    pool_.open();
  }
  startSearch();
}

void DeviceManager::stop() {
  stopSearch();
  bool releaseSocketLayer = false;
  {
    std::lock_guard guard(lifecycleMutex_);
    closed_ = true;
    running_ = false;
    releaseSocketLayer = socketLayerTaken_;
    socketLayerTaken_ = false;
  }
  // The requests under way end within their own deadlines; the queued ones are answered with
  // kCancelled. On a worker this only asks the others to end.
  pool_.close();
  if (releaseSocketLayer) SWL_Quit();
}

void DeviceManager::startSearch() {
  addLinkLocalRoute();
  const int result = DRELIX_SEARCH_Initial(&DeviceManager::onSearchResult, this, kSearchFlags);
  if (result != kDrelixOk) {
    // Another owner (the search wrapper) may run the library: it is not ours to stop then.
    ZYR_LOG(2, "search library not started by the device manager: %d", result);
    return;
  }
  {
    std::lock_guard guard(lifecycleMutex_);
    searchStarted_ = true;
  }
  const int interval = searchInterval_;
  if (interval > 0) DRELIX_SEARCH_StartAuto(interval);
}

void DeviceManager::stopSearch() {
  {
    std::lock_guard guard(lifecycleMutex_);
    if (!searchStarted_) return;
    searchStarted_ = false;
  }
  DRELIX_SEARCH_StopAuto();
  DRELIX_SEARCH_Quit();
}

bool DeviceManager::addLinkLocalRoute() {
  std::vector<AdapterInfo> adapters;
  // The list may change between sizing and reading it: one more try.
  if (!listAdapters(adapters) && !listAdapters(adapters)) {
    ZYR_LOG(2, "route for %s not added: the adapters cannot be listed", kLinkLocalNetwork);
    return false;
  }
  const auto adapter = std::find_if(adapters.begin(), adapters.end(),
                                    [](const AdapterInfo& a) { return !a.ipv4.empty() && !a.ipv4[0].address.empty(); });
  if (adapter == adapters.end()) {
    ZYR_LOG(2, "route for %s not added: no adapter has an IPv4 address", kLinkLocalNetwork);
    return false;
  }
  const std::string& address = adapter->ipv4[0].address;
  const std::vector<std::string> argv = linkLocalRouteCommand(adapter->name, address);
  if (argv.empty()) {
    ZYR_LOG(2, "route for %s not added: no ip tool, or adapter %s / address %s not valid", kLinkLocalNetwork,
            adapter->name.c_str(), address.c_str());
    return false;
  }
  CommandRunner runner = settings().runner;
  const CommandResult result = runner ? runner(argv) : runCommand(argv, kRouteCommandTimeoutMs);
  const std::string output = oneLine(result.output);
  if (result.exitCode == 0) {
    ZYR_LOG(1, "route for %s added on %s, source %s", kLinkLocalNetwork, adapter->name.c_str(), address.c_str());
    return true;
  }
  if (output.find("File exists") != std::string::npos) {
    ZYR_LOG(1, "route for %s on %s is already there", kLinkLocalNetwork, adapter->name.c_str());
    return true;
  }
  if (output.find("Operation not permitted") != std::string::npos) {
    ZYR_LOG(2, "route for %s not added on %s: no right to change routes; going on without it", kLinkLocalNetwork,
            adapter->name.c_str());
    return false;
  }
  ZYR_LOG(2, "route for %s not added on %s (exit %d): %s; going on without it", kLinkLocalNetwork,
          adapter->name.c_str(), result.exitCode, output.c_str());
  return false;
}

}  // namespace zyr
