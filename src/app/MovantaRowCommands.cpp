// The main window's reactions to the user's work on the device list: the three selection buttons,
// clicks, double clicks and the current row with the preview it starts, refresh and automatic
// refresh, maximise and the side-toolbar toggle.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QUrl>

#include "app/Movanta.h"
#include "app/model/MacKey.h"
#include "app/model/PreviewRequest.h"
#include "app/preview/PreviewWorker.h"
#include "app/toolbar/SideToolbar.h"
#include "app/tree/DeviceList.h"
#include "app/tree/VistaTreeWidgetItem.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/manager/DeviceManager.h"
#include "device/manager/WebPageOpener.h"
#include "device/search/CDrelixManage.h"
#include "log/LogObject.h"
#include "pages/CDeviceActivateDlg.h"
#include "pages/DeviceDatetimeDlg.h"
#include "pages/DeviceImageConfig.h"
#include "pages/DeviceOsdDlg.h"
#include "pages/DeviceVideoConfigPage.h"
#include "pages/DeviceZoneDlg.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/frames/NcFramelessHelper.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace dc = devicecolumns;

namespace {

QString text(const char* key) { return zyr::Language::instance().text(key); }

// The maximise button's sheet for its image: normal, hover, pressed and disabled side by side.
QString maxButtonSheet(const char* image) {
  return QStringLiteral(
             "ZYRButton { background: transparent;  border-image: url(:/skin/%1) 0 102 0 0; }"
             "ZYRButton:hover { border-image: url(:/skin/%1) 0 68 0 34; }"
             "ZYRButton:pressed { border-image: url(:/skin/%1) 0 34 0 68; }"
             "ZYRButton:disabled { border-image: url(:/skin/%1) 0 0 0 102; }")
      .arg(QLatin1String(image));
}

// The decimal value of a version text's leading digits; 0 when it has none.
int majorVersion(const QString& version) {
  int value = 0;
  for (const QChar c : version) {
    if (!c.isDigit()) break;
    value = value * 10 + c.digitValue();
  }
  return value;
}

bool isTicked(const QTreeWidgetItem* row) {
  return VistaTreeWidgetItem::isShownRow(row) && row->checkState(dc::kCheck) == Qt::Checked;
}

// Ticks or unticks every shown row; hidden rows keep their state. A tick changes no row's size or
// place, so the view is told once, by one repaint, instead of once per row.
void setShownChecks(QTreeWidget* tree, Qt::CheckState state) {
  {
    const QSignalBlocker blocker(tree);
    const QSignalBlocker modelBlocker(tree->model());
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = tree->topLevelItem(i);
      if (VistaTreeWidgetItem::isShownRow(row) && row->checkState(dc::kCheck) != state)
        row->setCheckState(dc::kCheck, state);
    }
  }
  tree->viewport()->update();
}

// The browser is a GUI-thread matter; the page is asked for on the search wrapper's worker.
bool openInBrowser(const QUrl& url) {
  if (!QCoreApplication::instance()) return false;
  zyr::MainThread::instance()->postClosureTask([url] { QDesktopServices::openUrl(url); });
  return true;
}

}  // namespace

void Movanta::connectRowCommands() {
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, &Movanta::slot_itemDoubleClicked);
  connect(tree_, &QTreeWidget::currentItemChanged, this, &Movanta::slot_currentItemChanged);
  zyr::setWebPageOpener(openInBrowser);
  setSameModelShared(false);
}

void Movanta::setSameModelShared(bool shared) {
  sameModelShared_ = shared;
  sameButton_->setEnabled(shared && !isBusy());
}

// ---- selection ----

bool Movanta::walkTickedModels(
    const std::function<void(const _DEVICE_ONLIVE_INFO_& device, QTreeWidgetItem* row)>& perDevice, QString* model,
    bool* anyTicked) const {
  bool first = true;
  bool same = true;
  int major = 0;
  DeviceTypeCode series = DeviceTypeCode::kUnknown;
  forEachItem([&](const QString& mac, QTreeWidgetItem* row) {
    if (!isTicked(row)) return true;
    const OnliveDeviceInfoPtr device = findDeviceByMac(mac);
    if (!device) return true;
    // Recorders and foreign cameras have none of the camera pages.
    const DeviceTypeCode type = device->typeCode;
    if (type == DeviceTypeCode::kDvr || type == DeviceTypeCode::kNvr || type == DeviceTypeCode::kOnvif) {
      same = false;
    } else if (first) {
      *model = device->productModel;
      major = majorVersion(device->version);
      series = type;
      first = false;
    } else {
      // The model text alone may repeat across series (a camera and an encoder of one name).
      same = type == series && device->productModel == *model && majorVersion(device->version) == major;
    }
    if (same && perDevice) perDevice(*device, row);
    return same;
  });
  *anyTicked = !first || !same;
  return same;
}

bool Movanta::checkSameModel(
    const std::function<void(const _DEVICE_ONLIVE_INFO_& device, QTreeWidgetItem* row)>& perDevice) {
  QString model;
  bool anyTicked = false;
  const bool same = walkTickedModels(perDevice, &model, &anyTicked) && anyTicked;
  commonModel_ = model;
  return same;
}

bool Movanta::checkedDevicesShareModel() const {
  QString model;
  bool anyTicked = false;
  return walkTickedModels(nullptr, &model, &anyTicked);
}

QString Movanta::pageDeviceMac(QTreeWidgetItem* clicked) const {
  if (!checkedDevicesShareModel()) return QString();
  // The device's own MAC text, as the device control knows it.
  const auto deviceMac = [this](const QString& key) {
    const OnliveDeviceInfoPtr device = findDeviceByMac(key);
    return device ? device->mac : QString();
  };
  if (clicked && isTicked(clicked)) return deviceMac(clicked->data(dc::kCheck, Qt::UserRole).toString());
  QString mac;
  forEachItem([&](const QString& key, QTreeWidgetItem* row) {
    if (isTicked(row)) mac = deviceMac(key);
    return mac.isEmpty();
  });
  return mac;
}

void Movanta::slot_btnAllClicked() {
  setShownChecks(tree_, Qt::Checked);
  // One walk over the ticked rows answers both whether they share a model and which camera is the
  // first of them.
  QString firstMac;
  const bool same = checkSameModel([&firstMac](const _DEVICE_ONLIVE_INFO_& device, QTreeWidgetItem*) {
    if (firstMac.isEmpty()) firstMac = device.mac;
  });
  setSameModelShared(same);
  // The video page shows the first ticked camera unless it already shows one.
  if (same && !firstMac.isEmpty() && videoPage_->mac().isEmpty()) videoPage_->loadConfig(firstMac);
  recountRows();
}

void Movanta::slot_btnClearCliceked() {
  setShownChecks(tree_, Qt::Unchecked);
  setSameModelShared(false);
  videoPage_->resetConfig();
  recountRows();
}

void Movanta::slot_btnSameClicked() {
  if (commonModel_.isEmpty()) return;
  const QSignalBlocker blocker(tree_);
  forEachItem([this](const QString& mac, QTreeWidgetItem* row) {
    if (!VistaTreeWidgetItem::isShownRow(row)) return true;
    const OnliveDeviceInfoPtr device = findDeviceByMac(mac);
    if (device && device->productModel == commonModel_ && row->checkState(dc::kCheck) != Qt::Checked)
      row->setCheckState(dc::kCheck, Qt::Checked);
    return true;
  });
  recountRows();
}

void Movanta::slot_itemClicked(QTreeWidgetItem* item, int column) {
  if (!item || column != dc::kCheck) return;
  // The device the pages show stands for every ticked one: the clicked row when it is ticked,
  // else the first ticked row; ticked devices of different models have no common page.
  QString pageMac;
  const bool same = checkSameModel([&](const _DEVICE_ONLIVE_INFO_& device, QTreeWidgetItem*) {
    if (pageMac.isEmpty()) pageMac = device.mac;
  });
  setSameModelShared(same);
  if (same && isTicked(item)) {
    if (const OnliveDeviceInfoPtr clicked = findDeviceByMac(item->data(dc::kCheck, Qt::UserRole).toString()))
      pageMac = clicked->mac;
  }
  if (same && !pageMac.isEmpty()) {
    imagePage_->loadConfig(pageMac);
    videoPage_->loadConfig(pageMac);
    osdPage_->loadConfig(pageMac);
    loadDateAndTime(pageMac);
  } else {
    imagePage_->resetConfig();
    videoPage_->resetConfig();
    zonePage_->resetConfig();
    datetimePage_->resetConfig();
    osdPage_->resetConfig();
    timeLoadingMac_.clear();
  }
  recountRows();
}

// ---- web page ----

void Movanta::slot_itemDoubleClicked(QTreeWidgetItem* item, int) {
  if (!item || isBusy()) return;
  const OnliveDeviceInfoPtr device = findDeviceByMac(item->data(dc::kCheck, Qt::UserRole).toString());
  if (!device) return;
  // The address that answers at the data port is the one the page is opened at; the probe and the
  // checks of address and port run on the search wrapper's worker.
  const std::string mac = device->mac.toStdString();
  const bool posted = CDrelixManage::Instance().OpenBrowserByIpAsync(
      device->ip.toStdString(), device->ip2.toStdString(), device->dataPort, device->httpPort, device->httpType,
      [mac](bool opened) {
        if (!opened) ZYR_LOG(2, "web page not opened, mac: %s", mac.c_str());
      });
  if (!posted) ZYR_LOG(2, "web page not asked for, mac: %s", mac.c_str());
}

// ---- current row and preview ----

void Movanta::stopPreview(const QString& message) {
  previewMessage_ = message;
  if (!message.isEmpty()) showVideoMessage(message, false);
  if (previewWorker_) previewWorker_->post([] { CDeviceManager::GetInstance()->StopPreview(); });
}

bool Movanta::isStalePreviewReport(int kind, std::uint64_t generation) const {
  const bool previewKind =
      kind == MOVANTA::kCfgPreviewResult || kind == MOVANTA::kCfgPreviewStopped || kind == MOVANTA::kCfgPreviewStarting;
  return previewKind && generation != 0 && generation != previewGeneration();
}

void Movanta::setActivatePageFlag(bool visible) {
  if (QThread::currentThread() != thread()) {
    postClosure([this, visible] { setActivatePageFlag(visible); });
    return;
  }
  if (activatePage_) activatePage_->onvifCheckBox()->setVisible(visible);
}

void Movanta::slot_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (!current) {
    stopPreview();
    showVideoMessage(QString(), true);
    return;
  }
  if (current == previous) return;
  const QString key = current->data(dc::kCheck, Qt::UserRole).toString();
  const OnliveDeviceInfoPtr device = findDeviceByMac(key);
  if (!device) {
    ZYR_LOG(2, "no device, mac: %s", key.toUtf8().constData());
    return;
  }
  sideToolbar_->setCurrentMac(device->mac);
  // Whether the device takes an ONVIF account decides whether the activation page offers one.
  // The answer of a device the user has since left is dropped.
  {
    std::string user;
    zyr::SecretText password;
    getBatchUserPassword(user, password);
    QPointer<Movanta> guard(this);
    zyr::DeviceManager::instance().checkDeviceAsync(
        key.toStdString(), user, password.get(), [guard, key](bool supported) {
          zyr::MainThread::instance()->postClosureTask([guard, key, supported] {
            Movanta* window = guard.data();
            if (!window || !window->tree_->currentItem()) return;
            const QString shown = window->tree_->currentItem()->data(dc::kCheck, Qt::UserRole).toString();
            if (macKey(shown) == macKey(key)) window->setActivatePageFlag(supported);
          });
        });
  }
  if (isBusy()) return;
  clearItemStates();
  if (!sideToolbar_->isVisibleTo(this)) return;
  // The type code decides, so the refusal holds in every language.
  if (!hasPreview(device->typeCode)) {
    stopPreview(text("IDCS_UNSUPPORTED_DEVICETYPE"));
    return;
  }
  if (previewNeedsActivation(device->version, device->activated)) {
    stopPreview(text("IDCS_DEVICE_NOT_ACTIVATED"));
    return;
  }
  previewMessage_.clear();
  showVideoMessage(QString(), false);
  setItemResult(current, QString(), text("IDCS_STARTTING"));
  // A start still waiting for the worker gives way to this one; the worker drops it unrun.
  const _update_Info request = previewRequest(*device, userName_, password_);
  previewWorker_->post([request] { startPreview(request); });
}

// ---- refresh ----

void Movanta::clearAndSearchAgain() {
  clearDevices();
  deviceList_->records().forgetNames();
  CDrelixManage::Instance().SearchManual();
}

void Movanta::slot_refresh() { clearAndSearchAgain(); }

void Movanta::slot_refreshMenuTriggered(QAction* action) {
  if (!action) return;
  const int period = action->data().toInt();
  if (period <= 0) {
    autoRefreshOff_ = true;
  } else if (autoRefreshOff_) {
    // What was listed while the search stood still may be long gone.
    clearDevices();
    autoRefreshOff_ = false;
  }
  CDrelixManage::Instance().StartAutoSearch(period);
}

// ---- window ----

void Movanta::slot_btnMaxClicked() {
  maximised_ = !maximised_;
  if (maximised_) {
    normalGeometry_ = geometry();
    maxButton_->setStyleSheet(maxButtonSheet("normal.png"));
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (target) setGeometry(target->availableGeometry());
  } else {
    maxButton_->setStyleSheet(maxButtonSheet("max.png"));
    setGeometry(normalGeometry_);
  }
  if (frameless_) {
    frameless_->setMovable(!maximised_);
    frameless_->setResizable(!maximised_);
  }
}

void Movanta::slot_visibleDeviceBar(bool visible) {
  zyr::userIniFile().writeBool("SideToolbarVisible", visible, "CONFIG");
  sideToolbar_->setVisible(visible);
  relayout(width(), height());
  if (QTreeWidgetItem* current = tree_->currentItem()) slot_currentItemChanged(current, nullptr);
}
