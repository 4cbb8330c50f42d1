#include "app/batches/ImageConfigBatch.h"

#include "app/batches/SetReplyCallback.h"
#include "app/model/UpdateInfo.h"
#include "core/text/CMarkupSTL.h"
#include "device/manager/DeviceManager.h"
#include "pages/DeviceImageConfig.h"
#include "log/LogObject.h"

QString ImageConfigBatch::pageCheck() {
  CMarkupSTL doc;
  if (!page_.buildConfigXml(doc)) return QStringLiteral("IDS_INVALID_CONFIG_PARAMETER");
  body_ = doc.GetDoc();
  // The body is the cameras' configuration: only its size goes to the log.
  ZYR_LOG(1, "image configuration request of %zu bytes", body_.size());
  return QString();
}

void ImageConfigBatch::send(const _update_Info& entry) {
  BatchHost* const host = host_.get();
  if (!host) return;
  const QString mac = QString::fromUtf8(entry.mac);
  const int queued = zyr::DeviceManager::instance().setImageConfigAsync(
      entry.mac, entry.user, entry.password.get(), body_, setReplyCallback(*host, mac), DeviceImageConfig::kImageChannel);
  if (queued != 0) {
    ZYR_LOG(2, "image configuration of %s not queued: %d", entry.mac, queued);
    markSetReply(*host, mac, queued);
  }
}
