#pragma once

// The session manager's framed-protocol settings stood in for by the simulator's HTTP front end:
// each SetDateAndTime or SetImageOsdConfig body reaches the simulated device, which checks and
// stores it, and the result is told as the session manager tells it (4 success, 13 failure,
// asked once more after a first failure). Counts the calls that ran at once and the threads
// they ran on. Any thread.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "device/http/DeviceApi.h"
#include "preview/session/CDeviceManager.h"
#include "preview/session/SessionOperations.h"

class SimSessionOperations : public SessionOperations {
 public:
  static constexpr int kSettingSet = 4;
  static constexpr int kSettingFailed = 13;

  explicit SimSessionOperations(HttpOptions options) : options_(options) {}

  void StartPreview(const MOVANTA::DEVICE_LOGIN_INFO&, bool) override {}
  void StopPreview() override {}
  int SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO info) override { return send("SetDateAndTime", info); }
  int SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO info) override { return send("SetImageOsdConfig", info); }
  int activateDevice(const std::shared_ptr<zyr::DeviceInfo>&, const std::string&, bool) override { return 0; }
  bool GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO&, CMarkupSTL&) override { return false; }
  bool GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO&, std::string&) override { return false; }
  int GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>&, const std::string&, const std::string&,
                          CMarkupSTL&) override {
    return 0;
  }
  int SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>&, const std::string&, const std::string&,
                          const std::string&, CMarkupSTL&) override {
    return 0;
  }

  int calls() const { return calls_.load(); }
  int peakConcurrent() const { return peak_.load(); }
  std::size_t threadCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size();
  }

 private:
  int send(const char* command, const MOVANTA::DEVICE_LOGIN_INFO& info) {
    ++calls_;
    const int now = ++running_;
    int seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads_.insert(std::this_thread::get_id());
    }
    const std::string address = info.ip2.empty() ? info.ip : info.ip2;
    auto api = DeviceApi::create(info.mac, address, static_cast<std::uint16_t>(info.httpPort));
    api->setUser(info.user).setPassword(info.password.get()).setHttpOptions(options_).setLog(false);
    int result = kSettingFailed;
    for (int attempt = 0; attempt < 2 && result != kSettingSet; ++attempt) {
      std::string reply;
      if (api->post(command, info.body, reply) == 200) result = kSettingSet;
    }
    --running_;
    CDeviceManager::GetInstance()->notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), address.c_str(), true, result);
    return result;
  }

  const HttpOptions options_;
  std::atomic<int> calls_{0};
  std::atomic<int> running_{0};
  std::atomic<int> peak_{0};
  mutable std::mutex mutex_;
  std::set<std::thread::id> threads_;
};
