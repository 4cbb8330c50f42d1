#include "app/batches/MovantaUpgradeListener.h"

#include <QString>

#include "app/batches/FirmwareUpgradeBatch.h"
#include "core/threads/MainThread.h"

MovantaUpgradeListener::MovantaUpgradeListener(BatchHost& host, FirmwareUpgradeBatch& batch)
    : host_(host), batch_(batch) {}

void MovantaUpgradeListener::onUpgradeAttempt(const std::string& mac) {
  const QString key = QString::fromStdString(mac);
  zyr::MainThread::instance()->doClosureTask([host = host_, batch = &batch_, key] {
    if (host) batch->onAttempt(key);
  });
}

void MovantaUpgradeListener::onUpgradeProgress(const std::string& mac, int percent) {
  const QString key = QString::fromStdString(mac);
  zyr::MainThread::instance()->doClosureTask([host = host_, batch = &batch_, key, percent] {
    if (host) batch->onPercent(key, percent);
  });
}

void MovantaUpgradeListener::onUpgradeFinished(const std::string& mac, int status) {
  const QString key = QString::fromStdString(mac);
  zyr::MainThread::instance()->doClosureTask([host = host_, batch = &batch_, key, status] {
    if (host) batch->onResult(key, status);
  });
}
