#include "app/batches/VideoStreamConfigBatch.h"

#include "app/batches/SetReplyCallback.h"
#include "app/model/UpdateInfo.h"
#include "core/text/CMarkupSTL.h"
#include "device/manager/DeviceManager.h"
#include "log/LogObject.h"
#include "pages/DeviceVideoConfigPage.h"

namespace {

// The page check's result for a bit rate outside the camera's range.
constexpr int kBitRateOutOfRange = 2;

}  // namespace

QString VideoStreamConfigBatch::checkErrorKey(int check) {
  switch (check) {
    case DeviceVideoConfigPage::kValid:
      return QString();
    case kBitRateOutOfRange:
      return QStringLiteral("IDCS_CODE_RATE_OVER");
    case DeviceVideoConfigPage::kGopOutOfRange:
      return QStringLiteral("IDCS_I_SPACE_RANGE_ERROR");
    default:
      return QStringLiteral("IDCS_INCOMPLETE_INFO");
  }
}

QString VideoStreamConfigBatch::pageCheck() {
  const BatchHost* host = host_.get();
  if (!host || !host->checkedDevicesShareModel()) return QStringLiteral("IDCS_CHOOSE_SAME_DEVICE");
  if (const QString error = checkErrorKey(page_.checkConfig()); !error.isEmpty()) return error;
  CMarkupSTL doc;
  if (!page_.buildConfigXml(doc)) return QStringLiteral("IDCS_INCOMPLETE_INFO");
  body_ = doc.GetDoc();
  // The body is the cameras' configuration: only its size goes to the log.
  ZYR_LOG(1, "video stream request of %zu bytes", body_.size());
  return QString();
}

void VideoStreamConfigBatch::send(const _update_Info& entry) {
  BatchHost* const host = host_.get();
  if (!host) return;
  const QString mac = QString::fromUtf8(entry.mac);
  const int queued = zyr::DeviceManager::instance().setVideoStreamConfigAsync(
      entry.mac, entry.user, entry.password.get(), body_, setReplyCallback(*host, mac, tally()));
  if (queued != 0) {
    ZYR_LOG(2, "video streams of %s not queued: %d", entry.mac, queued);
    markSetReply(*host, mac, queued);
    recordOutcome(BatchTally::Outcome::kFailed);
  }
}
