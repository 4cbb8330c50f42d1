#include "app/batches/NetworkConfigBatch.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/DeviceFeed.h"
#include "app/batches/BatchFrame.h"
#include "app/model/MacKey.h"
#include "core/crypto/Wiped.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/manager/DeviceManager.h"
#include "device/search/CDrelixManage.h"
#include "log/LogObject.h"
#include "pages/DeviceNetConfigDlg.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

QString text(const char* key) { return zyr::Language::instance().text(key); }

template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

NetworkConfigBatch::NetworkConfigBatch(BatchHost& host, DeviceNetConfigDlg& page, QTimer& timer)
    : host_(host), page_(page), timer_(timer) {}

NetworkConfigBatch::~NetworkConfigBatch() {
  QObject::disconnect(searchConnection_);
  stopAndJoin();
}

void NetworkConfigBatch::followSearch(DeviceFeed& feed) {
  QObject::disconnect(searchConnection_);
  searchConnection_ = QObject::connect(&feed, &DeviceFeed::deviceSeen,
                                       [this](const OnliveDeviceInfoPtr& record, const std::string&, bool) {
                                         if (record) onDeviceSeen(*record);
                                       });
}

void NetworkConfigBatch::onDeviceSeen(const _DEVICE_ONLIVE_INFO_& device) {
  BatchHost* const host = host_.get();
  if (!host || host->isStopping()) return;
  if (checkNetInfoConfigSucceed(device.dhcpSwitch, device.mac, device.ip, device.mask, device.route))
    host->setResultSuccess(device.mac, BatchFrame::resultText(kConfigSeen));
}

int NetworkConfigBatch::confirmTimeoutMs(int searchPeriodSeconds) {
  return std::max(kConfirmTimeoutMs, searchPeriodSeconds * 1000) + kConfirmMarginMs;
}

bool NetworkConfigBatch::prepare(int tickedCount) {
  BatchHost* const host = host_.get();
  if (!host) return false;
  snapshot_ = Snapshot{};
  snapshot_.autoMode = page_.isAutoMode();
  if (!snapshot_.autoMode) {
    QString message;
    const int checked = page_.checkConfig(tickedCount, message);
    if (checked == DeviceNetConfigDlg::kCheckError) {
      host->showErrorMessage(message);
      return false;
    }
    if (checked == DeviceNetConfigDlg::kCheckWarning &&
        host->showMessageBox(QLatin1String(kWarningIconPath), text("IDCS_WARNING"), message, true) != 1)
      return false;
    snapshot_.range = page_.storedRange();
  }
  return true;
}

void NetworkConfigBatch::send(const _update_Info& entry) { snapshot_.entries.push_back(entry); }

void NetworkConfigBatch::start() {
  BatchHost* const host = host_.get();
  if (!host) return;
  if (snapshot_.entries.empty()) {
    host->showErrorMessage(text("IDCS_NO_DEVICE_TO_SET"));
    return;
  }
  // The worker of the last batch has ended (its batch settled); its pool takes the next one.
  worker_.start();
  {
    std::lock_guard<std::mutex> lock(changesMutex_);
    changes_.clear();
  }
  running_ = true;
  confirming_ = false;
  timer_.stop();
  token_ = host->beginBusy();
  stopping_ = false;
  worker_.addTask([this, snapshot = std::move(snapshot_)] { applyNetConfig(snapshot); });
  snapshot_ = Snapshot{};
}

void NetworkConfigBatch::post(std::function<void(BatchHost&)> call) {
  zyr::MainThread::instance()->postClosureTask([host = host_, call = std::move(call)] {
    if (BatchHost* alive = host.get()) call(*alive);
  });
}

void NetworkConfigBatch::storeChange(const ChangePtr& change) {
  std::lock_guard<std::mutex> lock(changesMutex_);
  changes_[macKey(QString::fromStdString(change->mac))] = change;
}

void NetworkConfigBatch::dropChange(const std::string& mac) {
  std::lock_guard<std::mutex> lock(changesMutex_);
  changes_.erase(macKey(QString::fromStdString(mac)));
}

bool NetworkConfigBatch::pause(int ms) {
  std::unique_lock<std::mutex> lock(pauseMutex_);
  return !pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void NetworkConfigBatch::applyNetConfig(const Snapshot& snapshot) {
  int sent = 0;
  int index = 0;
  int lastLoginError = 0;
  for (const _update_Info& entry : snapshot.entries) {
    if (stopping_) break;
    const std::string mac = fieldText(entry.mac);
    const QString rowMac = QString::fromStdString(mac);
    dropChange(mac);
    const zyr::SecretText& password = entry.password;
    const int login = zyr::DeviceManager::instance().login(mac, entry.user, password.get());
    if (login != 0) {
      lastLoginError = login;
      post([rowMac, login](BatchHost& host) { host.setResultFail(rowMac, BatchFrame::loginResultText(login)); });
      continue;
    }
    ++sent;
    auto change = std::make_shared<CONFIG_NET_INFO>();
    change->mac = mac;
    change->previousDhcp = entry.dhcp != 0;
    change->previousIp = fieldText(entry.ip);
    change->previousMask = fieldText(entry.mask);
    change->previousGateway = fieldText(entry.gateway);
    int result = 0;
    if (snapshot.autoMode) {
      change->dhcp = true;
      storeChange(change);
      // The device keeps what it has until its DHCP server answers; the triple is not checked.
      result = CDrelixManage::Instance().SetDeviceConfig(mac, change->previousIp, change->previousMask,
                                                         change->previousGateway, password.get(), true);
    } else {
      std::uint32_t address = 0, mask = 0, gateway = 0;
      snapshot.range.addressAt(index, address, mask, gateway);
      // Only a device that was reached uses up an address of the range.
      ++index;
      change->ip = NetConfigRange::dottedText(NetConfigRange::toHostOrder(address)).toStdString();
      change->mask = NetConfigRange::dottedText(NetConfigRange::toHostOrder(mask)).toStdString();
      change->gateway = NetConfigRange::dottedText(NetConfigRange::toHostOrder(gateway)).toStdString();
      storeChange(change);
      result = CDrelixManage::Instance().SetDeviceConfig(mac, change->ip, change->mask, change->gateway, password.get(),
                                                         false);
    }
    if (result != 0) {
      // Refused or unanswered: the device keeps its settings, and its row says so now.
      ZYR_LOG(2, "network settings not taken, mac: %s, result: %d", mac.c_str(), result);
      dropChange(mac);
      post([rowMac](BatchHost& host) { host.setResultFail(rowMac, text("IDCS_CONFIG_SET_FAIL")); });
    }
    if (!pause(kDevicePauseMs)) break;
  }
  // The batch lives as long as its host, which post waits for.
  post([this, sent, lastLoginError](BatchHost&) { onWorkerDone(sent, lastLoginError); });
}

void NetworkConfigBatch::onWorkerDone(int sent, int lastLoginError) {
  BatchHost* const host = host_.get();
  if (!host || !running_) return;
  bool pending = false;
  {
    std::lock_guard<std::mutex> lock(changesMutex_);
    for (const auto& [mac, change] : changes_) pending = pending || change->state != kConfigSeen;
  }
  if (!pending) {
    if (sent == 0 && lastLoginError != 0) {
      // No device was reached: one word for all, besides the rows' own texts.
      host->showMessageBox(QLatin1String(kWarningIconPath), text("IDCS_WARNING"),
                           BatchFrame::loginResultText(lastLoginError), false);
    }
    finish();
    return;
  }
  CDrelixManage& search = CDrelixManage::Instance();
  const int period = search.IsAutoSearch() ? search.GetAutoPeriod() : 0;
  // Without automatic search nothing would show the changes: one search is asked for.
  if (period <= 0) search.SearchManual();
  confirming_ = true;
  timer_.start(confirmTimeoutMs(period));
}

bool NetworkConfigBatch::checkNetInfoConfigSucceed(bool dhcp, const QString& mac, const QString& ip,
                                                   const QString& mask, const QString& gateway) {
  ChangePtr change;
  bool allSeen = true;
  {
    std::lock_guard<std::mutex> lock(changesMutex_);
    const auto it = changes_.find(macKey(mac));
    if (it == changes_.end() || it->second->state == kConfigSeen) return false;
    change = it->second;
    if (change->dhcp) {
      if (!dhcp) return false;
      change->state = kConfigSeen;
    } else {
      if (ip.toStdString() != change->ip || mask.toStdString() != change->mask ||
          gateway.toStdString() != change->gateway)
        return false;
      change->state = kConfigSeen;
    }
    for (const auto& [key, other] : changes_) allSeen = allSeen && other->state == kConfigSeen;
  }
  if (change->dhcp) {
    ZYR_LOG(1, "enable dhcp succeed, mac: %s", change->mac.c_str());
  } else {
    ZYR_LOG(1, "device current configuration, mac: %s, ip: %s, mask: %s, getway: %s", mac.toStdString().c_str(),
            ip.toStdString().c_str(), mask.toStdString().c_str(), gateway.toStdString().c_str());
    ZYR_LOG(1, "device previous configuration, mac: %s, ip: %s, mask: %s, getway: %s", change->mac.c_str(),
            change->previousIp.c_str(), change->previousMask.c_str(), change->previousGateway.c_str());
  }
  // Every change has shown up once the worker is through: nothing is left to wait for.
  if (allSeen && confirming_) {
    post([this](BatchHost&) { settleAtTimeout(); });
  }
  return true;
}

void NetworkConfigBatch::settleAtTimeout() {
  timer_.stop();
  if (!running_ || !confirming_) return;
  std::map<QString, ChangePtr> changes;
  {
    std::lock_guard<std::mutex> lock(changesMutex_);
    changes.swap(changes_);
  }
  for (const auto& [mac, change] : changes) checkNetConfigAtTimeout(change);
  finish();
}

void NetworkConfigBatch::checkNetConfigAtTimeout(const ChangePtr& change) {
  BatchHost* const host = host_.get();
  if (!host || !change || change->state == kConfigSeen) return;
  const QString mac = QString::fromStdString(change->mac);
  const OnliveDeviceInfoPtr device = host->findDeviceByMac(mac);
  const bool taken =
      device && (change->dhcp ? device->dhcpSwitch
                              : device->ip.toStdString() == change->ip && device->mask.toStdString() == change->mask &&
                                    device->route.toStdString() == change->gateway);
  if (taken)
    host->setResultSuccess(mac, text("IDCS_SUCCESS_SET"));
  else
    host->setResultFail(mac, text("IDCS_CONFIG_SET_FAIL"));
}

void NetworkConfigBatch::finish() {
  running_ = false;
  confirming_ = false;
  BatchHost* const host = host_.get();
  if (host && host->endBusy(token_)) token_ = BusyState::kNoToken;
}

void NetworkConfigBatch::stopAndJoin() {
  {
    std::lock_guard<std::mutex> lock(pauseMutex_);
    stopping_ = true;
  }
  pauseWake_.notify_all();
  worker_.stop();
  timer_.stop();
}
