#include "app/batches/ImageConfigBatch.h"

#include "app/batches/SetReplyCallback.h"
#include "app/model/UpdateInfo.h"
#include "core/text/CMarkupSTL.h"
#include "core/text/Language.h"
#include "device/manager/DeviceManager.h"
#include "log/LogObject.h"
#include "pages/DeviceImageConfig.h"

QString ImageConfigBatch::pageCheck() {
  const BatchHost* const host = host_.get();
  const OnliveDeviceInfoPtr shown = host ? host->findDeviceByMac(page_.loadedMac()) : nullptr;
  if (!shown) return QStringLiteral("IDS_INVALID_CONFIG_PARAMETER");
  model_ = shown->productModel;
  series_ = shown->typeCode;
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
  const OnliveDeviceInfoPtr device = host->findDeviceByMac(mac);
  if (!device || device->productModel != model_ || device->typeCode != series_) {
    ZYR_LOG(2, "image configuration of %s not sent: another model than the shown camera's", entry.mac);
    host->setResultFail(mac, zyr::Language::instance().text("IDCS_CHOOSE_SAME_DEVICE"));
    recordOutcome(BatchTally::Outcome::kFailed);
    return;
  }
  const int queued = zyr::DeviceManager::instance().setImageConfigAsync(
      entry.mac, entry.user, entry.password.get(), body_, setReplyCallback(*host, mac, tally()),
      DeviceImageConfig::kImageChannel);
  if (queued != 0) {
    ZYR_LOG(2, "image configuration of %s not queued: %d", entry.mac, queued);
    markSetReply(*host, mac, queued);
    recordOutcome(BatchTally::Outcome::kFailed);
  }
}
