#include "app/batches/MovantaUpgradeListener.h"

#include <QString>

#include "app/Movanta.h"
#include "core/threads/MainThread.h"

MovantaUpgradeListener::MovantaUpgradeListener(Movanta* window) : window_(window) {}

void MovantaUpgradeListener::onUpgradeAttempt(const std::string& mac) {
  const QString key = QString::fromStdString(mac);
  zyr::MainThread::instance()->doClosureTask([window = window_, key] {
    if (Movanta* alive = window.data()) alive->onUpgradeProgress(key);
  });
}

void MovantaUpgradeListener::onUpgradeProgress(const std::string& mac, int percent) {
  const QString key = QString::fromStdString(mac);
  zyr::MainThread::instance()->doClosureTask([window = window_, key, percent] {
    if (Movanta* alive = window.data()) alive->onUpgradePercent(key, percent);
  });
}

void MovantaUpgradeListener::onUpgradeFinished(const std::string& mac, int status) {
  const QString key = QString::fromStdString(mac);
  zyr::MainThread::instance()->doClosureTask([window = window_, key, status] {
    if (Movanta* alive = window.data()) alive->onUpgradeResult(key, status);
  });
}
