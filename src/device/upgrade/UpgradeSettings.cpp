#include "device/upgrade/UpgradeSettings.h"

#include <climits>

#include "core/text/IniFile.h"

namespace {

constexpr const char* kConfig = "CONFIG";

int readNonNegative(const zyr::IniFile& ini, const char* key, int defaultValue, int scale) {
  const int value = ini.readInt(key, -1, kConfig);
  if (value < 0) return defaultValue;
  return value > INT_MAX / scale ? INT_MAX : value * scale;
}

}  // namespace

UpgradeSettings UpgradeSettings::load() {
  const zyr::IniFile& ini = zyr::appIniFile();
  UpgradeSettings s;
  s.tryMaxCount = readNonNegative(ini, "TryUpgradeMaxCount", s.tryMaxCount, 1);
  s.tryMaxCountSingle = readNonNegative(ini, "TryUpgradeMaxCountSingle", s.tryMaxCountSingle, 1);
  s.upgradeModeMs = readNonNegative(ini, "WaitUpgradeModeTimeout", s.upgradeModeMs, 1000);
  s.progressMs = readNonNegative(ini, "WaitUpgradeProgressTimeout", s.progressMs, 1000);
  s.completeMs = readNonNegative(ini, "WaitUpgradeCompleteTimeout", s.completeMs, 1000);
  s.offlineMs = readNonNegative(ini, "WaitDeviceOfflineTimeout", s.offlineMs, 1000);
  s.rebootMs = readNonNegative(ini, "WaitRebootTimeout", s.rebootMs, 1000);
  s.ip2ChangeMs = readNonNegative(ini, "WaitIp2ChangeTimeout", s.ip2ChangeMs, 1000);
  s.retryPauseMs = readNonNegative(ini, "UpgradeRetryPauseMs", s.retryPauseMs, 1);
  s.upgradeModeSettleMs = readNonNegative(ini, "UpgradeModeSettleMs", s.upgradeModeSettleMs, 1);
  s.connectMs = readNonNegative(ini, "UpgradeConnectTimeoutMs", s.connectMs, 1);
  s.pollMs = readNonNegative(ini, "UpgradePollIntervalMs", s.pollMs, 1);
  s.probeMs = readNonNegative(ini, "DeviceOfflineProbeMs", s.probeMs, 1);
  s.offlineAfterMs = readNonNegative(ini, "DeviceOfflineAfterMs", s.offlineAfterMs, 1);
  s.ip2PollMs = readNonNegative(ini, "WaitIp2ChangePollMs", s.ip2PollMs, 1);
  s.superUser = ini.readBool("SuperUserEnabled", false, "Upgrade");
  s.testDeviceIp = ini.readStringA("DeviceIp", "", "Test");
  return s;
}
