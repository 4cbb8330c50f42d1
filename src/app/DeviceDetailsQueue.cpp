#include "app/DeviceDetailsQueue.h"

#include <algorithm>
#include <utility>

DeviceDetailsQueue::DeviceDetailsQueue(Start start, QObject* parent) : QObject(parent), start_(std::move(start)) {
  nextStart_.setSingleShot(true);
  connect(&nextStart_, &QTimer::timeout, this, [this] { startDue(); });
}

void DeviceDetailsQueue::setLimits(int inFlight, int perSecond) {
  inFlightLimit_ = std::max(inFlight, 1);
  intervalMs_ = 1000 / std::max(perSecond, 1);
  startDue();
}

void DeviceDetailsQueue::add(const QString& mac) {
  if (mac.isEmpty() || queuedMacs_.contains(mac) || running_.contains(mac)) return;
  queue_.push_back(mac);
  queuedMacs_.insert(mac);
  // A burst of new rows asks for one start here; the rest follow from the timer.
  if (!nextStart_.isActive()) startDue();
}

void DeviceDetailsQueue::finished(const QString& mac) {
  running_.remove(mac);
  if (!nextStart_.isActive()) startDue();
}

void DeviceDetailsQueue::clear() {
  queue_.clear();
  queuedMacs_.clear();
  nextStart_.stop();
}

void DeviceDetailsQueue::startDue() {
  while (!queue_.empty() && inFlight() < inFlightLimit_) {
    if (sinceLastStart_.isValid()) {
      const qint64 wait = intervalMs_ - sinceLastStart_.elapsed();
      if (wait > 0) {
        nextStart_.start(static_cast<int>(wait));
        return;
      }
    }
    const QString mac = queue_.front();
    queue_.pop_front();
    queuedMacs_.remove(mac);
    // Marked first: a start function that finishes at once leaves no MAC behind.
    running_.insert(mac);
    if (start_(mac))
      sinceLastStart_.start();
    else
      running_.remove(mac);
  }
}
