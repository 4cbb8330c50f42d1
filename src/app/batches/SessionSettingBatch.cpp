#include "app/batches/SessionSettingBatch.h"

#include "app/batches/SessionWorkPool.h"
#include "app/model/UpdateInfo.h"
#include "log/LogObject.h"
#include "preview/session/CDeviceManager.h"

namespace {

constexpr std::int32_t kSettingFailed = 13;

std::string field(const char* text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }

}  // namespace

void SessionSettingBatch::send(const _update_Info& entry) {
  MOVANTA::DEVICE_LOGIN_INFO info;
  info.mac = field(entry.mac, sizeof entry.mac);
  info.ip = field(entry.ip, sizeof entry.ip);
  info.ip2 = field(entry.connectIp, sizeof entry.connectIp);
  info.dataPort = entry.dataPort;
  info.httpPort = entry.httpPort;
  info.user = entry.user;
  info.password = entry.password;
  info.body = buildBody();
  const Command which = command();
  const std::string mac = info.mac;
  const std::string address = info.ip2;
  const bool queued = pool_.post([info = std::move(info), which, tally = tally()]() mutable {
    CDeviceManager* manager = CDeviceManager::GetInstance();
    const int result = which == Command::kDateAndTime ? manager->SetDateAndTime(std::move(info))
                                                      : manager->SetImageOsdConfig(std::move(info));
    if (tally) tally->record(BatchTally::ofSessionResult(result));
  });
  if (!queued) {
    // The window is shutting down: the row still gets its answer.
    ZYR_LOG(2, "setting of %s not queued", mac.c_str());
    recordOutcome(BatchTally::Outcome::kFailed);
    CDeviceManager::GetInstance()->notify(MOVANTA::kCfgFramedSetting, mac.c_str(), address.c_str(), true,
                                          kSettingFailed);
  }
}
