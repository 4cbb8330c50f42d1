#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/sync/LockedVector.h"
#include "core/text/CMarkupSTL.h"
#include "device/http/DeviceApi.h"
#include "device/http/HttpRequest.h"
#include "device/manager/DeviceRequestPool.h"
#include "device/manager/LinkLocalRoute.h"
#include "device/search/DeviceInfo.h"

class CNetDVSDevice;

// Result of an asynchronous device request: the MAC it was made for, the HTTP status (or a
// negative code of zyr::DeviceManager, kCancelled among them) and a fresh reply document.
// Called on one of the manager's worker threads.
using DeviceApiCallback = std::function<void(const std::string& mac, int status, const XmlDocPtr& reply)>;

namespace zyr {

// The process-wide device controller: the locked list of found devices that the search wrapper
// feeds, lookups by MAC (case ignored), and the device operations built on it. Every list
// operation holds the list's lock; records handed out stay valid after they leave the list.
//
// Operations by MAC come in a synchronous form, which blocks the calling thread for the
// exchange, and mostly an asynchronous twin, which queues the same work on the manager's pool of
// workers (at most requestWorkers at once, kDefaultRequestWorkers unless set) and reports
// through a callback on the worker. The requests for one MAC run one after the other in the
// order the calls were made; requests for different MACs run side by side, so a silent device
// holds up only its own. cancelRequests() and stop() (run by the destructor as well) answer
// every request still queued with kCancelled instead of running it; stop() waits until every
// callback has run, so none runs after it returns.
class DeviceManager {
 public:
  using Filter = std::function<bool(const DeviceInfoPtr&)>;  // true: drop the device
  using Added = std::function<void(const DeviceInfoPtr&)>;
  using Changed = std::function<void(const DeviceInfoPtr& before, const DeviceInfoPtr& after)>;
  using Removed = std::function<void(const DeviceInfoPtr&)>;
  using CheckDeviceCallback = std::function<void(bool)>;
  // The QR import's outcome for one device: kQrCodeOk, or see _importQrCode.
  using QrCodeCallback = std::function<void(const std::string& mac, int result)>;
  // The outcome of an asynchronous call that has a result code only (login: see login()).
  using ResultCallback = std::function<void(const std::string& mac, int result)>;
  // Every record, as the list held them at one moment; read-only.
  using Snapshot = std::vector<DeviceInfoConstPtr>;

  // Results besides the HTTP statuses and the framed protocol's codes.
  enum Result : int {
    kUnknownDevice = -1,    // no such MAC in the list, or nothing reached the device
    kPasswordTooLong = -2,  // a password does not fit its field on the device; nothing was sent
    kNotQueued = -1,        // an asynchronous call without callback, or after stop()
    kQrCodeOk = 0,
    kQrCodeUnknownModel = -3,  // no QR text for the device's model; nothing was sent
    kCancelled = -4,           // the request was cancelled before it ran (cancelRequests, stop)
  };

  // Passwords travel base64-encoded in 63-character fields (ModifyPassword), or AES-encrypted as
  // hexadecimal digits in a 63-character field (ModifyIntegrateUser): longer ones do not fit.
  static constexpr std::size_t kMaxEncodedPassword = 45;
  static constexpr std::size_t kMaxIntegrateUserPassword = 16;
  static constexpr int kDefaultLoginTimeoutMs = 5000;
  static constexpr unsigned kDefaultRequestWorkers = DeviceRequestPool::kDefaultWorkers;
  static constexpr unsigned kSearchFlags = 0x20;

  DeviceManager();
  ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  static DeviceManager& instance();

  // ---- device list ----
  // False for no record or an empty mac. A listed record with the same mac (case ignored) is
  // replaced when the two differ and kept when they do not; otherwise the record is appended.
  bool addOrUpdateDevice(const DeviceInfoPtr& device);
  void removeDevice(const std::string& mac);
  DeviceInfoPtr findDevice(const std::string& mac) const;
  DeviceInfoPtr getDevice(const char* mac) const;
  // The record, read-only; empty for an unknown MAC.
  DeviceInfoConstPtr findRecord(const std::string& mac) const;
  // Every listed record at one moment, in list order (for exports and filters).
  Snapshot snapshot() const;
  std::size_t deviceCount() const { return devices_.size(); }
  void clearDevices();

  // The manager's own search feed, when it runs the search library itself (called on the search
  // thread). The callables run on that thread after the list's lock is left.
  static void onSearchResult(const char* mac, int event, const char* xml, void* user);
  void handleSearchResult(const char* mac, int event, const char* xml);
  static DeviceInfoPtr parseSearchResult(const char* mac, const char* xml);

  void setFilter(Filter filter);
  void setAdded(Added added);
  void setChanged(Changed changed);
  void setRemoved(Removed removed);
  int searchInterval() const { return searchInterval_; }
  void setSearchInterval(int seconds) { searchInterval_ = seconds; }

  // ---- addresses and API objects ----
  // "http://" + the reachable address + (":" + httpPort unless 80) + "/"; empty for an unknown MAC.
  std::string getDeviceUrl(const std::string& mac) const;
  // A DeviceApi on the device's reachable address and HTTP port with the credentials; empty for
  // no device.
  std::shared_ptr<DeviceApi> createDeviceApi(const DeviceInfoPtr& device, const std::string& user,
                                             const std::string& password) const;
  std::shared_ptr<DeviceApi> getDeviceApi(const std::string& mac, const std::string& user,
                                          const std::string& password) const;

  // ---- synchronous operations: the HTTP status, or kUnknownDevice ----
  int getLoadInfo(const std::string& mac, const std::string& user, const std::string& password, CMarkupSTL& reply);
  int getStreamCaps(const std::string& mac, const std::string& user, const std::string& password, CMarkupSTL& reply);
  int getVideoStreamConfig(const std::string& mac, const std::string& user, const std::string& password,
                           CMarkupSTL& reply);
  int setVideoStreamConfig(const std::string& mac, const std::string& user, const std::string& password,
                           const std::string& body, CMarkupSTL& reply);
  int getSpecialProtocolProduct(const std::string& mac, const std::string& user, const std::string& password,
                                CMarkupSTL& reply);
  int getBitRateLists(const std::string& mac, const std::string& user, const std::string& password, int streamId,
                      const std::string& resolution, const std::string& encodeType, CMarkupSTL& reply);
  // The channel form first; older firmware that does not know it (any status but -1, 401 and
  // 200) gets the plain command.
  int getImageConfig(const std::string& mac, const std::string& user, const std::string& password, int channel,
                     CMarkupSTL& reply);
  int setImageConfig(const std::string& mac, const std::string& user, const std::string& password, int channel,
                     const std::string& body, CMarkupSTL& reply);
  int getImageOsdConfig(const std::string& mac, const std::string& user, const std::string& password,
                        CMarkupSTL& reply);
  int getDateAndTime(const std::string& mac, const std::string& user, const std::string& password, CMarkupSTL& reply);
  // GetUsers, then ModifyPassword with both passwords base64-encoded. kPasswordTooLong, before
  // anything is sent, when either is longer than kMaxEncodedPassword bytes.
  int modifyPassword(const std::string& mac, const std::string& user, const std::string& password,
                     const std::string& oldPassword, const std::string& newPassword, CMarkupSTL& reply);
  // ModifyIntegrateUser with the new password AES-encrypted under the user name.
  // kPasswordTooLong, before anything is sent, when it is longer than kMaxIntegrateUserPassword.
  int modifyIntegrateUser(const std::string& mac, const std::string& user, const std::string& password,
                          const std::string& userName, const std::string& newPassword, CMarkupSTL& reply);
  // Nothing to ask the device: always true.
  bool checkDevice(const std::string& mac, const std::string& user, const std::string& password);

  // ---- asynchronous twins: 0 when queued, kNotQueued otherwise ----
  int getStreamCapsAsync(const std::string& mac, const std::string& user, const std::string& password,
                         DeviceApiCallback callback);
  int getVideoStreamConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                                DeviceApiCallback callback);
  int setVideoStreamConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                                const std::string& body, DeviceApiCallback callback);
  int getBitRateListsAsync(const std::string& mac, const std::string& user, const std::string& password, int streamId,
                           const std::string& resolution, const std::string& encodeType, DeviceApiCallback callback);
  int getImageConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                          DeviceApiCallback callback, int channel);
  int setImageConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                          const std::string& body, DeviceApiCallback callback, int channel);
  int getImageOsdConfigAsync(const std::string& mac, const std::string& user, const std::string& password,
                             DeviceApiCallback callback);
  int getDateAndTimeAsync(const std::string& mac, const std::string& user, const std::string& password,
                          DeviceApiCallback callback);
  // The login password is the old one.
  int modifyPasswordAsync(const std::string& mac, const std::string& user, const std::string& password,
                          const std::string& newPassword, DeviceApiCallback callback);
  int modifyPasswordAsync(const std::string& mac, const std::string& user, const std::string& password,
                          const std::string& oldPassword, const std::string& newPassword, DeviceApiCallback callback);
  int modifyIntegrateUserAsync(const std::string& mac, const std::string& user, const std::string& password,
                               const std::string& userName, const std::string& newPassword, DeviceApiCallback callback);
  // A cancelled check reports false.
  int checkDeviceAsync(const std::string& mac, const std::string& user, const std::string& password,
                       CheckDeviceCallback callback);
  // login() on a worker; the result (or kCancelled) goes to the callback there. A batch cancel
  // also ends a login under way (its connection's code then).
  int loginAsync(const std::string& mac, const std::string& user, const std::string& password, ResultCallback callback);
  // Every request still queued gets its callback with kCancelled (on a worker) instead of
  // running, and framed logins under way give up; the number of requests cancelled. Later
  // calls queue as usual. Any thread.
  std::size_t cancelRequests();

  // ---- framed protocol ----
  // Logs in over the framed protocol on the reachable address and the data port, and lets go.
  // 0, the protocol's login error (1 wrong user or password, 6 refused ...), the connection's
  // error (15) when no link comes up, or kUnknownDevice.
  int login(const std::string& mac, const std::string& user, const std::string& password);
  // Writes the device's QR text (from its model) with the framed protocol's QR command; the result
  // goes to the callback (when set) and is returned: kQrCodeOk, kUnknownDevice,
  // kQrCodeUnknownModel, or the connection's, login's or request's code.
  int _importQrCode(const std::string& mac, const std::string& user, const std::string& password,
                    const QrCodeCallback& callback);
  // Queues _importQrCode for every listed device with that MAC (case and separators ignored).
  // The number of devices queued; kNotQueued without callback, without such a device or after
  // stop().
  int importQrCode(const std::string& mac, const std::string& user, const std::string& password,
                   QrCodeCallback callback);
  // The QR text of a model: a brand word and the model's three-digit code; empty for a model
  // that is not listed.
  static std::string qrCodeText(const std::string& productModel);

  // ---- lifecycle ----
  // Sets running, takes the socket layer, starts a worker and the search (startSearch).
  // Nothing for a manager that runs.
  void start();
  // Stops the search it started, answers the queued requests with kCancelled, waits for every
  // worker (the requests under way end within their deadlines) and gives the socket layer back.
  // Harmless without start() and when repeated. Asynchronous calls are refused until the next
  // start(). Called on a worker (from a callback) it only asks the workers to end; a later call
  // or the destructor waits for them.
  void stop();
  // The route for link-local devices, then the search library with the manager's own feed and,
  // when the interval is above 0, its automatic search.
  void startSearch();
  void stopSearch();
  // Adds the route for 169.254.0.0/16 on the first adapter with an IPv4 address. False when
  // there is none, or when the route could not be added (logged; the caller goes on).
  bool addLinkLocalRoute();

  bool isRunning() const;
  // The oldest worker's id while one runs; a default id otherwise.
  std::thread::id workerThreadId() const { return pool_.firstWorkerId(); }
  bool isWorkerThread() const { return pool_.isWorkerThread(); }
  std::size_t workerCount() const { return pool_.workerCount(); }

  // ---- settings that tests shorten or replace ----
  void setHttpOptions(const HttpOptions& options);
  void setLoginTimeoutMs(int ms);
  void setCommandRunner(CommandRunner runner);
  // The most asynchronous requests that run at once (at least 1); for the workers started from
  // now on.
  void setRequestWorkers(unsigned count);

 private:
  struct Settings {
    HttpOptions http;
    int loginTimeoutMs = kDefaultLoginTimeoutMs;
    CommandRunner runner;
    unsigned requestWorkers = kDefaultRequestWorkers;
  };
  Settings settings() const;
  // Runs the operation on a fresh document on a worker and hands both to the callback.
  int postRequest(const std::string& mac, DeviceApiCallback callback, std::function<int(CMarkupSTL&)> operation);
  // Queues work behind the requests for the same MAC; cancelled runs in its place when the
  // request is cancelled unrun.
  bool postTask(const std::string& mac, DeviceRequestPool::Work work, std::function<void()> cancelled);
  // Connects and logs in over the framed protocol, then runs logged (when set) on the connection:
  // the first failing code, or logged's result. Blocks for the connection's deadlines; a set
  // *cancel ends the connect, greeting and login early.
  int withLogin(const DeviceInfoPtr& device, const std::string& user, const std::string& password,
                const std::function<int(::CNetDVSDevice&)>& logged, const std::atomic<bool>* cancel = nullptr);

  std::mutex callablesMutex_;
  Filter filter_;
  Added added_;
  Changed changed_;
  Removed removed_;
  std::atomic<int> searchInterval_{5};
  LockedVector<DeviceInfoPtr> devices_{true};
  // Position in devices_ by MAC in upper case, under devices_'s lock: a search event looks its
  // device up without walking the list.
  std::unordered_map<std::string, std::size_t> positions_;
  static constexpr std::size_t kUnlisted = static_cast<std::size_t>(-1);
  std::size_t positionLocked(const std::string& mac) const;
  void appendLocked(const DeviceInfoPtr& device);
  void eraseLocked(std::size_t position);
  DeviceRequestPool pool_;

  // Lifecycle: guarded by lifecycleMutex_, which is never held while waiting for the worker.
  mutable std::mutex lifecycleMutex_;
  bool running_ = false;
  bool closed_ = false;            // stop() ran and no start() since: no more tasks
  bool socketLayerTaken_ = false;  // start() took the socket layer
  bool searchStarted_ = false;     // startSearch() started the search library

  mutable std::mutex settingsMutex_;
  Settings settings_;
};

}  // namespace zyr
