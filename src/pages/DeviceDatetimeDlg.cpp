#include "pages/DeviceDatetimeDlg.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QMessageBox>
#include <QTimer>

#include "core/text/Language.h"
#include "device/http/DeviceApi.h"
#include "device/manager/DeviceManager.h"
#include "pages/PageHost.h"
#include "pages/form/GuiThreadPost.h"
#include "pages/form/PageReplyCallback.h"
#include "pages/form/ReplaceableHook.h"
#include "pages/form/RequestDocument.h"
#include "pages/form/SetButtonStyle.h"
#include "pages/time/DateTimeDocument.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/controls/ZYRRadioButton.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

constexpr int kClockPeriodMs = 1000;
constexpr const char* kDateTimeFormat = DateTimeDocument::kTimeFormat;
constexpr const char* kDateFormat = "yyyy-MM-dd";
constexpr const char* kTimeFormat = "hh:mm:ss";
constexpr const char* kInitialInterval = "1440";

// The page's fixed layout.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 250;
constexpr int kRowHeight = 30;
constexpr int kRowY[3] = {36, 76, 116};
constexpr int kRadioX = 77;
constexpr int kRadioWidth = 300;
constexpr int kFirstLabelX = 378;
constexpr int kFirstLabelWidth = 120;
constexpr int kFirstFieldWidth = 200;
constexpr int kSecondLabelWidth = 150;
constexpr int kSetButtonX = 307;
constexpr int kSetButtonWidth = 84;
constexpr int kSetButtonBottom = 38;

QString languageText(const char* key) { return zyr::Language::instance().text(key); }

ReplaceableHook<DeviceDatetimeDlg::Confirmation>& confirmation() {
  static ReplaceableHook<DeviceDatetimeDlg::Confirmation> hook;
  return hook;
}

bool askUser(QWidget* page, const QString& text) {
  if (const DeviceDatetimeDlg::Confirmation installed = confirmation().get()) return installed(page, text);
  QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Yes | QMessageBox::No,
                  nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace

void DeviceDatetimeDlg::setConfirmation(Confirmation replacement) { confirmation().set(std::move(replacement)); }

DeviceDatetimeDlg::DeviceDatetimeDlg(QWidget* parent) : QWidget(parent), host_(dynamic_cast<PageHost*>(parent)) {
  setObjectName(QStringLiteral("DeviceDatetimeDlg"));
  resize(kPageWidth, kPageHeight);
  const auto label = [this](const char* key, const char* name) {
    auto* l = new ZYRLabel(languageText(key), this);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  const auto edit = [this](const char* name) {
    auto* e = new ZYRLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  const auto radio = [this](const char* key, const char* name) {
    auto* r = new ZYRRadioButton(languageText(key), this);
    r->setObjectName(QLatin1String(name));
    return r;
  };
  titleLabel_ = label("IDCS_TIMESET", "titleLabel");
  ntpRadio_ = radio("IDCS_SYNCHRONIZENTP", "ntpRadio");
  serverLabel_ = label("IDCS_NTPSERVER", "serverLabel");
  serverEdit_ = edit("serverEdit");
  serverEdit_->setMaxLength(kServerMaxLength);
  serverEdit_->setText(QString::fromStdString(DeviceApi::ntpServer()));
  intervalLabel_ = label("IDCS_NTPINTERVAL", "intervalLabel");
  intervalEdit_ = edit("intervalEdit");
  intervalEdit_->setMaxLength(kIntervalMaxLength);
  intervalEdit_->setText(QLatin1String(kInitialInterval));
  minutesLabel_ = label("IDCS_MINUTES", "minutesLabel");
  computerRadio_ = radio("IDCS_SYNCCOMPUTERTIME", "computerRadio");
  dateLabel_ = label("IDCS_DATE", "dateLabel");
  computerDate_ = edit("computerDate");
  timeLabel_ = label("IDCS_TIME", "timeLabel");
  computerTime_ = edit("computerTime");
  manualRadio_ = radio("IDCS_HANDLESET", "manualRadio");
  dateTimeLabel_ = label("IDCS_DATETIME", "dateTimeLabel");
  dateTimeEdit_ = new QDateTimeEdit(QDateTime::currentDateTime(), this);
  dateTimeEdit_->setObjectName(QStringLiteral("dateTimeEdit"));
  dateTimeEdit_->setDisplayFormat(QLatin1String(kDateTimeFormat));
  btnSet_ = new ZYRButton(languageText("IDCS_DEVICE_MUL_SET"), this);
  btnSet_->setObjectName(QStringLiteral("btnSet"));
  applySetButtonStyle(btnSet_);
  computerDate_->setReadOnly(true);
  computerTime_->setReadOnly(true);
  slot_updateCurrentTime();

  auto* clock = new QTimer(this);
  connect(btnSet_, &ZYRButton::clicked, this, &DeviceDatetimeDlg::slot_btnSetClicked);
  connect(clock, &QTimer::timeout, this, &DeviceDatetimeDlg::slot_updateCurrentTime);
  connect(ntpRadio_, &ZYRRadioButton::clicked, this, &DeviceDatetimeDlg::slot_synchronizeNTPClicked);
  connect(computerRadio_, &ZYRRadioButton::clicked, this, &DeviceDatetimeDlg::slot_syncComputerTimeClicked);
  connect(manualRadio_, &ZYRRadioButton::clicked, this, &DeviceDatetimeDlg::slot_handleSetClicked);
  manualRadio_->click();
  clock->start(kClockPeriodMs);
  resetConfig();
}

void DeviceDatetimeDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  titleLabel_->setGeometry(47, 5, 100, kRowHeight);
  const int firstField = kFirstLabelX + 1 + kFirstLabelWidth;
  const int secondLabel = firstField + kFirstFieldWidth + 10;
  const int secondField = secondLabel + 1 + kSecondLabelWidth;
  ZYRRadioButton* radios[3] = {ntpRadio_, computerRadio_, manualRadio_};
  ZYRLabel* firstLabels[3] = {serverLabel_, dateLabel_, dateTimeLabel_};
  QWidget* firstFields[3] = {serverEdit_, computerDate_, dateTimeEdit_};
  for (int row = 0; row < 3; ++row) {
    radios[row]->setGeometry(kRadioX, kRowY[row], kRadioWidth, kRowHeight);
    firstLabels[row]->setGeometry(kFirstLabelX, kRowY[row], kFirstLabelWidth, kRowHeight);
    firstFields[row]->setGeometry(firstField, kRowY[row], kFirstFieldWidth, kRowHeight);
  }
  intervalLabel_->setGeometry(secondLabel, kRowY[0], kSecondLabelWidth, kRowHeight);
  intervalEdit_->setGeometry(secondField, kRowY[0], 100, kRowHeight);
  minutesLabel_->setGeometry(secondField + 100 + 1, kRowY[0], 100, kRowHeight);
  timeLabel_->setGeometry(secondLabel, kRowY[1], kSecondLabelWidth, kRowHeight);
  computerTime_->setGeometry(secondField, kRowY[1], 100, kRowHeight);
  btnSet_->setGeometry(kSetButtonX, height() - kSetButtonBottom, kSetButtonWidth, kRowHeight);
}

void DeviceDatetimeDlg::slot_updateCurrentTime() {
  const QDateTime now = QDateTime::currentDateTime();
  computerTime_->setText(now.toString(QLatin1String(kTimeFormat)));
  computerDate_->setText(now.toString(QLatin1String(kDateFormat)));
}

void DeviceDatetimeDlg::slot_btnSetClicked() {
  const QString prompt = languageText(mode_ == kModeNtp ? "IDCS_NTPTIMEPROMPT" : "IDCS_TIMEPROMPT");
  if (askUser(this, prompt)) emit sig_setDatetime();
}

void DeviceDatetimeDlg::slot_synchronizeNTPClicked() { applyMode(kModeNtp); }
void DeviceDatetimeDlg::slot_syncComputerTimeClicked() { applyMode(kModeComputer); }
void DeviceDatetimeDlg::slot_handleSetClicked() { applyMode(kModeManual); }

void DeviceDatetimeDlg::applyMode(int mode) {
  mode_ = mode;
  applyEditability();
}

void DeviceDatetimeDlg::applyEditability() {
  serverEdit_->setReadOnly(mode_ != kModeNtp);
  intervalEdit_->setReadOnly(mode_ != kModeNtp);
  dateTimeEdit_->setReadOnly(mode_ != kModeManual);
}

void DeviceDatetimeDlg::loadConfig(const QString& mac) {
  std::string user;
  zyr::SecretText password;
  if (host_) host_->getBatchUserPassword(user, password);
  loadingMac_ = mac;
  zyr::DeviceManager::instance().getDateAndTimeAsync(mac.toStdString(), user, password.get(), pageReplyCallback(this));
}

void DeviceDatetimeDlg::parseConfig(const XmlDocPtr& reply) {
  if (postToGuiThread(this, [reply](DeviceDatetimeDlg& page) { page.parseConfig(reply); })) return;
  if (!reply) return;
  CMarkupSTL doc(reply->GetDoc());
  DateTimeDocument values;
  if (values.read(doc)) {
    if (values.type) {
      mode_ = *values.type == "NTP" ? kModeNtp : *values.type == "PC" ? kModeComputer : kModeManual;
      (mode_ == kModeNtp ? ntpRadio_ : mode_ == kModeComputer ? computerRadio_ : manualRadio_)->setChecked(true);
    }
    if (values.ntpServer) serverEdit_->setText(QString::fromStdString(*values.ntpServer));
    if (values.ntpSyncInterval) intervalEdit_->setText(QString::fromStdString(*values.ntpSyncInterval));
    if (values.currentTime) dateTimeEdit_->setDateTime(values.deviceTime());
  }
  applyEditability();
}

std::string DeviceDatetimeDlg::buildConfigXml() const {
  CMarkupSTL doc = newRequestDocument("1.7");
  doc.AddElem("types");
  doc.IntoElem();
  addEnumList(doc, "synchronizeType", {"manually", "PC", "NTP"});
  doc.OutOfElem();
  doc.AddElem("time");
  doc.IntoElem();
  doc.AddElem("synchronizeInfo");
  doc.IntoElem();
  const char* const type = mode_ == kModeNtp ? "NTP" : mode_ == kModeComputer ? "PC" : "manually";
  addTypedElem(doc, "type", type, {{"type", "synchronizeType"}});
  addTypedElem(doc, "ntpServer", serverEdit_->text().toStdString(), {{"type", "string"}, {"maxLen", "127"}}, true);
  addTypedElem(doc, "ntpSyncInterval", intervalEdit_->text().toStdString(),
               {{"type", "uint32"}, {"max", "10080"}, {"min", "30"}});
  QString current;
  if (mode_ == kModeComputer)
    current = QDateTime::currentDateTime().toString(QLatin1String(kDateTimeFormat));
  else if (mode_ == kModeManual)
    current = dateTimeEdit_->dateTime().toString(QLatin1String(kDateTimeFormat));
  addTypedElem(doc, "currentTime", current.toStdString(), {{"type", "string"}}, true);
  return doc.GetDoc();
}
