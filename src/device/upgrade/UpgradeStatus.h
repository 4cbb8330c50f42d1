#pragma once

// The status of one firmware upgrade: the task's state while it runs and its final result.
// Listeners and the main window receive these numbers; their values are fixed.
enum UpgradeStatus : int {
  kUpgradeNotStarted = -1,
  kUpgradeSuccess = 0,
  kUpgradeStarted = 1,
  kUpgradeInvalidPackage = 2,
  kUpgradeUnsupportedDevice = 6,      // protocol version
  kUpgradeWrongCredentials = 7,       // login refused: wrong user or password
  kUpgradeLoginRefused = 8,           // login refused (device code 6)
  kUpgradeNeedsUpgradeModeLogin = 9,  // device code 23: log in again in upgrade mode
  kUpgradeNeedsNormalLogin = 10,      // device code 24: log in again normally
  kUpgradeNeedsUpgradeMode = 11,      // the device must first enter upgrade mode
  kUpgradeWaitingForDevice = 14,      // upgrade mode or restart
  kUpgradeDeviceBack = 15,            // the device was seen again (internal)
  kUpgradeRebootTimeout = 16,
  kUpgradeTimeout = 18,  // a time-out, or the version did not change
  kUpgradeFailed = 19,   // connect, login, send, wait, cancellation
};
