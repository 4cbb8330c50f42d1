// What the search does not tell: each new camera's name, read through the session pool a few at a
// time, the cameras' current time, read on the window's time thread, and the security questions
// that follow an activation. The rows change only on the GUI thread.
#include <QTabWidget>

#include "app/DeviceDetailsQueue.h"
#include "app/Movanta.h"
#include "app/batches/ActivationBatch.h"
#include "app/batches/SessionWorkPool.h"
#include "app/model/DeviceLoginRecord.h"
#include "app/model/MacKey.h"
#include "app/tree/DeviceList.h"
#include "device/http/DeviceInfoDocument.h"
#include "log/LogObject.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace dc = devicecolumns;

void Movanta::postDeviceDetails(const QString& mac) {
  if (!stopping_ && detailsQueue_) detailsQueue_->add(mac);
}

bool Movanta::startDeviceDetails(const QString& mac) {
  if (stopping_) return false;
  // A row gone before its turn, or a device that is no camera, costs no connection.
  const OnliveDeviceInfoPtr device = findDeviceByMac(mac);
  if (!device || device->typeCode != DeviceTypeCode::kIpc) return false;
  std::string user;
  zyr::SecretText password;
  getBatchUserPassword(user, password);
  return sessionPool_->post([this, mac, user, password] {
    refreshDeviceInfo(mac, user, password);
    // After the name: the queue's next start comes behind it on the GUI thread.
    postClosure([this, mac] {
      if (!stopping_) detailsQueue_->finished(mac);
    });
  });
}

void Movanta::refreshDeviceInfo(const QString& mac, const std::string& user, const zyr::SecretText& password) {
  if (stopping_) return;
  const OnliveDeviceInfoPtr device = deviceList_->records().findFromAnyThread(mac);
  if (!device) {
    ZYR_LOG(2, "not found device, mac: %s", mac.toUtf8().constData());
    return;
  }
  if (device->typeCode != DeviceTypeCode::kIpc) return;
  MOVANTA::DEVICE_LOGIN_INFO info;
  if (!makeDeviceLoginInfo(*device, user, password, info)) {
    ZYR_LOG(2, "device details of %s not read: the credentials do not fit", info.mac.c_str());
    return;
  }
  CMarkupSTL reply;
  if (!CDeviceManager::GetInstance()->GetDeviceInfo(info, reply) || stopping_) return;
  // Whatever answers at the device's address must be that device: a device that took over the
  // address of another must not rename its row.
  const std::string answeredBy = DeviceInfoDocument::field(reply, "mac");
  if (!answeredBy.empty() && macKey(QString::fromStdString(answeredBy)) != macKey(mac)) {
    ZYR_LOG(2, "device details of %s answered by %s, dropped", info.mac.c_str(), answeredBy.c_str());
    return;
  }
  const QString name = QString::fromStdString(CDeviceManager::ParseDeviceName(reply));
  if (name.isEmpty() || stopping_) return;
  // The record and the row belong to the GUI thread: the name is written there.
  postClosure([this, mac, device, name] {
    if (stopping_) return;
    if (findDeviceByMac(mac) == device) device->devName = name;
    setDeviceName(mac, name);
  });
}

void Movanta::slot_handleDevTimeTimer() {
  if (pendingTimeQueries_ > 0 || !tree_ || tree_->isColumnHidden(dc::kDeviceTime)) return;
  std::string user;
  zyr::SecretText password;
  getBatchUserPassword(user, password);
  deviceList_->records().forEach([&](const OnliveDeviceInfoPtr& device) {
    if (deviceTimeThread_.postTask([this, device, user, password] { queryDeviceTime(device, user, password); }))
      ++pendingTimeQueries_;
  });
}

void Movanta::queryDeviceTime(const OnliveDeviceInfoPtr& device, const std::string& user,
                              const zyr::SecretText& password) {
  --pendingTimeQueries_;
  if (stopping_ || !device || device->typeCode != DeviceTypeCode::kIpc) return;
  MOVANTA::DEVICE_LOGIN_INFO info;
  if (!makeDeviceLoginInfo(*device, user, password, info)) return;
  std::string time;
  if (!CDeviceManager::GetInstance()->GetDeviceTime(info, time) || stopping_ || time.empty()) return;
  const QString mac = device->mac;
  const QString shown = QString::fromStdString(time);
  postClosure([this, mac, device, shown] {
    if (stopping_) return;
    // A reply for a record the list no longer holds may come from whatever device now answers
    // at the old address: only the answer for the listed record is shown.
    const OnliveDeviceInfoPtr current = findDeviceByMac(mac);
    QTreeWidgetItem* row = findItemByMac(mac);
    if (!row || !current || current->ip != device->ip || current->ip2 != device->ip2) return;
    const QSignalBlocker blocker(tree_);
    row->setText(dc::kDeviceTime, shown);
  });
}
