#pragma once

#include <string>

// The limits of a firmware upgrade. The defaults are the program's; load() takes each from
// "app.ini" (section CONFIG unless noted; the waits named ...Timeout in seconds, the others in
// milliseconds), a negative or missing value keeping the default. Tests set them directly.
struct UpgradeSettings {
  int tryMaxCount = 30;            // TryUpgradeMaxCount: tries in all
  int tryMaxCountSingle = 5;       // TryUpgradeMaxCountSingle: tries on one address
  int upgradeModeMs = 180000;      // WaitUpgradeModeTimeout: for the device after "enter upgrade mode"
  int progressMs = 60000;          // WaitUpgradeProgressTimeout: per block acknowledgement (doubled for block 1)
  int completeMs = 360000;         // WaitUpgradeCompleteTimeout: after the last block
  int offlineMs = 60000;           // WaitDeviceOfflineTimeout: for the device to go offline
  int rebootMs = 240000;           // WaitRebootTimeout: for the device to come back
  int ip2ChangeMs = 60000;         // WaitIp2ChangeTimeout: while an earlier upgrade shares the second address
  int retryPauseMs = 1000;         // UpgradeRetryPauseMs: before a further try on one address
  int upgradeModeSettleMs = 5000;  // UpgradeModeSettleMs: after the device entered upgrade mode
  int connectMs = 5000;            // UpgradeConnectTimeoutMs: connect and greeting
  int pollMs = 100;                // UpgradePollIntervalMs: longest pause between looks at the device
  int probeMs = 100;               // DeviceOfflineProbeMs: one connect attempt of the offline wait
  int offlineAfterMs = 10000;      // DeviceOfflineAfterMs: unreachable this long counts as offline
  int ip2PollMs = 200;             // WaitIp2ChangePollMs
  bool superUser = false;          // section Upgrade, SuperUserEnabled: product types are not compared
  std::string testDeviceIp;        // section Test, DeviceIp: when set, every try uses this address

  static UpgradeSettings load();
};
