#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/sync/Observer.h"
#include "device/framed/CNetIPCDevice.h"
#include "device/link/SWL_TCPLink.h"
#include "preview/session/SessionOperations.h"
#include "preview/session/SessionRecords.h"

class AVPlayer;
class QPainter;
struct RECT;
class CRtspClient;
class PlayerFrameSink;
class DeviceApi;

// The session manager of the live preview: one per process. It tells its observers of preview
// and device operations on the thread that ran them, never on the GUI thread.
class CDeviceManager : public CSyncObservable<MOVANTA::CFG_BLOCK_DATA> {
 public:
  // Created on first use; callers keep the pointer and never delete it.
  static CDeviceManager* GetInstance();

  // Starts the live preview of info's device, over RTSP when rtsp is set, else over the framed
  // protocol; tells kind 6 when it starts and kind 0 with the result. Called on a worker thread;
  // blocks up to the connect and handshake time-outs.
  void StartPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, bool rtsp);
  // Stops a running preview and tells kind 1; harmless when none runs. Any thread: a start under
  // way is cancelled first, so the caller never waits for a connect or a reply.
  void StopPreview();
  // Stops the player and the stream client for good; once, at shut-down, after StopPreview.
  void ShutdownPreview();
  // The window the picture is drawn into and its size; called on every resize of the view.
  void SetPlayWindow(std::uintptr_t window, int left, int top, int width, int height);
  // The player's draw callback: the overlay text, white and bold, centred in rect. Nothing when
  // the text is empty. Called on the player's render thread.
  void DrawOverlayText(QPainter* painter, const RECT& rect);
  // The text drawn over the framed-protocol picture; empty: none. Any thread.
  void setOverlayText(const std::wstring& text);
  static constexpr int kOverlayFontPixels = 20;

  // ---- framed-protocol login ----
  struct LinkDeleter {
    void operator()(SWL_TCPLink* link) const { SWL_TCPLink::Destroy(link); }
  };
  using DeviceSlot = std::unique_ptr<CNetIPCDevice>;
  using LinkSlot = std::unique_ptr<SWL_TCPLink, LinkDeleter>;
  using Greeting = std::array<std::uint8_t, DEVICE_HELLO::kSize>;

  // Connects to info's second address, else its first, reads the greeting and logs in; true
  // when logged in, with the device in device (the link then belongs to it) and the greeting
  // copied out. The login goes only to the device of info's MAC: a connection greeting otherwise
  // than that device's verified login did is turned away unanswered, and a camera whose login
  // reply names another device is closed before anything is sent. The second address goes first
  // only once the device's greeting is known (a recorder's never is: its reply names no device).
  // On failure status is set (5 no link, 6 to 8 from the login) and both slots are empty. Any
  // thread; blocks for at most the connect and greeting deadlines per address and the login.
  bool CreateDevice(DeviceSlot& device, LinkSlot& link, MOVANTA::DEVICE_LOGIN_INFO info, int& status,
                    Greeting& greeting);
  // The same with the recorders' login.
  bool CreateDVRDevice(DeviceSlot& device, LinkSlot& link, MOVANTA::DEVICE_LOGIN_INFO info, int& status,
                       Greeting& greeting);
  // Releases the device and the link; both slots are empty afterwards.
  static void CloseDevice(DeviceSlot& device, LinkSlot& link);
  // The status a device login error is shown as.
  static int LoginErrorToStatus(int error);
  // Logs in on a connection of its own and sends the API api with info's body: 4 answered with
  // success, 13 not, or the login status. Any thread; blocks.
  int SendDeviceApi(MOVANTA::DEVICE_LOGIN_INFO info, std::string api);

  // ---- device operations; each runs on the calling thread and blocks until done ----
  // Sends "SetDateAndTime" with info's body over the framed protocol (once more after a failed
  // request), tells kind 3 with the status and returns it (4 set, 13 not, or the login status).
  int SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO info);
  // The same for "SetImageOsdConfig".
  int SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO info);
  // Activates the device with the new password; tells kind 5 and returns the result (4 success).
  int activateDevice(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& password, bool onvif);
  // The firmware type the package check expects: 0 software, 1 kernel.
  void setUpgradeType(int type);
  // An HTTP API object for info's device on its second address when that answers on the HTTP
  // port, else on its first, with info's credentials.
  std::shared_ptr<DeviceApi> GetDeviceApi(const MOVANTA::DEVICE_LOGIN_INFO& info);
  // "GetDeviceInfo" over HTTP; true on status 200.
  bool GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply);
  // config/deviceInfo/deviceName of a reply; empty when absent.
  static std::string ParseDeviceName(CMarkupSTL& reply);
  // "GetSpecialProtocolProduct" over HTTP; true on status 200.
  bool GetSpecialProtocolProduct(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply);
  // "GetDateAndTime" over HTTP, without log records: the device's current time text and true
  // when the reply holds one; time is left as it was otherwise.
  bool GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO& info, std::string& time);
  // The HTTP status of "GetSecurityQuestion" / "SetSecurityQuestion" (-1 when no address
  // answered), with the given credentials.
  int GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                          const std::string& password, CMarkupSTL& reply);
  int SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                          const std::string& password, const std::string& body, CMarkupSTL& reply);

  // ---- further operations ----
  // Reads "api" over the framed protocol, with body when non-empty: 3 and the reply text on
  // success, else 12 or the login status. Any thread; blocks.
  int GetHttpInfoEx(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& api, std::string& reply);
  // The three configuration reads, each tried twice; tells kind 4 (3 read, 12 failed) and
  // returns the replies in order (empty where a read failed).
  std::array<std::string, 3> ReadDeviceConfigs(MOVANTA::DEVICE_LOGIN_INFO info);
  // "SetVideoStreamConfig" with info's body, once more after a failed request; tells kind 3.
  void SetVideoStreamConfig(MOVANTA::DEVICE_LOGIN_INFO info);
  // Whether the device answers "GetSpecialProtocolProduct" over the framed protocol (twice tried).
  bool IsSpecialProtocolProduct(MOVANTA::DEVICE_LOGIN_INFO info);
  // Writes info's body as configuration items over the framed protocol and tells kind 3; items
  // of the stream kind restart a running framed preview so that it shows the new stream.
  static constexpr int kStreamItemKind = 5;
  void WriteConfig(MOVANTA::DEVICE_LOGIN_INFO info, int itemKind = 0);
  // WriteConfig after a check of each item against the device's own limits: an item above its
  // limit refuses the whole write with 14.
  void WriteLimitedConfig(MOVANTA::DEVICE_LOGIN_INFO info);
  // Replaces the password of the "admin" entry of the device's user table by newPassword;
  // tells kind 3.
  void WritePasswordItem(MOVANTA::DEVICE_LOGIN_INFO info, const zyr::SecretText& newPassword);
  // The image configuration over the framed API (twice tried), else as configuration items;
  // tells kind 4 and returns what was read.
  std::string ReadImageConfig(MOVANTA::DEVICE_LOGIN_INFO info);
  // Changes the administrator's password to newPassword over the framed protocol, for firmware
  // from "5.1" on (older firmware is refused with 13); info's password is the current one.
  // Tells kind 3.
  void ModifyPassword(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& softwareVersion,
                      const zyr::SecretText& newPassword);
  // Sends the integrated user list of the one administrator with info's password; tells kind 3.
  void ModifyIntegrateUser(MOVANTA::DEVICE_LOGIN_INFO info);
  // Upgrades a recorder with the package in info's body; tells kind 2 (2 success, 101 or 102
  // the recorder's refusals, 11 transfer failed, or the login status).
  void UpgradeRecorder(MOVANTA::DEVICE_LOGIN_INFO info);
  // Uploads the package in info's body through the device's web upgrade form; tells kind 2.
  void UploadFirmware(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& fileName);
  // Replaces the device's WDR, sharpen and denoise settings by those of edits (config/image,
  // each with its switch and value) over HTTP; tells kind 3.
  void EditImageConfig(MOVANTA::DEVICE_LOGIN_INFO info, CMarkupSTL& edits);
  // One GET or POST of a plain device path ("/GetUsers"); the HTTP status, or -1 when no
  // exchange took place or the path is not a plain one.
  int HttpRequestByPath(const MOVANTA::DEVICE_LOGIN_INFO& info, bool post, const std::string& path,
                        const std::string& body, std::string& reply);
  // Upgrades over the framed protocol with the package in info's body and tells kind 2 (2
  // success, 10 package refused, 11 transfer failed, or the login status).
  void UpgradeDevice(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& softwareVersion);
  // The preview device's link state (4 when none) and whether none is logged in.
  int GetLinkState();
  bool IsDeviceClosed();

  // The RTSP port of the cameras (554); for tests and the simulator. Any thread.
  void setRtspPort(std::uint16_t port);
  static constexpr std::uint16_t kDefaultRtspPort = 554;
  static constexpr int kPreviewStartPauseMs = 50;
  // Replaces the pause after the kind-6 record (empty: the pause of kPreviewStartPauseMs), so a
  // test can land a stop inside it.
  void setStartPause(std::function<void()> pause);

  // Hands every preview and device operation to operations instead (null: the manager's own).
  // For tests that stand in for the preview and the device.
  void setOperations(std::shared_ptr<SessionOperations> operations);
  int upgradeType() const;
  // How long an upgrade waits, after its last block, for a camera below 98 % or a recorder to
  // move on before it gives up; tests shorten it. Any thread.
  void setUpgradeStallLimit(std::chrono::milliseconds limit);
  std::chrono::milliseconds upgradeStallLimit() const;

  // Tells the observers; public so that installed operations report as the manager would.
  void notify(std::int32_t kind, const char* mac, const char* ip, bool hasValue, std::int32_t value);

  struct PlayWindow {
    std::uintptr_t window = 0;
    int left = 0, top = 0, width = 0, height = 0;
  };

 private:
  CDeviceManager();
  ~CDeviceManager();
  std::shared_ptr<SessionOperations> operations() const;
  // What a start saw of the stops before it began: any stop after that wins over it.
  struct StartTicket {
    std::uint64_t stops = 0;
    std::uint64_t rtspGeneration = 0;
  };
  std::int32_t startRtspPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, const StartTicket& ticket);
  void stopRtspPreview();
  std::int32_t startFramedPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, const StartTicket& ticket);
  void stopFramedPreview();
  // Counts a stop and makes a start under way give up; before any lock is taken.
  void cancelStarts();
  // The decoder refused the camera's stream (on the playback thread).
  void onStreamRefused();

  mutable std::mutex mutex_;
  PlayWindow playWindow_;
  bool previewing_ = false;
  bool shutDown_ = false;
  int upgradeType_ = 0;
  std::chrono::milliseconds upgradeStallLimit_{std::chrono::seconds(120)};
  std::shared_ptr<SessionOperations> operations_;
  // The preview's own device and link, when it runs over the framed protocol.
  DeviceSlot previewDevice_;
  LinkSlot previewLink_;
  bool createDevice(DeviceSlot& device, LinkSlot& link, const MOVANTA::DEVICE_LOGIN_INFO& info, int& status,
                    Greeting& greeting, bool dvr);
  int settingWithRetry(MOVANTA::DEVICE_LOGIN_INFO& info, const char* api);
  static std::string httpAddress(const MOVANTA::DEVICE_LOGIN_INFO& info);
  std::uint16_t rtspPort_ = kDefaultRtspPort;
  // Serialises the bodies of preview start and stop; never held while telling observers.
  std::mutex previewMutex_;
  const std::unique_ptr<CRtspClient> rtsp_;
  // The framed-protocol preview's player and the device's way into it.
  const std::unique_ptr<AVPlayer> player_;
  const std::unique_ptr<PlayerFrameSink> frameSink_;
  // Counts the stops, so a framed start whose login outlasted a stop gives up.
  std::atomic<std::uint64_t> previewStops_{0};
  std::function<void()> startPause_;
  std::string previewMac_;  // of the RTSP preview that runs, for a record about its stream
  std::string previewIp_;
  // Its own lock: the render thread never waits for the manager's, which a framed request holds.
  std::mutex overlayMutex_;
  std::wstring overlayText_;
};
