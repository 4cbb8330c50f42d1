#include "app/ImageConfigBatch.h"

#include "app/Movanta.h"
#include "app/model/UpdateInfo.h"
#include "core/text/CMarkupSTL.h"
#include "core/threads/MainThread.h"
#include "device/manager/DeviceManager.h"
#include "pages/DeviceImageConfig.h"
#include "platform/log/LogObject.h"

QString ImageConfigBatch::pageCheck() {
  CMarkupSTL doc;
  if (!page_.buildConfigXml(doc)) return QStringLiteral("IDS_INVALID_CONFIG_PARAMETER");
  body_ = doc.GetDoc();
  // The body is the cameras' configuration: only its size goes to the log.
  ZYR_LOG(1, "image configuration request of %zu bytes", body_.size());
  return QString();
}

void ImageConfigBatch::send(const _update_Info& entry) {
  Movanta* const window = window_.data();
  if (!window) return;
  const QString mac = QString::fromUtf8(entry.mac);
  const QPointer<Movanta> guard(window);
  const int queued = zyr::DeviceManager::instance().setImageConfigAsync(
      entry.mac, entry.user, entry.password, body_,
      [guard, mac](const std::string&, int status, const XmlDocPtr&) {
        // The manager's worker: the row changes later, on the GUI thread, while the window lives.
        zyr::MainThread::instance()->doClosureTask([guard, mac, status] {
          if (Movanta* alive = guard.data()) alive->onSetImageConfigReply(mac, status);
        });
      },
      DeviceImageConfig::kImageChannel);
  if (queued != 0) {
    ZYR_LOG(2, "image configuration of %s not queued: %d", entry.mac, queued);
    window->onSetImageConfigReply(mac, queued);
  }
}
