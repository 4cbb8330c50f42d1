#pragma once

#include <QMetaObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/batches/BatchHost.h"
#include "app/batches/BatchOperation.h"
#include "app/model/BusyState.h"
#include "app/model/UpdateInfo.h"
#include "core/threads/ThreadPool.h"
#include "pages/net/NetConfigRange.h"

class DeviceFeed;
class DeviceNetConfigDlg;
class QTimer;

// The network batch: every eligible ticked camera gets DHCP, or the next fixed address of the
// page's range with its mask and gateway, through the search library's set-IP call after a login
// that proves the credentials. A device counts as done when the search shows it with what it was
// asked for; the confirmation waits at least one search period and a margin, then settles the rest.
//
// The worker thread works on a snapshot taken on the GUI thread (entries, mode, range): it reads
// no widget and no list of the window, and reaches the rows only through closures posted to the
// GUI thread. One network batch runs at a time; the window is busy from its start until every
// change of it has settled. Public calls are made on the GUI thread unless they say otherwise.
class NetworkConfigBatch : public BatchOperation {
 public:
  static constexpr int kNetworkKind = 1;
  // The least wait for the devices to show their new settings, and what is added to one search
  // period when that is longer; the search period itself is the window's.
  static constexpr int kConfirmTimeoutMs = 5000;
  static constexpr int kConfirmMarginMs = 3000;
  // The pause between two devices, so that the search library's answers do not pile up.
  static constexpr int kDevicePauseMs = 150;
  // The state of a change the search has shown.
  static constexpr int kConfigSeen = 4;

  // One pending change per device.
  struct CONFIG_NET_INFO {
    std::string mac;
    bool dhcp = false;  // DHCP requested
    std::string ip;     // fixed-address change only
    std::string mask;
    std::string gateway;
    bool previousDhcp = false;
    std::string previousIp;
    std::string previousMask;
    std::string previousGateway;
    int state = 0;  // kConfigSeen once the change has been seen
  };
  using ChangePtr = std::shared_ptr<CONFIG_NET_INFO>;

  // timer: the window's network time-out timer, whose time-out reaches settleAtTimeout.
  NetworkConfigBatch(BatchHost& host, DeviceNetConfigDlg& page, QTimer& timer);
  // Joins the worker and leaves the feed.
  ~NetworkConfigBatch() override;
  NetworkConfigBatch(const NetworkConfigBatch&) = delete;
  NetworkConfigBatch& operator=(const NetworkConfigBatch&) = delete;

  int kind() const override { return kNetworkKind; }
  bool checksCredentialsFirst() const override { return false; }
  // In manual mode the page checks the range for the ticked count: an error stops, a warning asks
  // the user. (The window refuses a second batch while one runs, before the frame touches a row.)
  bool prepare(int tickedCount) override;
  // Takes the entry into the snapshot.
  void send(const _update_Info& entry) override;

  // After the frame: starts the worker on the snapshot, or says that no device can be set.
  void start();
  // True from start until every change of the batch has settled.
  bool isRunning() const { return running_; }

  // From now on every device the feed shows found or changed is checked against the pending
  // changes; one that shows what its change asked for has its row marked done.
  void followSearch(DeviceFeed& feed);
  // A search record that was added or changed: true (and the change counts as done) when it
  // shows what the pending change of its MAC asked for.
  bool checkNetInfoConfigSucceed(bool dhcp, const QString& mac, const QString& ip, const QString& mask,
                                 const QString& gateway);
  // The end of the confirmation: every change not yet seen is judged by the window's record.
  void settleAtTimeout();
  // The shut-down: the worker stops after the device it is at and is joined; nothing is settled.
  void stopAndJoin();

  // The wait for the search to show the changes, for a search period in seconds (0: off).
  static int confirmTimeoutMs(int searchPeriodSeconds);

 private:
  struct Snapshot {
    std::vector<_update_Info> entries;
    bool autoMode = false;
    NetConfigRange range;
  };

  // The worker: one device after the other, on the batch's own worker.
  void applyNetConfig(const Snapshot& snapshot);
  // Back on the GUI thread when the worker has sent everything.
  void onWorkerDone(int sent, int lastLoginError);
  void checkNetConfigAtTimeout(const ChangePtr& change);
  void onDeviceSeen(const _DEVICE_ONLIVE_INFO_& device);
  // Queues the call to the GUI thread (always after the current slot) while the host lives; the
  // batch lives as long as its host. Any thread.
  void post(std::function<void(BatchHost&)> call);
  void storeChange(const ChangePtr& change);
  void dropChange(const std::string& mac);
  // Sleeps up to ms; false when the batch is stopping. Worker thread.
  bool pause(int ms);
  void finish();

  BatchHost::Pointer host_;
  DeviceNetConfigDlg& page_;
  QTimer& timer_;
  QMetaObject::Connection searchConnection_;
  Snapshot snapshot_;
  bool running_ = false;
  bool confirming_ = false;
  BusyState::Token token_ = BusyState::kNoToken;

  // One worker that runs the batch and ends with it; stopping the pool waits for it.
  zyr::ThreadPool worker_{0, 1, 0, false};
  std::atomic<bool> stopping_{false};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;

  mutable std::mutex changesMutex_;
  std::map<QString, ChangePtr> changes_;  // by macKey
};
