#pragma once

// Runs the firmware upgrades of a batch: holds the package bytes (read once, shared read-only by
// every task), one UpgradeTask per device, a pool of up to 32 workers on which the transfers
// run, a second pool on which the upgrades whose blocks went through wait for their devices to
// restart (so that a transfer worker takes the next device at once), and the listeners it tells
// of attempts, progress and results. It also decides which address each upgrade may send
// through, so that two devices that share a second address are never reached through it by two
// upgrades at once.
//
// Threads: the batch calls (setPackageFile, addTask, start, stop, the queries and the search
// notices) may come from any thread, the GUI thread among them; none of them waits for the
// network. Tasks and every listener call run on pool workers.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/LockedList.h"
#include "core/threads/ThreadPool.h"
#include "device/search/DeviceInfo.h"
#include "device/upgrade/UpgradeCoordinator.h"
#include "device/upgrade/UpgradeListener.h"
#include "device/upgrade/UpgradePackage.h"
#include "device/upgrade/UpgradeSettings.h"
#include "device/upgrade/UpgradeTask.h"

class UpgradeManager : public UpgradeListener, public UpgradeCoordinator {
 public:
  static constexpr unsigned kMaxParallelUpgrades = 32;
  // Restart waits at once: each only sleeps and probes, and one that had to queue could miss
  // its device's return.
  static constexpr unsigned kMaxRestartWaits = 1024;

  UpgradeManager();
  // Stops and waits for every worker.
  ~UpgradeManager() override;
  UpgradeManager(const UpgradeManager&) = delete;
  UpgradeManager& operator=(const UpgradeManager&) = delete;

  // The process-wide manager.
  static UpgradeManager& instance();

  // Appended unless already listed; a listener must stay alive until it is removed.
  void addListener(UpgradeListener* listener);
  void removeListener(UpgradeListener* listener);

  // Reads the whole file; it replaces the held package for the tasks added from now on. 0, or 2
  // when the file cannot be read (the held package stays).
  int setPackageFile(const std::wstring& path);
  UpgradePackagePtr package() const;

  // False without a device record or MAC. A task for the MAC that has not ended only gets the
  // new record; otherwise a new task takes the held package and is queued on the pool (it runs
  // once the pool runs).
  bool addTask(const zyr::DeviceInfoPtr& device, const std::string& user, const std::string& password, int type,
               int mode);
  // Removes the MAC's task from the list and cancels it; empty when none.
  UpgradeTaskPtr takeTask(const std::string& mac);
  UpgradeTaskPtr findTask(const std::string& mac) const;
  // Calls predicate for each task in order until it returns false; false without a predicate.
  bool forEachTask(const std::function<bool(const UpgradeTaskPtr&)>& predicate);
  bool hasTask(const std::string& mac) const;
  std::size_t taskCount() const { return tasks_.size(); }

  // Search notices: the device was seen again, left, or changed.
  void notifyDeviceOnline(const std::string& mac);
  void notifyDeviceOffline(const std::string& mac);
  void updateDeviceInfo(const zyr::DeviceInfoPtr& device);

  // True while the pool runs and a task is listed.
  bool isUpgrading() const;
  // Gives the held package to every task that has none and starts the pool.
  void start();
  // Cancels every task (each sees it at once, whatever it waits for) and stops the pool; tasks
  // that never started leave the list and are reported finished with kUpgradeFailed (the
  // status of a cancellation), so that isUpgrading() turns false and a later start begins anew.
  void stop();
  // stop, then empties the task list.
  void stopAndWait();

  // Limits for the tasks made from now on; without them each task reads "app.ini".
  void setSettings(const UpgradeSettings& settings);
  // Worker threads of both pools that have not ended.
  int workerCount() const { return pool_.workerCount() + restartPool_.workerCount(); }

  // The manager is every task's listener: attempts and progress go to every listener; a result
  // first takes the task out of the list.
  void onUpgradeAttempt(const std::string& mac) override;
  void onUpgradeProgress(const std::string& mac, int percent) override;
  void onUpgradeFinished(const std::string& mac, int status) override;

  std::string claimAddress(const std::string& mac, const std::vector<std::string>& candidates) override;
  void releaseAddress(const std::string& mac) override;

 private:
  void runTask(const UpgradeTaskPtr& task);
  // While a task added earlier upgrades a device with the same second address, the later task
  // waits (bounded, cancellable) for that address to change or the earlier task to end.
  void waitDeviceIp2Change(const UpgradeTaskPtr& task);
  // Whether a task listed before mac's and not ended has a device on address.
  bool heldByEarlierTask(const std::string& mac, const std::string& address) const;
  UpgradeSettings currentSettings() const;

  std::atomic<bool> cancelled_{false};
  zyr::LockedList<UpgradeTaskPtr> tasks_{true};
  zyr::LockedList<UpgradeListener*> listeners_{true};

  mutable std::mutex mutex_;  // package and settings
  UpgradePackagePtr package_;
  std::optional<UpgradeSettings> settings_;

  std::mutex claimsMutex_;
  std::map<std::string, std::string> claims_;  // MAC -> the address its upgrade holds

  zyr::ThreadPool pool_{0, kMaxParallelUpgrades, 0, false};
  zyr::ThreadPool restartPool_{0, kMaxRestartWaits, 0, false};
};
