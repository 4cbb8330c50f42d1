#pragma once

// The firmware upgrade of one device: picks its address, connects over the framed protocol,
// logs in, checks the package, sends it in 100 blocks while following the device's
// acknowledgements, waits for the device to go offline and come back, and retries within the
// limits of its settings.
//
// Threads: run() occupies one pool worker from start to end; a batch may instead run the transfer
// (runUntilRestart) on one worker and the wait for the restart (finishRestart) on another, so
// that the transfer's worker takes the next device while this one restarts. Listener calls come
// from those workers. Search events (setDeviceInfo, notifyDeviceOnline) and cancel() come from
// any thread; every wait of the run ends soon after a cancel().

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/crypto/Wiped.h"
#include "device/search/DeviceInfo.h"
#include "device/upgrade/UpgradePackage.h"
#include "device/upgrade/UpgradeSettings.h"
#include "device/upgrade/UpgradeStatus.h"

class CNetDVSDevice;
class UpgradeCoordinator;
class UpgradeBlockDigests;
class UpgradeListener;

class UpgradeTask {
 public:
  UpgradeTask(UpgradeListener* listener, const std::string& user, const std::string& password,
              zyr::DeviceInfoPtr device, int type, int mode);
  virtual ~UpgradeTask();
  UpgradeTask(const UpgradeTask&) = delete;
  UpgradeTask& operator=(const UpgradeTask&) = delete;

  // The whole upgrade; called on a pool worker. Ends with setStatus (the result) and the
  // listener's onUpgradeFinished.
  virtual void run();
  // The tries up to the last block. True when the device took every block and its restart is
  // still to be confirmed by finishRestart (the address stays held until then); false when the
  // upgrade has ended.
  bool runUntilRestart();
  // Waits for the device to go offline and come back, then ends the upgrade. Nothing when no
  // restart is due or another call took it.
  void finishRestart();
  // Ends, with status, an upgrade whose restart wait never began (its pool dropped it). False
  // when none was due.
  bool abandonRestart(int status);

  UpgradeTask& setType(int type);
  UpgradeTask& setMode(int mode);
  UpgradeTask& setUserPassword(const std::string& user, const std::string& password);
  UpgradeTask& setDeviceInfo(const zyr::DeviceInfoPtr& device);
  UpgradeTask& setPackage(const UpgradePackagePtr& package);
  // Limits for this task; without them run() reads "app.ini".
  UpgradeTask& setSettings(const UpgradeSettings& settings);
  UpgradeTask& setCoordinator(UpgradeCoordinator* coordinator);
  void getUserPassword(std::string& user, std::string& password) const;
  // A copy of the device record; false when there is none.
  bool getDeviceInfo(zyr::DeviceInfo& out) const;
  zyr::DeviceInfoPtr deviceInfo() const;
  std::string mac() const;
  int type() const;
  bool hasPackage() const;

  void cancel();
  bool isCancelled() const;
  // Sleeps up to ms; false when the task is cancelled (at once, or during the sleep).
  bool pause(int ms);
  // The search saw the device (again): wakes a wait for its restart.
  void notifyDeviceOnline();
  // The device left the search; nothing depends on it.
  void notifyDeviceOffline() {}

  int status() const;
  int progress() const;
  // True once run() has passed its last step; such a task does not run again.
  bool isFinished() const { return finished_.load(); }
  // For a task whose run never began (its pool dropped it): ends it with status and tells the
  // listener it finished. False, and nothing changes, once run has begun. Any thread.
  bool finishUnstarted(int status);

  void setStatus(int status);
  void setProgress(int progress);
  void notifyStart();
  void notifyAttempt();
  void notifyFinished();
  // True when the current record's software version or build differs from earlier's.
  bool isDeviceInfoChanged(const zyr::DeviceInfo& earlier) const;

 protected:
  // One try at a camera or another framed-protocol device through address. lastPercent: the
  // device's percent as last read (0 until it took a block). A status code.
  virtual int upgrade(const zyr::DeviceInfo& device, const std::string& address, bool loginUpgradeMode,
                      int& lastPercent);
  // One try at a recorder (product model "DVR").
  virtual int upgradeDVR(const zyr::DeviceInfo& device, const std::string& address, int& lastPercent);
  const UpgradeSettings& settings() const { return settings_; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class WaitEnd { Signalled, TimedOut, Cancelled };

  // What the restart wait needs of the try whose blocks went through.
  struct RestartWait {
    std::string address;
    std::uint16_t port = 0;
    zyr::DeviceInfo start;  // the record as the upgrade began
    int tries = 0;
  };
  // The restart wait that is due, taken so that only one caller runs or abandons it.
  std::optional<RestartWait> takeRestart();
  // The result of the wait for the restart.
  int confirmRestart(const RestartWait& wait);
  // The end of every upgrade that ran: the log line, the status and the listener.
  void finish(int result, int tries);
  void releaseAddress();

  void setStarted();
  // Waits up to ms for the device-seen event.
  WaitEnd waitOnline(int ms);
  void resetOnline();
  // Test address, or the second address unless unset, else the first; then the first free one
  // the coordinator grants. Empty when none can be used.
  std::string chooseAddress(const zyr::DeviceInfo& device);
  // True when the device was offline (unreachable long enough), or, for a software upgrade,
  // already came back with another version.
  bool waitDeviceOffline(const std::string& address, std::uint16_t port, const zyr::DeviceInfo& earlier);
  // 0 the record changed (software upgrades), 15 the search saw the device again, 16 time-out,
  // 19 cancelled.
  int waitDeviceReboot(const zyr::DeviceInfo& earlier);
  // The transfer of blocks 1 to 100 after the start command.
  int sendBlocks(CNetDVSDevice& net, const std::shared_ptr<UpgradeBlockDigests>& digests, const UpgradeBlocks& blocks,
                 bool plainPackage, int& lastPercent);
  int sendDvrBlocks(CNetDVSDevice& net, const UpgradeBlocks& blocks, int& lastPercent);
  // The device a try talks to, so that cancel() can end its waits.
  void holdDevice(const std::shared_ptr<CNetDVSDevice>& net);
  UpgradePackagePtr package() const;

  // The framed link of one try, held where cancel() reaches it until the try ends.
  class HeldDevice {
   public:
    explicit HeldDevice(UpgradeTask& task) : task_(task) {}
    ~HeldDevice();
    HeldDevice(const HeldDevice&) = delete;
    HeldDevice& operator=(const HeldDevice&) = delete;
    CNetDVSDevice* operator->() const { return net_.get(); }
    CNetDVSDevice& operator*() const { return *net_; }

   private:
    friend class UpgradeTask;
    UpgradeTask& task_;
    std::shared_ptr<CNetDVSDevice> net_;
  };
  // The package of this upgrade; null, after a log line, when there is none to send.
  UpgradePackagePtr packageToSend(const std::string& mac) const;
  // Connects to the device's data port through address and holds the link in held.
  // kUpgradeSuccess, or the status the try ends with.
  int connectDevice(const zyr::DeviceInfo& device, const std::string& address, HeldDevice& held);
  // Calls login with the task's user and a copy of its password that is wiped afterwards.
  int withCredentials(const std::function<int(const std::string& user, const std::string& password)>& login) const;

  mutable std::mutex mutex_;  // everything below up to finished_
  std::condition_variable wake_;
  UpgradeListener* const listener_;
  std::string user_;
  zyr::SecretText password_;
  zyr::DeviceInfoPtr device_;
  int type_;
  int mode_;
  int status_ = kUpgradeNotStarted;
  int progress_ = -1;
  UpgradePackagePtr package_;
  bool online_ = false;  // the task event: the search saw the device
  std::optional<UpgradeSettings> givenSettings_;
  UpgradeCoordinator* coordinator_ = nullptr;
  std::shared_ptr<CNetDVSDevice> current_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  bool runBegun_ = false;        // under mutex_: run has begun
  bool endedUnstarted_ = false;  // under mutex_: finishUnstarted ended it; run does nothing then
  std::optional<RestartWait> restart_;  // under mutex_: due after runUntilRestart returned true

  UpgradeSettings settings_;  // the run's own copy, read at its start
};

using UpgradeTaskPtr = std::shared_ptr<UpgradeTask>;
