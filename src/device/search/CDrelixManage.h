#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/sync/Observer.h"
#include "device/manager/DeviceRequestPool.h"
#include "device/search/DeviceInfo.h"
#include "device/search/SearchInfo.h"

// The one wrapper of the device search library: starts and stops automatic and manual search,
// turns every search callback into a record of the locked found-device list, feeds
// zyr::DeviceManager and tells its observers. Also sends network settings and factory-default
// requests, checks an address triple and opens a device's web page.
//
// MAC texts are taken in any case and with ':' or '-' and are normalised at once to
// "AA:BB:CC:DD:EE:FF"; the list is keyed by that form.
class CDrelixManage : public CObservable<SEARCH_INFO> {
 public:
  // Milliseconds of a clock that only moves forward; replaceable in tests.
  using Clock = std::function<std::int64_t()>;

  // Events are taken while automatic search is on, or this long after a manual search began.
  static constexpr std::int64_t kManualWindowMs = 5000;
  static constexpr int kDefaultAutoSearchSeconds = 5;
  static constexpr int kProbeTimeoutMs = 200;
  // Workers of the asynchronous twins; requests for one MAC still run one after the other.
  static constexpr unsigned kAsyncWorkers = 4;
  // What the callback of an asynchronous twin gets for a request that Shutdown dropped unrun.
  static constexpr int kRequestCancelled = -2;

  // The outcome of an asynchronous twin: the MAC it was made for and the synchronous form's result.
  using ResultCallback = std::function<void(const std::string& mac, int result)>;
  using OpenedCallback = std::function<void(bool opened)>;

  // Result codes of CheckNetParam (0 valid).
  enum NetParamCode {
    kNetParamOk = 0,
    kIpBroadcast = 1,       // IP OR mask is all ones (or the IP did not convert)
    kIpHostZero = 2,        // the host part of the IP is zero
    kLoopback = 3,          // the IP or the gateway is in 127/8
    kNotUnicast = 4,        // first octet 0 or above 223
    kBadMask = 5,           // mask 0.0.0.0 or its one bits not contiguous from the top
    kGatewayElsewhere = 6,  // the gateway is not in the IP's subnet
    kGatewayBroadcast = 7,  // gateway OR mask is all ones
    kGatewayHostZero = 8,   // the host part of the gateway is zero
  };

  CDrelixManage();
  ~CDrelixManage() override;

  static CDrelixManage& Instance();

  // Starts the library with this wrapper as its callback target; the library's result.
  int Initial();
  // Stops the library: no callback runs after it returns. Detach observers only after it.
  int Quit();
  // The shut-down: Quit (when this wrapper started the library), then the asynchronous twins'
  // queued requests are answered with kRequestCancelled and the workers end. After it no
  // observer is called and no twin reports, so observers may detach. Not from a twin's callback.
  int Shutdown();
  void StartAutoSearch(int periodSeconds);
  void SearchManual();
  void SetNetworkAdapter(const std::string& adapter);
  int GetAutoPeriod() const { return autoPeriod_; }
  bool IsAutoSearch() const { return autoSearch_; }

  DeviceSearchRecordPtr FindDevice(const std::string& mac) const;
  zyr::DeviceInfoPtr FindDeviceInfo(const std::string& mac) const;
  std::size_t DeviceCount() const;

  // -1 for an unknown MAC, 1 to 8 for a bad fixed-address triple (see CheckNetParam; not checked
  // when DHCP is asked for), otherwise the library's result (0 once the device took the settings).
  int SetDeviceConfig(const std::string& mac, const std::string& ip, const std::string& mask,
                      const std::string& gateway, const std::string& password, bool dhcp);
  // The library's result (0 success) or -1 for a MAC that is no MAC.
  int RestoreDefault(const std::string& mac);

  // Asynchronous twins for the GUI thread: the same work on the wrapper's workers (the library
  // waits up to 2 s for a device's answer, activation up to 5 s, the page probe
  // kProbeTimeoutMs), the synchronous form's result to the callback, called on a worker. False
  // (and no callback) without a callback or after Shutdown.
  bool SetDeviceConfigAsync(const std::string& mac, const std::string& ip, const std::string& mask,
                            const std::string& gateway, const std::string& password, bool dhcp,
                            ResultCallback callback);
  bool RestoreDefaultAsync(const std::string& mac, ResultCallback callback);
  // DRELIX_ActivateDevice for the listed device with that MAC (its address, HTTP port and
  // software version): kDrelixActivated on success, -1 for an unknown MAC.
  bool ActivateDeviceAsync(const std::string& mac, const std::string& password, bool onvif, ResultCallback callback);
  // OpenBrowserByIp and OpenDefultBrowser with their reachability probe on a worker; a request
  // dropped by Shutdown reports false.
  bool OpenBrowserByIpAsync(const std::string& ip, const std::string& ip2, int probePort, int webPort, int webType,
                            OpenedCallback callback);
  bool OpenDefultBrowserAsync(const std::string& mac, OpenedCallback callback);

  // Addresses in network byte order; code gets a NetParamCode.
  static bool CheckNetParam(std::uint32_t ip, std::uint32_t mask, std::uint32_t gateway, int& code);
  // Probes ip at probePort and opens the page of the address that answers (ip2 when ip does not
  // and ip2 is set); false when the address is no dotted IPv4, the port no port, or the page
  // could not be opened.
  bool OpenBrowserByIp(const std::string& ip, const std::string& ip2, int probePort, int webPort, int webType);
  bool OpenDefultBrowser(const std::string& mac);
  void GetLocalNetInfo(std::string& ip, std::string& mask, std::string& gateway, std::string& dns) const;
  // A non-blocking connect that counts only when the socket reports itself connected.
  static bool ProbeTcpPort(std::uint32_t ip, std::uint16_t port, int timeoutMs);
  static void GetDeviceTypeName(int type, std::string& name);

  // The library's callback (called on the search thread).
  static void OnSearchResult(const char* mac, int event, const char* xml, void* user);
  void HandleDataParse(const char* mac, int event, const char* xml);
  // Fills record from a "multicastSearchResult" document; elements that are absent leave their
  // fields. False for another root or a device of another maker.
  static bool ParseSearchResult(const std::string& xml, _device_s_info_& record);
  // The "searchSetIP" document.
  static std::string BuildSetIpDocument(const _device_s_info_& record, const std::string& mac, const std::string& ip,
                                        const std::string& mask, const std::string& gateway,
                                        const std::string& password, bool dhcp);

  void setClock(Clock clock) { clock_ = std::move(clock); }

 private:
  std::int64_t now() const;
  bool postWork(const std::string& key, std::function<void()> work, std::function<void()> cancelled);

  void clearDevices();

  // By normalised MAC: every search event looks its device up, and a flood of them must not
  // walk the whole list each time.
  mutable std::mutex devicesMutex_;
  std::unordered_map<std::string, DeviceSearchRecordPtr> devices_;
  std::atomic<bool> autoSearch_{true};
  std::atomic<int> autoPeriod_{kDefaultAutoSearchSeconds};
  std::atomic<std::int64_t> manualStamp_{0};
  std::atomic<bool> started_{
      false};  // this wrapper started the library  // ms of the clock when the last manual search began
  Clock clock_;
  zyr::DeviceRequestPool pool_{kAsyncWorkers};
};

void ConvertSearchInfoToDeviceInfo(const _device_s_info_& record, zyr::DeviceInfo& info);
