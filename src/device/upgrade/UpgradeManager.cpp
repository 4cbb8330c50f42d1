#include "device/upgrade/UpgradeManager.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <climits>

#include "core/text/StringUtil.h"
#include "log/LogObject.h"

namespace {

bool sameMac(const std::string& a, const std::string& b) {
  return a.size() == b.size() && zyr::toUpperCopy(a) == zyr::toUpperCopy(b);
}

bool isSetAddress(const std::string& ip) { return !ip.empty() && ip != "0.0.0.0"; }

bool isLive(const UpgradeTaskPtr& task) { return task && !task->isFinished() && !task->isCancelled(); }

}  // namespace

UpgradeManager::UpgradeManager() = default;

UpgradeManager::~UpgradeManager() { stopAndWait(); }

UpgradeManager& UpgradeManager::instance() {
  static UpgradeManager manager;
  return manager;
}

// ---- listeners ----

void UpgradeManager::addListener(UpgradeListener* listener) {
  if (!listener) return;
  std::lock_guard guard(listeners_);
  if (!listeners_.contains(listener)) listeners_.pushBack(listener);
}

void UpgradeManager::removeListener(UpgradeListener* listener) {
  listeners_.removeIf([listener](UpgradeListener* const& item) { return item == listener; });
}

void UpgradeManager::onUpgradeAttempt(const std::string& mac) {
  listeners_.forEachWhile([&](UpgradeListener*& listener) {
    listener->onUpgradeAttempt(mac);
    return true;
  });
}

void UpgradeManager::onUpgradeProgress(const std::string& mac, int percent) {
  listeners_.forEachWhile([&](UpgradeListener*& listener) {
    listener->onUpgradeProgress(mac, percent);
    return true;
  });
}

void UpgradeManager::onUpgradeFinished(const std::string& mac, int status) {
  // Only the task that ended leaves: a newer task for the same device may already be listed.
  tasks_.removeIf([&](const UpgradeTaskPtr& task) { return task && task->isFinished() && sameMac(task->mac(), mac); },
                  1);
  listeners_.forEachWhile([&](UpgradeListener*& listener) {
    listener->onUpgradeFinished(mac, status);
    return true;
  });
}

// ---- the package ----

int UpgradeManager::setPackageFile(const std::wstring& path) {
  const QString name = QString::fromStdWString(path);
  const std::string shown = name.toStdString();
  QFile file(name);
  std::shared_ptr<std::string> bytes;
  QString why;
  if (!file.open(QIODevice::ReadOnly)) {
    why = file.errorString();
  } else if (file.size() > INT_MAX) {
    // Block sizes and the recorder's block header are 32-bit.
    why = QStringLiteral("file too large");
  } else {
    try {
      bytes = std::make_shared<std::string>(static_cast<std::size_t>(file.size()), '\0');
      const qint64 read = bytes->empty() ? 0 : file.read(bytes->data(), static_cast<qint64>(bytes->size()));
      if (read != static_cast<qint64>(bytes->size())) why = file.errorString();
    } catch (const std::bad_alloc&) {
      why = QStringLiteral("out of memory");
    }
  }
  if (!why.isEmpty() || !bytes) {
    ZYR_LOG(3, "read file exception %s, path: %s", why.toStdString().c_str(), shown.c_str());
    return kUpgradeInvalidPackage;
  }
  ZYR_LOG(2, "package: %s", shown.c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  package_ = std::move(bytes);
  return 0;
}

UpgradePackagePtr UpgradeManager::package() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return package_;
}

void UpgradeManager::setSettings(const UpgradeSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  settings_ = settings;
}

UpgradeSettings UpgradeManager::currentSettings() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (settings_) return *settings_;
  }
  return UpgradeSettings::load();
}

// ---- tasks ----

bool UpgradeManager::addTask(const zyr::DeviceInfoPtr& device, const std::string& user, const std::string& password,
                             int type, int mode) {
  if (!device || device->mac.empty()) return false;
  UpgradeTaskPtr task;
  {
    std::lock_guard guard(tasks_);
    const UpgradeTaskPtr listed =
        tasks_.findIf([&](const UpgradeTaskPtr& t) { return t && sameMac(t->mac(), device->mac); }, nullptr);
    if (isLive(listed)) {
      listed->setDeviceInfo(device);
      return true;
    }
    // One that ended or was stopped is replaced.
    if (listed) tasks_.removeIf([&](const UpgradeTaskPtr& t) { return t == listed; });
    task = std::make_shared<UpgradeTask>(this, user, password, device, type, mode);
    task->setPackage(package()).setCoordinator(this);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (settings_) task->setSettings(*settings_);
    }
    tasks_.pushBack(task);
  }
  pool_.addTask([this, task] { runTask(task); });
  return true;
}

UpgradeTaskPtr UpgradeManager::takeTask(const std::string& mac) {
  UpgradeTaskPtr taken;
  tasks_.removeIf([&](const UpgradeTaskPtr& t) { return t && sameMac(t->mac(), mac); },
                  [&](UpgradeTaskPtr& t) { taken = t; }, 1);
  if (taken) taken->cancel();
  return taken;
}

UpgradeTaskPtr UpgradeManager::findTask(const std::string& mac) const {
  return tasks_.findIf([&](const UpgradeTaskPtr& t) { return t && sameMac(t->mac(), mac); }, nullptr);
}

bool UpgradeManager::forEachTask(const std::function<bool(const UpgradeTaskPtr&)>& predicate) {
  if (!predicate) return false;
  tasks_.forEachWhile([&](UpgradeTaskPtr& task) { return predicate(task); });
  return true;
}

bool UpgradeManager::hasTask(const std::string& mac) const { return findTask(mac) != nullptr; }

void UpgradeManager::notifyDeviceOnline(const std::string& mac) {
  if (const UpgradeTaskPtr task = findTask(mac)) task->notifyDeviceOnline();
}

void UpgradeManager::notifyDeviceOffline(const std::string& mac) {
  if (const UpgradeTaskPtr task = findTask(mac)) task->notifyDeviceOffline();
}

void UpgradeManager::updateDeviceInfo(const zyr::DeviceInfoPtr& device) {
  if (!device) return;
  if (const UpgradeTaskPtr task = findTask(device->mac)) task->setDeviceInfo(device);
}

// ---- the batch ----

bool UpgradeManager::isUpgrading() const { return pool_.isRunning() && !tasks_.empty(); }

void UpgradeManager::start() {
  cancelled_ = false;
  const UpgradePackagePtr held = package();
  tasks_.forEachWhile([&](UpgradeTaskPtr& task) {
    if (task && !task->hasPackage()) task->setPackage(held);
    return true;
  });
  restartPool_.start();
  pool_.start();
}

void UpgradeManager::stop() {
  cancelled_ = true;
  tasks_.forEachWhile([](UpgradeTaskPtr& task) {
    if (task) task->cancel();
    return true;
  });
  // The transfers first: one that ends now may still hand its restart wait to the second pool.
  pool_.stop();
  restartPool_.stop();
  // The pools dropped the tasks and restart waits they had not started: those end here, each
  // through onUpgradeFinished, which takes it out of the list. Collected first: the report runs
  // outside the list's lock.
  std::vector<UpgradeTaskPtr> waiting;
  tasks_.forEachWhile([&](UpgradeTaskPtr& task) {
    if (task && !task->isFinished()) waiting.push_back(task);
    return true;
  });
  for (const UpgradeTaskPtr& task : waiting) {
    if (task->finishUnstarted(kUpgradeFailed))
      ZYR_LOG(2, "upgrade cancelled before it began, mac: %s", task->mac().c_str());
    else if (task->abandonRestart(kUpgradeFailed))
      ZYR_LOG(2, "upgrade cancelled before its restart wait, mac: %s", task->mac().c_str());
  }
}

void UpgradeManager::stopAndWait() {
  stop();
  tasks_.clear();
  std::lock_guard<std::mutex> lock(claimsMutex_);
  claims_.clear();
}

void UpgradeManager::runTask(const UpgradeTaskPtr& task) {
  if (!task) return;
  waitDeviceIp2Change(task);
  // The blocks went through: the wait for the restart gives this worker back for the next device.
  if (task->runUntilRestart()) restartPool_.addTask([task] { task->finishRestart(); });
}

// ---- addresses ----

bool UpgradeManager::heldByEarlierTask(const std::string& mac, const std::string& address) const {
  std::lock_guard guard(tasks_);
  for (const UpgradeTaskPtr& task : tasks_.container()) {
    const zyr::DeviceInfoPtr device = task ? task->deviceInfo() : nullptr;
    if (!device) continue;
    if (sameMac(device->mac, mac)) break;  // the tasks after this one do not count
    if (isLive(task) && ((isSetAddress(device->ip2) && device->ip2 == address) || device->ip == address)) return true;
  }
  return false;
}

std::string UpgradeManager::claimAddress(const std::string& mac, const std::vector<std::string>& candidates) {
  std::lock_guard<std::mutex> lock(claimsMutex_);
  for (const std::string& address : candidates) {
    if (address.empty()) continue;
    bool taken = false;
    for (const auto& [holder, held] : claims_)
      if (held == address && !sameMac(holder, mac)) taken = true;
    if (taken || heldByEarlierTask(mac, address)) continue;
    claims_[zyr::toUpperCopy(mac)] = address;
    return address;
  }
  return {};
}

void UpgradeManager::releaseAddress(const std::string& mac) {
  std::lock_guard<std::mutex> lock(claimsMutex_);
  claims_.erase(zyr::toUpperCopy(mac));
}

void UpgradeManager::waitDeviceIp2Change(const UpgradeTaskPtr& task) {
  zyr::DeviceInfo device;
  if (!task->getDeviceInfo(device)) {
    ZYR_LOG(3, "invalid device info");
    return;
  }
  const UpgradeSettings settings = currentSettings();
  ZYR_LOG(1, "wait ip2 change, mac: %s, timeout: %ds", device.mac.c_str(), settings.ip2ChangeMs / 1000);
  const auto begin = std::chrono::steady_clock::now();
  for (;;) {
    if (task->isCancelled() || cancelled_) {
      ZYR_LOG(2, "upgrade canceled, mac: %s", device.mac.c_str());
      return;
    }
    task->getDeviceInfo(device);
    // An unset second address is shared by nobody; only an earlier task makes this one wait.
    if (!isSetAddress(device.ip2) || !heldByEarlierTask(device.mac, device.ip2)) {
      ZYR_LOG(1, "no repeat ip2: %s, mac: %s", device.ip2.c_str(), device.mac.c_str());
      return;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    if (waited.count() >= settings.ip2ChangeMs) {
      ZYR_LOG(2, "wait ip2 change timeout, ip2: %s, mac: %s", device.ip2.c_str(), device.mac.c_str());
      return;
    }
    task->pause(std::max(settings.ip2PollMs, 1));
  }
}
