// The main window's construction, its timers and message threads, and the start of the search.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QMetaType>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <array>

#include "app/DeviceDetailsQueue.h"
#include "app/DeviceFeed.h"
#include "app/Movanta.h"
#include "app/PreviewPlayWindow.h"
#include "app/batches/ActivationBatch.h"
#include "app/batches/FirmwareUpgradeBatch.h"
#include "app/batches/MovantaUpgradeListener.h"
#include "app/batches/NetworkConfigBatch.h"
#include "app/batches/SessionWorkPool.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/PreviewWorker.h"
#include "app/preview/VideoView.h"
#include "app/tree/DeviceList.h"
#include "core/crypto/Wiped.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/search/CDrelixManage.h"
#include "device/upgrade/UpgradeManager.h"
#include "log/LogObject.h"
#include "pages/CDeviceActivateDlg.h"
#include "pages/DeviceDatetimeDlg.h"
#include "pages/DeviceImageConfig.h"
#include "pages/DeviceNetConfigDlg.h"
#include "pages/DeviceOsdDlg.h"
#include "pages/DevicePwdConfigDlg.h"
#include "pages/DeviceSettingDlg.h"
#include "pages/DeviceUpgradePage.h"
#include "pages/DeviceVideoConfigPage.h"
#include "pages/DeviceZoneDlg.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/buttons/ToolButton.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/controls/ZYRMenu.h"
#include "widgets/frames/NcFramelessHelper.h"
#include "widgets/frames/PageScrollArea.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace {

constexpr const char* kConfigSection = "CONFIG";
constexpr const char* kMainDlgSection = "MainDlg";
constexpr int kDefaultMinWidth = 800;
constexpr int kDefaultMinHeight = 600;

constexpr int kTickMs = 1000;
constexpr int kDeviceTimeMs = 5000;
constexpr int kNetConfigTimeoutMs = 5000;

// A picture button whose image holds four states side by side: normal, hover, pressed, disabled.
QString spriteSheet(const char* image, int stateWidth) {
  const int w = stateWidth;
  return QStringLiteral(
             "ZYRButton { border-image: url(:/skin/%1) 0 %2 0 0; }"
             "ZYRButton:hover { border-image: url(:/skin/%1) 0 %3 0 %4; }"
             "ZYRButton:pressed { border-image: url(:/skin/%1) 0 %4 0 %3; }"
             "ZYRButton:disabled { border-image: url(:/skin/%1) 0 0 0 %2; }")
      .arg(QLatin1String(image))
      .arg(3 * w)
      .arg(2 * w)
      .arg(w);
}

QString text(const char* key) { return zyr::Language::instance().text(key); }

// The image page's place in the full order of the operation tabs, which gives its title.
constexpr int kUpgradeTabIndex = 0;
constexpr int kNetworkTabIndex = 1;
constexpr int kImageTabIndex = 4;
constexpr int kZoneTabIndex = 5;
constexpr int kDatetimeTabIndex = 6;
constexpr int kOsdTabIndex = 7;
constexpr int kSettingTabIndex = 8;
constexpr int kVideoTabIndex = 2;
constexpr int kPasswordTabIndex = 3;
constexpr int kActivationTabIndex = 9;
constexpr int kTabCount = 10;

const char* const kGreyButtonSheet =
    "ZYRButton { font: 14px; color: rgb(255,255,255); border-radius: 5px; background: rgb(157,167,180); }"
    "ZYRButton:hover { background: rgb(133,143,158); }"
    "ZYRButton:pressed { background: rgb(108,121,138); }"
    "ZYRButton:disabled { background: rgb(192,198,206); }";

}  // namespace

Movanta::Movanta(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("Movanta"));
  setWindowTitle(QApplication::applicationName());

  // Size: the minimum from app.ini, the last size from the user profile.
  const int minWidth = zyr::appIniFile().readInt("MinWidth", kDefaultMinWidth, kMainDlgSection);
  const int minHeight = zyr::appIniFile().readInt("MinHeight", kDefaultMinHeight, kMainDlgSection);
  setMinimumSize(minWidth, minHeight);
  const int width = zyr::userIniFile().readInt("DialogWidth", minWidth, kConfigSection);
  const int height = zyr::userIniFile().readInt("DialogHeight", minHeight, kConfigSection);
  resize(std::max(width, minWidth), std::max(height, minHeight));

  // The time and on-screen text batches share one bounded pool, whatever the number of devices.
  const int sessionThreads =
      zyr::appIniFile().readInt("SessionThreads", static_cast<int>(SessionWorkPool::kDefaultThreads), kConfigSection);
  sessionPool_ = std::make_unique<SessionWorkPool>(static_cast<unsigned>(std::max(sessionThreads, 1)));
  // The new cameras' names are read through the same pool, a few at a time and at a bounded rate.
  detailsQueue_ = std::make_unique<DeviceDetailsQueue>([this](const QString& mac) { return startDeviceDetails(mac); });
  detailsQueue_->setLimits(
      zyr::appIniFile().readInt("DeviceDetailsInFlight", DeviceDetailsQueue::kDefaultInFlight, kConfigSection),
      zyr::appIniFile().readInt("DeviceDetailsPerSecond", DeviceDetailsQueue::kDefaultPerSecond, kConfigSection));

  const int searchPeriod = CDrelixManage::Instance().GetAutoPeriod();
  buildTitleBar();
  buildToolbar(searchPeriod);
  buildTree();
  buildBottomBar();
  buildSideAndTabs();
  connectWindow();

  netConfigTimer_ = new QTimer(this);
  netConfigTimer_->setInterval(kNetConfigTimeoutMs);
  connect(netConfigTimer_, &QTimer::timeout, this, &Movanta::slot_configNetInfoTimeout);
  firmwareBatch_ = std::make_unique<FirmwareUpgradeBatch>(*this, *upgradePage_);
  networkBatch_ = std::make_unique<NetworkConfigBatch>(*this, *netConfigPage_, *netConfigTimer_);
  feed_ = std::make_unique<DeviceFeed>();
  connectFeed();
  // After the window's own connections: a change the batch sees as done finds its row in place.
  networkBatch_->followSearch(*feed_);

  zyr::MainThread::registerClosureMetaType();
  qRegisterMetaType<Closure*>("Closure*");
  // The GUI thread is reached through zyr::MainThread alone, whichever thread emits.
  connect(this, &Movanta::sig_executeClosure, this, &Movanta::slot_executeClosure, Qt::DirectConnection);

  loadCredentials();
  startSearch(searchPeriod);

  tickTimer_ = new QTimer(this);
  connect(tickTimer_, &QTimer::timeout, this, &Movanta::slot_timeout);
  tickTimer_->start(kTickMs);

  videoView_->createWaitDlg(this);
  waitTimer_ = new QTimer(this);
  waitTimer_->setSingleShot(true);
  connect(waitTimer_, &QTimer::timeout, this, &Movanta::slot_waitTimeout);

  frameless_ = std::make_unique<NcFramelessHelper>();
  frameless_->setRubberBandOnResize(true);
  frameless_->attachWidget(this);

  previewedMac_.clear();
  tick_ = 0;
  updateCountLabels();

  deviceTimeTimer_ = new QTimer(this);
  connect(deviceTimeTimer_, &QTimer::timeout, this, &Movanta::slot_handleDevTimeTimer);
  deviceTimeTimer_->start(kDeviceTimeMs);

  upgradeListener_ = std::make_unique<MovantaUpgradeListener>(*this, *firmwareBatch_);
  UpgradeManager::instance().addListener(upgradeListener_.get());
  ZYR_LOG(1, "main window built, search period %d s", searchPeriod);
}

void Movanta::buildTitleBar() {
  titleBar_ = new QWidget(this);
  titleBar_->setObjectName(QStringLiteral("titleBar"));
  titleBar_->setAttribute(Qt::WA_StyledBackground);
  titleBar_->setStyleSheet(QStringLiteral("QWidget#titleBar { background-color: rgb(101,203,241); }"));

  titleLabel_ = new ZYRLabel(titleBar_);
  titleLabel_->setObjectName(QStringLiteral("mainTitle"));
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setText(QApplication::applicationName());
  titleLabel_->setStyleSheet(
      QStringLiteral("ZYRLabel { font: 20px; color: rgb(255,255,255); background-color: rgb(101,203,241); }"));
  titleLabel_->installEventFilter(this);

  const auto pictureButton = [this](const char* name, const char* image) {
    auto* button = new ZYRButton(titleBar_);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setStyleSheet(spriteSheet(image, 34));
    return button;
  };
  helpButton_ = pictureButton("helpButton", "help.png");
  helpButton_->setStyleSheet(helpButton_->styleSheet() +
                             QStringLiteral("ZYRButton::menu-indicator { image: none; width: 0; }"));
  minButton_ = pictureButton("minButton", "min.png");
  maxButton_ = pictureButton("maxButton", "max.png");
  closeButton_ = pictureButton("closeButton", "close.png");

  auto* helpMenu = new ZYRMenu(this);
  auto* helpGroup = new QActionGroup(this);
  const auto addHelp = [&](const char* key) {
    QAction* action = helpMenu->addAction(text(key));
    action->setData(QLatin1String(key));
    helpGroup->addAction(action);
  };
  addHelp("IDCS_MODIFY_DEVICE_USERPWD");
  helpMenu->addSeparator();
  addHelp("IDCS_MODIFY_EXPORT_USERPWD");
  addHelp("IDCS_ABOUT_TOOL");
  helpMenu->addSeparator();
  addHelp("IDCS_CLOSED");
  helpButton_->setMenu(helpMenu);
  connect(helpGroup, &QActionGroup::triggered, this, &Movanta::slot_helpMenuTriggered);

  bodyFrame_ = new QFrame(this);
  bodyFrame_->setObjectName(QStringLiteral("bodyFrame"));
  bodyFrame_->setStyleSheet(
      QStringLiteral("QFrame#bodyFrame { background-color: rgb(255,255,255); border-left: 6px solid "
                     "rgb(101,203,241); border-right: 6px solid rgb(101,203,241); border-bottom: 6px solid "
                     "rgb(101,203,241); }"));
  bodyFrame_->lower();
}

void Movanta::buildToolbar(int searchPeriod) {
  toolFrame_ = new QFrame(this);
  toolFrame_->setObjectName(QStringLiteral("listToolBar"));
  toolFrame_->setStyleSheet(QStringLiteral("QFrame#listToolBar { background-color: rgb(233,237,240); }"));

  refreshButton_ = new ToolButton(text("IDCS_REFRESH"), true, this);
  refreshButton_->setObjectName(QStringLiteral("refreshButton"));
  refreshGroup_ = new QActionGroup(this);
  refreshGroup_->setExclusive(true);
  const struct {
    const char* key;
    int seconds;
  } kPeriods[] = {{"IDCS_REFRESH_DISABLE", 0},
                  {"IDCS_AUTO_REFRESH_BY_5S", 5},
                  {"IDCS_AUTO_REFRESH_BY_10S", 10},
                  {"IDCS_AUTO_REFRESH_BY_15S", 15}};
  for (const auto& period : kPeriods) {
    QAction* action = refreshButton_->menu()->addAction(text(period.key));
    action->setCheckable(true);
    action->setData(period.seconds);
    action->setChecked(period.seconds == searchPeriod);
    refreshGroup_->addAction(action);
  }
  connect(refreshButton_->menu(), &QMenu::triggered, this, &Movanta::slot_refreshMenuTriggered);
  connect(refreshButton_, &ToolButton::clicked, this, &Movanta::slot_refresh);

  sideToggle_ = new ZYRButton(this);
  sideToggle_->setObjectName(QStringLiteral("sideToggle"));
  sideToggle_->setCheckable(true);
  sideToggle_->setChecked(true);
  sideToggle_->setFocusPolicy(Qt::NoFocus);
  sideToggle_->setStyleSheet(
      spriteSheet("divide_close.png", 22) +
      QStringLiteral("ZYRButton:!checked { border-image: url(:/skin/divide_open.png) 0 66 0 0; }"));
}

void Movanta::buildBottomBar() {
  const auto greyButton = [this](const char* name, const char* key) {
    auto* button = new ZYRButton(text(key), this);
    button->setObjectName(QLatin1String(name));
    button->setStyleSheet(QLatin1String(kGreyButtonSheet));
    button->setAutoDefault(false);
    return button;
  };
  allButton_ = greyButton("allButton", "IDCS_DEVICE_ALL");
  clearButton_ = greyButton("clearButton", "IDCS_DEVICE_CLEAR");
  sameButton_ = greyButton("sameButton", "IDCS_DEVICE_SAME");

  separator_ = new QFrame(this);
  separator_->setObjectName(QStringLiteral("bottomLine"));
  separator_->setStyleSheet(QStringLiteral("QFrame#bottomLine { background-color: rgb(205,213,214); }"));

  const auto countLabel = [this](const char* name, const QString& value) {
    auto* label = new ZYRLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setText(value);
    return label;
  };
  chosenCaption_ = countLabel("chosenCaption", text("IDCS_HAVE_CHOOSE"));
  checkedLabel_ = countLabel("checkedCount", QStringLiteral("0"));
  checkedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  slashLabel_ = countLabel("slashLabel", QStringLiteral("/"));
  totalLabel_ = countLabel("totalCount", QStringLiteral("0"));
}

void Movanta::buildSideAndTabs() {
  buildSideToolbar();
  videoView_->setPlayWindowSink(&previewPlayWindow());

  tabFrame_ = new QFrame(this);
  tabFrame_->setObjectName(QStringLiteral("operationFrame"));
  tabFrame_->setStyleSheet(QStringLiteral(
      "QFrame#operationFrame { background-color: rgb(233,237,240); border-top: 2px solid rgb(101,203,241); }"));
  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName(QStringLiteral("operationTabs"));
  // The window is the page's parent when it is made, so that the page finds its host (the batch
  // login); the tab widget then takes it over.
  imagePage_ = new DeviceImageConfig(this);
  imagePage_->setObjectName(QStringLiteral("imagePage"));
  upgradePage_ = new DeviceUpgradePage(this);
  upgradePage_->setObjectName(QStringLiteral("upgradePage"));
  netConfigPage_ = new DeviceNetConfigDlg(this);
  netConfigPage_->setObjectName(QStringLiteral("netConfigPage"));
  zonePage_ = new DeviceZoneDlg(this);
  datetimePage_ = new DeviceDatetimeDlg(this);
  osdPage_ = new DeviceOsdDlg(this);
  settingPage_ = new DeviceSettingDlg(this);
  videoPage_ = new DeviceVideoConfigPage(this);

  // The ten batch tabs in their fixed order; a page not built yet holds its place with an empty
  // widget, so that the indexes the batches and the tests use stay the same.
  std::array<QWidget*, kTabCount> pages{};
  pages[kUpgradeTabIndex] = upgradePage_;
  pages[kNetworkTabIndex] = netConfigPage_;
  pages[kImageTabIndex] = imagePage_;
  pages[kZoneTabIndex] = zonePage_;
  pages[kDatetimeTabIndex] = datetimePage_;
  pages[kOsdTabIndex] = osdPage_;
  pages[kSettingTabIndex] = settingPage_;
  pages[kVideoTabIndex] = videoPage_;
  pwdPage_ = new DevicePwdConfigDlg(this);
  pwdPage_->setObjectName(QStringLiteral("pwdPage"));
  pages[kPasswordTabIndex] = pwdPage_;
  activatePage_ = new CDeviceActivateDlg(this);
  activatePage_->setObjectName(QStringLiteral("activatePage"));
  pages[kActivationTabIndex] = activatePage_;
  activationBatch_ = std::make_unique<ActivationBatch>(*this, *activatePage_);
  for (int index = 0; index < kTabCount; ++index) {
    QWidget* page = pages[static_cast<std::size_t>(index)];
    if (!page) {
      page = new QWidget(this);
      page->setObjectName(QStringLiteral("tabPage%1").arg(index));
    }
    // A page reaches as far as its fixed controls do; in a small window its tab scrolls.
    tabWidget_->addTab(new PageScrollArea(page, tabWidget_), tabTitle(index));
  }
}

void Movanta::connectWindow() {
  connect(maxButton_, &ZYRButton::clicked, this, &Movanta::slot_btnMaxClicked);
  connect(minButton_, &ZYRButton::clicked, this, &Movanta::showMinimized);
  connect(closeButton_, &ZYRButton::clicked, this, &Movanta::close);
  connect(sideToggle_, &ZYRButton::toggled, this, &Movanta::slot_visibleDeviceBar);
  sideToggle_->setChecked(zyr::userIniFile().readBool("SideToolbarVisible", true, kConfigSection));
  slot_visibleDeviceBar(sideToggle_->isChecked());
  connect(allButton_, &ZYRButton::clicked, this, &Movanta::slot_btnAllClicked);
  connect(clearButton_, &ZYRButton::clicked, this, &Movanta::slot_btnClearCliceked);
  connect(sameButton_, &ZYRButton::clicked, this, &Movanta::slot_btnSameClicked);
  connect(tree_->header(), &QHeaderView::sectionResized, this, &Movanta::slot_sectionResized);
  connect(tree_, &QTreeWidget::itemChanged, this, &Movanta::slot_itemChanged);
  connect(tree_, &QTreeWidget::itemClicked, this, &Movanta::slot_itemClicked);
  connect(imagePage_, &DeviceImageConfig::setConfiguration, this, &Movanta::slot_picParamConfig);
  connect(upgradePage_, &DeviceUpgradePage::upgrade, this, &Movanta::slot_update);
  connect(netConfigPage_, &DeviceNetConfigDlg::sig_netParamConfig, this, &Movanta::slot_netParamConfig);
  connect(zonePage_, &DeviceZoneDlg::sig_setZone, this, &Movanta::slot_setZoneConfig);
  connect(datetimePage_, &DeviceDatetimeDlg::sig_setDatetime, this, &Movanta::slot_setDatetimeConfig);
  connect(osdPage_, &DeviceOsdDlg::sig_setOsd, this, &Movanta::slot_setOsd);
  connect(videoPage_, &DeviceVideoConfigPage::setConfiguration, this, &Movanta::slot_codeParamConfig);
  connectRowCommands();
  connect(pwdPage_, &DevicePwdConfigDlg::sig_pwdParamConfig, this, &Movanta::slot_pwdParamConfig);
  connect(activatePage_, &CDeviceActivateDlg::sig_activated, this, &Movanta::slot_btnActivatedClicked);
}

void Movanta::loadCredentials() {
  // The devices' factory password is a setting of app.ini; a stored password replaces it.
  loadBatchCredentials();
}

void Movanta::startSearch(int periodSeconds) {
  CDrelixManage& search = CDrelixManage::Instance();
  feed_->attachSearch(search);
  const int started = search.Initial();
  if (started != 0) ZYR_LOG(3, "search library did not start: %d", started);
  search.StartAutoSearch(periodSeconds);
  std::string ip, mask, gateway, dns;
  search.GetLocalNetInfo(ip, mask, gateway, dns);
  localAddress_ = QString::fromStdString(ip);
  netConfigPage_->setReservedAddress(localAddress_);
  feed_->attachSessions(*CDeviceManager::GetInstance());
}

void Movanta::postClosure(const Closure& closure) {
  if (!closure) return;
  emit sig_executeClosure(new Closure(closure));
}

void Movanta::slot_executeClosure(Closure* closure) {
  const std::unique_ptr<Closure> owned(closure);
  if (owned) zyr::MainThread::instance()->doClosureTask(this, *owned);
}
