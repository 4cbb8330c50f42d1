#pragma once

#include <memory>
#include <string>

#include "core/text/CMarkupSTL.h"
#include "device/search/DeviceInfo.h"
#include "preview/session/SessionRecords.h"

// The preview and device operations of the session manager as a replaceable whole: the session
// manager hands each call to an installed set of operations, so that the window's tests can stand
// in for the preview and for the device. Every call may run on any thread.
class SessionOperations {
 public:
  virtual ~SessionOperations() = default;

  virtual void StartPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, bool rtsp) = 0;
  virtual void StopPreview() = 0;
  // The setting's result, as CDeviceManager's twin returns it.
  virtual int SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO info) = 0;
  virtual int SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO info) = 0;
  virtual int activateDevice(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& password,
                             bool onvif) = 0;
  virtual bool GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply) = 0;
  virtual bool GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO& info, std::string& time) = 0;
  virtual int GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                                  const std::string& password, CMarkupSTL& reply) = 0;
  virtual int SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                                  const std::string& password, const std::string& body, CMarkupSTL& reply) = 0;
};
