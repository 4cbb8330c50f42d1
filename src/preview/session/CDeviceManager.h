#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/sync/Observer.h"
#include "preview/session/SessionOperations.h"
#include "preview/session/SessionRecords.h"

class CRtspClient;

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

  // Device operations. Each runs on the calling thread and blocks until done.
  // Sends "SetDateAndTime" with info's request body over the framed protocol and tells kind 3.
  void SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO info);
  // The same for "SetImageOsdConfig".
  void SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO info);
  // Activates the device with the new password; tells kind 5 and returns the result (4 success).
  int activateDevice(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& password, bool onvif);
  // The firmware type the package check expects: 0 software, 1 kernel.
  void setUpgradeType(int type);
  // "GetDeviceInfo" over HTTP; true on status 200.
  bool GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply);
  // config/deviceInfo/deviceName of a reply; empty when absent.
  static std::string ParseDeviceName(CMarkupSTL& reply);
  // "GetDateAndTime" over HTTP: the device's current time text and true on status 200.
  bool GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO& info, std::string& time);
  // The HTTP status of "GetSecurityQuestion" / "SetSecurityQuestion".
  int GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                          const std::string& password, CMarkupSTL& reply);
  int SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                          const std::string& password, const CMarkupSTL& request);

  // The RTSP port of the cameras (554); for tests and the simulator. Any thread.
  void setRtspPort(std::uint16_t port);
  static constexpr std::uint16_t kDefaultRtspPort = 554;
  static constexpr int kPreviewStartPauseMs = 50;

  // Hands every preview and device operation to operations instead (null: the manager's own).
  // For tests that stand in for the preview and the device.
  void setOperations(std::shared_ptr<SessionOperations> operations);
  int upgradeType() const;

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
  std::int32_t startRtspPreview(const MOVANTA::DEVICE_LOGIN_INFO& info);
  void stopRtspPreview();

  mutable std::mutex mutex_;
  PlayWindow playWindow_;
  bool previewing_ = false;
  bool shutDown_ = false;
  int upgradeType_ = 0;
  std::shared_ptr<SessionOperations> operations_;
  std::uint16_t rtspPort_ = kDefaultRtspPort;
  // Serialises the bodies of preview start and stop; never held while telling observers.
  std::mutex previewMutex_;
  const std::unique_ptr<CRtspClient> rtsp_;
};
