/*
 * Answers the session manager's device operations from preset tables and simulated devices, and
 * keeps a record of the calls it notes. Tests fill the tables and may install gates; an operation
 * that has a gate notes itself, waits there, and only then looks up its answer by MAC. One mutex
 * guards the call list and the four tables, while the gate pointers and in-flight counters are
 * atomics. The mutex is never held during a wait at a gate, so a test can read calls or change an
 * answer while operations are held.
 */
#pragma once

// A stand-in for the session manager's device operations in the window's tests.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Gate.h"
#include "SimDevice.h"
#include "preview/session/CDeviceManager.h"
#include "preview/session/SessionOperations.h"

namespace windowtest {

// The session manager's device operations as the simulated devices would answer them, with the
// threads they ran on and what they were sent.
class SessionDouble : public SessionOperations {
 public:
  // What a setting the double does not perform reports: not set.
  static constexpr int kNothingSet = 13;

  explicit SessionDouble(std::vector<std::shared_ptr<SimDevice>> devices) : devices_(std::move(devices)) {}

  void StartPreview(const MOVANTA::DEVICE_LOGIN_INFO&, bool) override {}
  void StopPreview() override {}
  int SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO) override { return kNothingSet; }
  int SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO) override { return kNothingSet; }
  // Result 4 is the default when no result is preset for the MAC, and the only one that changes
  // the simulated device: it becomes activated and takes the password. A preset of another value
  // leaves the device as it was, but is still notified and returned.
  int activateDevice(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& password, bool onvif) override {
    note("activate", device->mac, onvif ? "onvif:" + password : password);
    const int inFlight = ++activationsInFlight_;
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
    // this count is stored or a count at least as high is already there. If 2 and 3 race over a
    // maximum of 1 and 3 is stored first, the thread holding 2 then sees 3 and stops, so the
    // maximum never drops.
    for (int seen = maxActivationsInFlight_;
         inFlight > seen && !maxActivationsInFlight_.compare_exchange_weak(seen, inFlight);) {
    }
    // Loading the pointer once makes the null check and the call use the same gate, even if a test
    // replaces it in between. The count drops only after the gate, so held activations overlap in
    // the maximum.
    if (testsupport::Gate* gate = activationGate_.load()) gate->pass();
    --activationsInFlight_;
    int result = 4;
    {
      // The lock ends with the lookup. It must not be held during notify below, because a listener
      // that asked this double for its calls on the same thread would block on the non-recursive
      // mutex.
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto it = activationResults_.find(device->mac); it != activationResults_.end()) result = it->second;
    }
    if (result == 4) {
      find(device->mac)->withState([&](SimDeviceState& state) {
        state.activated = true;
        state.password = password;
      });
    }
    CDeviceManager::GetInstance()->notify(MOVANTA::kCfgActivation, device->mac.c_str(), "", true, result);
    return result;
  }
  // False without touching reply when no document is stored for the MAC; otherwise the result is
  // that of SetDoc. The answer is looked up after the gate, so a reply stored while the request
  // waits still counts.
  bool GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply) override {
    note("info", info.mac, info.user + ":" + info.password.get() + "@" + info.ip2);
    const int inFlight = ++infosInFlight_;
    for (int seen = maxInfosInFlight_; inFlight > seen && !maxInfosInFlight_.compare_exchange_weak(seen, inFlight);) {
    }
    if (testsupport::Gate* gate = infoGate_.load()) gate->pass();
    --infosInFlight_;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = deviceInfoReplies_.find(info.mac);
    return it != deviceInfoReplies_.end() && reply.SetDoc(it->second);
  }
  bool GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO& info, std::string& time) override {
    note("time", info.mac, info.user + ":" + info.password.get() + "@" + info.ip2);
    if (testsupport::Gate* gate = timeGate_.load()) gate->pass();
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = times_.find(info.mac);
    // A device without a stored time fails the query and leaves the caller's time unchanged.
    if (it == times_.end()) return false;
    time = it->second;
    return true;
  }
  int GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                          const std::string& password, CMarkupSTL& reply) override {
    note("get", device->mac, user + ":" + password);
    reply.SetDoc(find(device->mac)->setting("SecurityQuestion"));
    return 200;
  }
  // The body is only noted, not written to the simulated device, so a later GetSecurityQuestion
  // still returns the device's own setting.
  int SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string&, const std::string&,
                          const std::string& body, CMarkupSTL&) override {
    note("set", device->mac, body);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = setResults_.find(device->mac);
    return it == setResults_.end() ? 200 : it->second;
  }

  struct Call {
    std::string what;
    std::string mac;
    std::string detail;
    std::thread::id thread;
  };
  // Returns a copy made under the lock, so a test can walk it while other threads go on adding
  // calls.
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Takes no lock itself, since calls() does and the mutex is not recursive.
  std::vector<Call> calls(const std::string& what) const {
    std::vector<Call> out;
    for (const Call& call : calls())
      if (call.what == what) out.push_back(call);
    return out;
  }
  void setActivationResult(const std::string& mac, int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    activationResults_[mac] = result;
  }
  void setSetResult(const std::string& mac, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    setResults_[mac] = status;
  }
  // Activations wait at the gate (bounded) before they answer.
  void setActivationGate(testsupport::Gate* gate) { activationGate_ = gate; }
  int maxActivationsInFlight() const { return maxActivationsInFlight_; }
  // Device-details requests wait at the gate (bounded) before they answer.
  void setInfoGate(testsupport::Gate* gate) { infoGate_ = gate; }
  int infosInFlight() const { return infosInFlight_; }
  // Never reset, so the peak covers the whole life of the double.
  int maxInfosInFlight() const { return maxInfosInFlight_; }
  // Time queries wait at the gate (bounded) before they answer.
  void setTimeGate(testsupport::Gate* gate) { timeGate_ = gate; }
  // The GetDeviceInfo reply of a device; none: it does not answer.
  void setDeviceInfoReply(const std::string& mac, const std::string& document) {
    std::lock_guard<std::mutex> lock(mutex_);
    deviceInfoReplies_[mac] = document;
  }
  void setTime(const std::string& mac, const std::string& time) {
    std::lock_guard<std::mutex> lock(mutex_);
    times_[mac] = time;
  }

 private:
  void note(const char* what, const std::string& mac, const std::string& detail) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({what, mac, detail, std::this_thread::get_id()});
  }
  // Null when no device has the MAC. Activation with result 4 and GetSecurityQuestion use the
  // pointer directly, so their MAC must belong to a device given to the constructor.
  std::shared_ptr<SimDevice> find(const std::string& mac) const {
    for (const auto& device : devices_)
      if (device->mac() == mac) return device;
    return nullptr;
  }

  // Const after construction, which lets find() read it without the mutex.
  const std::vector<std::shared_ptr<SimDevice>> devices_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<std::string, int> activationResults_;
  std::map<std::string, int> setResults_;
  std::map<std::string, std::string> deviceInfoReplies_;
  std::map<std::string, std::string> times_;
  // The gates are not owned: a test must keep its gate alive until the operations that wait there
  // have passed.
  std::atomic<testsupport::Gate*> activationGate_{nullptr};
  std::atomic<testsupport::Gate*> timeGate_{nullptr};
  std::atomic<testsupport::Gate*> infoGate_{nullptr};
  std::atomic<int> infosInFlight_{0};
  std::atomic<int> maxInfosInFlight_{0};
  std::atomic<int> activationsInFlight_{0};
  std::atomic<int> maxActivationsInFlight_{0};
};

}  // namespace windowtest
