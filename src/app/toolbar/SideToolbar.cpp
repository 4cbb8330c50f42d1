#include "app/toolbar/SideToolbar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QNetworkInterface>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/preview/CWaitDlg.h"
#include "app/preview/VideoView.h"
#include "core/text/Language.h"
#include "device/search/CDrelixManage.h"
#include "widgets/edits/MacAddrEdit.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

constexpr int kRootWidth = 498;
constexpr int kRootHeight = 713;
constexpr int kVideoHeight = 220;
constexpr int kTipIconSize = 30;
// Room the contents leave beside the scroll area's left border.
constexpr int kBorderWidth = 2;

const char* const kRootSheet =
    "QWidget { background-color: rgb(245,245,245); }"
    "QWidget#scrollArea { border-left: 2px solid rgb(101,203,241); margin-left: 0px; padding-left: 0px; }"
    "QWidget#video { background-color: rgb(30,25,20); }"
    "QFrame#line_1 { border: none; background-color: rgb(101,203,241); }"
    "QFrame#line_2 { border: none; background-color: rgb(205,213,214); }"
    "QFrame#line_3 { border: none; background-color: rgb(205,213,214); }"
    "QPushButton { font: 16px; color: rgb(255,255,255); background-color: rgb(157,167,180); border-radius: 5px;"
    " padding: 5px 10px; }"
    "QPushButton:hover { background-color: rgb(133,143,158); }"
    "QPushButton:pressed { background-color: rgb(108,121,138); }"
    "QPushButton:disabled { background-color: rgb(192,198,206); }"
    "QLineEdit { border: 1px solid rgb(103,111,116); border-radius: 4px; color: rgb(112,118,127);"
    " padding: 3px 5px; background-color: rgb(255,255,255); }"
    "QLineEdit:hover { border: 1px solid rgb(37,96,118); }"
    "QLineEdit:focus { border: 1px solid rgb(56,145,180); }";

QString text(const char* key) { return zyr::Language::instance().text(key); }

QFrame* line(QWidget* parent, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QLatin1String(name));
  frame->setFrameShape(QFrame::HLine);
  frame->setFixedHeight(1);
  return frame;
}

QWidget* row(QWidget* parent, const char* name, int left, int top, int right, int bottom, QHBoxLayout*& layout) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(QLatin1String(name));
  layout = new QHBoxLayout(widget);
  const QMargins defaults = layout->contentsMargins();
  layout->setContentsMargins(left < 0 ? defaults.left() : left, top < 0 ? defaults.top() : top,
                             right < 0 ? defaults.right() : right, bottom < 0 ? defaults.bottom() : bottom);
  return widget;
}

constexpr int kDefault = -1;

}  // namespace

SideToolbar::SideToolbar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SideToolbar"));
  resize(kRootWidth, kRootHeight);
  setStyleSheet(QLatin1String(kRootSheet));

  auto* verticalLayout = new QVBoxLayout(this);
  verticalLayout->setSpacing(6);
  verticalLayout->setContentsMargins(0, 0, 0, 0);
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName(QStringLiteral("scrollArea"));
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  contents_ = new QWidget;
  contents_->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
  contents_->setGeometry(0, 0, kRootWidth - kBorderWidth, kRootHeight);
  contents_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  verticalLayout->addWidget(scrollArea_);

  auto* verticalLayout_4 = new QVBoxLayout(contents_);
  verticalLayout_4->setSpacing(6);
  verticalLayout_4->setContentsMargins(0, 0, 0, 10);

  auto* videoBox = new QWidget(contents_);
  videoBox->setObjectName(QStringLiteral("widget"));
  videoBox->setFixedHeight(kVideoHeight);
  auto* verticalLayout_2 = new QVBoxLayout(videoBox);
  verticalLayout_2->setSpacing(6);
  verticalLayout_2->setContentsMargins(2, 2, 2, 2);
  video_ = new VideoView(videoBox);
  video_->setObjectName(QStringLiteral("video"));
  video_->setStyleSheet(QStringLiteral("QWidget{ background-color: rgb(30,25,20); }"));
  verticalLayout_2->addWidget(video_);
  verticalLayout_4->addWidget(videoBox);
  verticalLayout_4->addWidget(line(contents_, "line_1"));

  QHBoxLayout* layout = nullptr;
  QWidget* macRow = row(contents_, "widget_2", 9, 0, 9, 9, layout);
  labelMAC_ = new ZYRLabel(macRow);
  labelMAC_->setObjectName(QStringLiteral("labelMAC"));
  currentMAC_ = new MacAddrEdit(macRow);
  currentMAC_->setObjectName(QStringLiteral("currentMAC"));
  currentMAC_->setReadOnly(true);
  layout->addWidget(labelMAC_);
  layout->addWidget(currentMAC_);
  verticalLayout_4->addWidget(macRow);
  verticalLayout_4->addWidget(line(contents_, "line_2"));

  QWidget* recoveryRow = row(contents_, "widget_3", kDefault, 9, kDefault, 0, layout);
  factoryRecoveryMAC_ = new MacAddrEdit(recoveryRow);
  factoryRecoveryMAC_->setObjectName(QStringLiteral("factoryRecoveryMAC"));
  btnFactoryRecovery_ = new ZYRButton(recoveryRow);
  btnFactoryRecovery_->setObjectName(QStringLiteral("btnFactoryRecovery"));
  btnFactoryRecovery_->setAutoDefault(false);
  layout->addWidget(factoryRecoveryMAC_);
  layout->addWidget(btnFactoryRecovery_);
  verticalLayout_4->addWidget(recoveryRow);

  QWidget* tipRow = row(contents_, "widget_4", kDefault, 0, kDefault, 9, layout);
  tipIcon_ = new ZYRLabel(tipRow);
  tipIcon_->setObjectName(QStringLiteral("tipIcon"));
  tipIcon_->setFixedSize(kTipIconSize, kTipIconSize);
  tipIcon_->setStyleSheet(QStringLiteral("QLabel { border-image:url(:/skin/info.png); }"));
  factoryRecoveryTip_ = new ZYRLabel(tipRow);
  factoryRecoveryTip_->setObjectName(QStringLiteral("factoryRecoveryTip"));
  factoryRecoveryTip_->setWordWrap(true);
  factoryRecoveryTip_->setStyleSheet(QStringLiteral("QLabel{ font: 13px;color:#7a8490;}"));
  layout->addWidget(tipIcon_);
  layout->addWidget(factoryRecoveryTip_, 1);
  verticalLayout_4->addWidget(tipRow);

  QWidget* exportRow = row(contents_, "widget_5", kDefault, 9, kDefault, 9, layout);
  labelPWD_ = new ZYRLabel(exportRow);
  labelPWD_->setObjectName(QStringLiteral("labelPWD"));
  editPWD_ = new ZYRLineEdit(exportRow);
  editPWD_->setObjectName(QStringLiteral("editPWD"));
  editPWD_->setEchoMode(QLineEdit::Password);
  btnExportDeviceInfo_ = new ZYRButton(exportRow);
  btnExportDeviceInfo_->setObjectName(QStringLiteral("btnExportDeviceInfo"));
  btnExportDeviceInfo_->setAutoDefault(false);
  layout->addWidget(labelPWD_);
  layout->addWidget(editPWD_, 1);
  layout->addWidget(btnExportDeviceInfo_);
  verticalLayout_4->addWidget(exportRow);
  verticalLayout_4->addWidget(line(contents_, "line_3"));

  QWidget* adapterRow = row(contents_, "widget_6", kDefault, 9, 9, 9, layout);
  labelNIC_ = new ZYRLabel(adapterRow);
  labelNIC_->setObjectName(QStringLiteral("labelNIC"));
  cbNIC_ = new ZYRComboBox(adapterRow);
  cbNIC_->setObjectName(QStringLiteral("cbNIC"));
  layout->addWidget(labelNIC_);
  layout->addWidget(cbNIC_, 1);
  verticalLayout_4->addWidget(adapterRow);
  verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  scrollArea_->setWidget(contents_);

  labelMAC_->setText(text("IDCS_DEVICE_MAC"));
  btnFactoryRecovery_->setText(text("IDCS_DEVICE_RESTORE"));
  factoryRecoveryTip_->setText(text("IDCS_RESTORE_DEVICE_PASSWORD_INFO"));
  labelPWD_->setText(text("IDCS_DEVICE_PWD"));
  btnExportDeviceInfo_->setText(text("IDCS_DEVICE_EXPORT"));
  labelNIC_->setText(text("IDCS_NETWORK_ADAPTER"));

  QMetaObject::connectSlotsByName(this);
  fillNetworkAdapters(systemAdapters());
  scrollArea_->verticalScrollBar()->installEventFilter(this);
}

std::vector<NetworkAdapterEntry> SideToolbar::systemAdapters() {
  std::vector<NetworkAdapterEntry> adapters;
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    if (nic.flags().testFlag(QNetworkInterface::IsLoopBack) || nic.hardwareAddress().isEmpty()) continue;
    const QString shown = nic.humanReadableName().isEmpty() ? nic.name() : nic.humanReadableName();
    adapters.push_back({shown, nic.name()});
  }
  return adapters;
}

void SideToolbar::fillNetworkAdapters(const std::vector<NetworkAdapterEntry>& adapters) {
  const QSignalBlocker blocker(cbNIC_);
  cbNIC_->clear();
  cbNIC_->addItem(text("IDCS_ALL_NETWORK_ADAPTER"), QString());
  for (const NetworkAdapterEntry& adapter : adapters) cbNIC_->addItem(adapter.description, adapter.name);
}

void SideToolbar::setCurrentMac(const QString& mac) {
  if (!currentMAC_->setText(mac)) currentMAC_->setText(QString());
}

QString SideToolbar::factoryRecoveryMacText() const { return factoryRecoveryMAC_->text(); }

void SideToolbar::setFactoryRecoveryMacText(const QString& text) { factoryRecoveryMAC_->setText(text); }

void SideToolbar::setFactoryRecoveryEnabled(bool enabled) { btnFactoryRecovery_->setEnabled(enabled); }

QString SideToolbar::exportPassword() const { return editPWD_->text(); }

void SideToolbar::clearExportPassword() {
  // setText("") also drops the field's undo history, which would still hold the password.
  editPWD_->setText(QString());
}

void SideToolbar::on_btnFactoryRecovery_clicked() { emit sig_factoryRecovery(); }

void SideToolbar::on_btnExportDeviceInfo_clicked() { emit sig_exportDeviceInfo(); }

void SideToolbar::on_cbNIC_currentIndexChanged(int index) {
  if (index < 0) return;
  const QString adapter = cbNIC_->itemData(index).toString();
  CDrelixManage::Instance().SetNetworkAdapter(adapter.toLatin1().toStdString());
  emit sig_networkAdapterChanged(adapter);
}

void SideToolbar::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

bool SideToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollArea_->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    fitContentsWidth();
  return QWidget::eventFilter(watched, event);
}

void SideToolbar::fitContentsWidth() {
  // The contents narrow by the bar's width while it is shown, so no horizontal bar appears.
  const QScrollBar* bar = scrollArea_->verticalScrollBar();
  const int room = bar->isVisibleTo(scrollArea_) ? bar->width() + kBorderWidth : kBorderWidth;
  contents_->setFixedWidth(width() - room);
}
