// The window's fixed layout, the uptime column that advances once a minute, and the preview start
// on the preview worker.
#include <QFrame>
#include <QTabWidget>
#include <algorithm>

#include "app/Movanta.h"
#include "app/model/PreviewRequest.h"
#include "app/model/UptimeText.h"
#include "app/preview/PreviewWorker.h"
#include "app/toolbar/SideToolbar.h"
#include "app/tree/DeviceList.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/buttons/ToolButton.h"
#include "widgets/frames/PageScrollArea.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace dc = devicecolumns;

namespace {

constexpr int kTitleHeight = 50;
constexpr int kSideWidth = 315;
constexpr int kTicksPerMinute = 60;
constexpr qlonglong kMinuteSeconds = 60;

}  // namespace

void Movanta::relayout(int w, int h) {
  if (!titleBar_) return;
  const bool side = sideToolbar_->isVisibleTo(this);
  titleBar_->setGeometry(0, 0, w, kTitleHeight);
  titleLabel_->setGeometry(0, 0, w, kTitleHeight);
  helpButton_->setGeometry(w - 147, 0, 34, 40);
  minButton_->setGeometry(w - 113, 0, 34, 40);
  maxButton_->setGeometry(w - 79, 0, 34, 40);
  closeButton_->setGeometry(w - 42, 0, 34, 40);
  bodyFrame_->setGeometry(0, kTitleHeight, w, h - kTitleHeight);
  refreshButton_->setGeometry(23, 54, refreshButton_->fontMetrics().horizontalAdvance(refreshButton_->text()) + 40, 30);
  allButton_->setGeometry(14, h - 290, 84, 30);
  clearButton_->setGeometry(109, h - 290, 84, 30);
  // As wide as its text needs, up to its old 136 pixels, so that the counters have room beside it
  // at the smallest window.
  sameButton_->setGeometry(
      204, h - 290, std::min(136, std::max(84, sameButton_->fontMetrics().horizontalAdvance(sameButton_->text()) + 32)),
      30);
  toolFrame_->setGeometry(6, 50, side ? w - 327 : w - 12, 38);
  sideToggle_->setGeometry(side ? w - 350 : w - 35, 57, 22, 22);
  tree_->setGeometry(5, 88, side ? w - 327 : w - 11, h - 384);
  separator_->setGeometry(6, h - 295, side ? w - 328 : w - 12, 1);
  if (side) sideToolbar_->setGeometry(w - 321, 50, kSideWidth, h - 306);
  tabFrame_->setGeometry(6, h - 256, w - 12, 250);
  tabWidget_->setGeometry(6, h - 251, w - 12, 245);
  layoutCounters();
  // The toolbar controls sit on the list tool bar.
  refreshButton_->raise();
  sideToggle_->raise();
}

void Movanta::layoutCounters() {
  if (!titleBar_) return;
  // The counters end where the list does and take the room their texts need, so that a count of
  // any length is read whole; the caption stands left of them.
  const bool side = sideToolbar_->isVisibleTo(this);
  const int right = (side ? width() - 331 : width() - 16);
  const int y = height() - 288;
  const auto widthOf = [](const ZYRLabel* label) { return label->fontMetrics().horizontalAdvance(label->text()) + 4; };
  int x = right;
  for (ZYRLabel* label : {totalLabel_, slashLabel_, checkedLabel_, chosenCaption_}) {
    const int labelWidth = widthOf(label);
    x -= labelWidth;
    label->setGeometry(x, y, labelWidth, 30);
  }
}

void Movanta::slot_timeout() {
  tick_ = (tick_ + 1) % kTicksPerMinute;
  if (tick_ != 0) return;
  // Cameras count their uptime on; the search tells the others' anew with each answer. The type
  // code decides, never the translated type text.
  const QSignalBlocker blocker(tree_);
  const auto advance = [this](const QString& mac, QTreeWidgetItem* row) {
    const OnliveDeviceInfoPtr device = findDeviceByMac(mac);
    if (!device || device->typeCode != DeviceTypeCode::kIpc) return true;
    const qlonglong uptime = device->runningTime.toLongLong() + kMinuteSeconds;
    device->runningTime = QString::number(uptime);
    row->setText(dc::kUptime, uptimeText(device->runningTime));
    row->setData(dc::kUptime, Qt::UserRole, uptime);
    return true;
  };
  // Rows the filters hide count on as well, so that they show the right time when shown again.
  deviceList_->forEachRow(advance);
}

void Movanta::startPreview(const _update_Info& request) {
  CDeviceManager* session = CDeviceManager::GetInstance();
  session->StopPreview();
  session->StartPreview(previewLoginInfo(request), request.rtsp != 0);
}

std::uint64_t Movanta::previewGeneration() const { return previewWorker_ ? previewWorker_->latest() : 0; }

int Movanta::tabIndexOf(const QWidget* page) const {
  if (!tabWidget_ || !page) return -1;
  for (int i = 0; i < tabWidget_->count(); ++i) {
    const auto* area = qobject_cast<const PageScrollArea*>(tabWidget_->widget(i));
    if (tabWidget_->widget(i) == page || (area && area->page() == page)) return i;
  }
  return -1;
}

QWidget* Movanta::currentPage() const {
  if (!tabWidget_) return nullptr;
  QWidget* current = tabWidget_->currentWidget();
  const auto* area = qobject_cast<const PageScrollArea*>(current);
  return area ? area->page() : current;
}
