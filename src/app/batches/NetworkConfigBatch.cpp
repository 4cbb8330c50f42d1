#include "app/batches/NetworkConfigBatch.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/Movanta.h"
#include "app/model/MacKey.h"
#include "core/crypto/Wiped.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/manager/DeviceManager.h"
#include "device/search/CDrelixManage.h"
#include "pages/DeviceNetConfigDlg.h"
#include "log/LogObject.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

QString text(const char* key) { return zyr::Language::instance().text(key); }

template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

NetworkConfigBatch::NetworkConfigBatch(Movanta& window, DeviceNetConfigDlg& page, QTimer& timer)
    : window_(&window), page_(page), timer_(timer) {}

NetworkConfigBatch::~NetworkConfigBatch() { stopAndJoin(); }

int NetworkConfigBatch::confirmTimeoutMs(int searchPeriodSeconds) {
  return std::max(kConfirmTimeoutMs, searchPeriodSeconds * 1000) + kConfirmMarginMs;
}

bool NetworkConfigBatch::prepare(int tickedCount) {
  Movanta* const window = window_.data();
  if (!window) return false;
  snapshot_ = Snapshot{};
  snapshot_.autoMode = page_.isAutoMode();
  if (!snapshot_.autoMode) {
    QString message;
    const int checked = page_.checkConfig(tickedCount, message);
    if (checked == DeviceNetConfigDlg::kCheckError) {
      Movanta::showMessage(window, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), message);
      return false;
    }
    if (checked == DeviceNetConfigDlg::kCheckWarning &&
        Movanta::showMessage(window, QLatin1String(kWarningIconPath), text("IDCS_WARNING"), message, true) != 1)
      return false;
    snapshot_.range = page_.storedRange();
  }
  return true;
}

void NetworkConfigBatch::send(const _update_Info& entry) { snapshot_.entries.push_back(entry); }

void NetworkConfigBatch::start() {
  Movanta* const window = window_.data();
  if (!window) return;
  if (snapshot_.entries.empty()) {
    Movanta::showMessage(window, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text("IDCS_NO_DEVICE_TO_SET"));
    return;
  }
  // The worker of the last batch has ended (its batch settled), but its thread is still to join.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard<std::mutex> lock(changesMutex_);
    changes_.clear();
  }
  running_ = true;
  confirming_ = false;
  timer_.stop();
  token_ = window->beginBusy();
  stopping_ = false;
  worker_ = std::thread([this, snapshot = std::move(snapshot_)] { applyNetConfig(snapshot); });
  snapshot_ = Snapshot{};
}

void NetworkConfigBatch::post(std::function<void(Movanta&)> call) {
  zyr::MainThread::instance()->postClosureTask([window = window_, call = std::move(call)] {
    if (Movanta* alive = window.data()) call(*alive);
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
      post([rowMac, login](Movanta& window) { window.setResultFail(rowMac, Movanta::loginResultText(login)); });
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
      post([rowMac](Movanta& window) { window.setResultFail(rowMac, text("IDCS_CONFIG_SET_FAIL")); });
    }
    if (!pause(kDevicePauseMs)) break;
  }
  post([sent, lastLoginError](Movanta& window) { window.networkBatch().onWorkerDone(sent, lastLoginError); });
}

void NetworkConfigBatch::onWorkerDone(int sent, int lastLoginError) {
  Movanta* const window = window_.data();
  if (!window || !running_) return;
  bool pending = false;
  {
    std::lock_guard<std::mutex> lock(changesMutex_);
    for (const auto& [mac, change] : changes_) pending = pending || change->state != kConfigSeen;
  }
  if (!pending) {
    if (sent == 0 && lastLoginError != 0) {
      // No device was reached: one word for all, besides the rows' own texts.
      Movanta::showMessage(window, QLatin1String(kWarningIconPath), text("IDCS_WARNING"),
                           Movanta::loginResultText(lastLoginError));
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
    post([](Movanta& window) { window.networkBatch().settleAtTimeout(); });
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
  Movanta* const window = window_.data();
  if (!window || !change || change->state == kConfigSeen) return;
  const QString mac = QString::fromStdString(change->mac);
  const OnliveDeviceInfoPtr device = window->findDeviceByMac(mac);
  const bool taken =
      device && (change->dhcp ? device->dhcpSwitch
                              : device->ip.toStdString() == change->ip && device->mask.toStdString() == change->mask &&
                                    device->route.toStdString() == change->gateway);
  if (taken)
    window->setResultSuccess(mac, text("IDCS_SUCCESS_SET"));
  else
    window->setResultFail(mac, text("IDCS_CONFIG_SET_FAIL"));
}

void NetworkConfigBatch::finish() {
  running_ = false;
  confirming_ = false;
  Movanta* const window = window_.data();
  if (window && window->endBusy(token_)) token_ = BusyState::kNoToken;
}

void NetworkConfigBatch::stopAndJoin() {
  {
    std::lock_guard<std::mutex> lock(pauseMutex_);
    stopping_ = true;
  }
  pauseWake_.notify_all();
  if (worker_.joinable()) worker_.join();
  timer_.stop();
}
