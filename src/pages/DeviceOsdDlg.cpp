/*
 * Edits the time stamp and device name shown over a camera's picture. loadConfig asks the device
 * manager for the current settings without waiting, parseConfig puts a reply into the controls,
 * and onLoadFailed shows a red line instead. The two check boxes decide which controls are enabled
 * and which elements buildConfigXml writes. The set button only emits sig_setOsd; checkConfig and
 * buildConfigXml are separate calls, and the second does not make the first.
 */
#include "pages/DeviceOsdDlg.h"

#include <array>

#include "core/text/Language.h"
#include "device/manager/DeviceManager.h"
#include "pages/PageHost.h"
#include "pages/form/GuiThreadPost.h"
#include "pages/form/PageReplyCallback.h"
#include "pages/form/RequestDocument.h"
#include "pages/form/SetButtonStyle.h"
#include "pages/osd/OsdDocument.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 207;
constexpr int kLeftX = 47;
constexpr int kSecondColumnX = kLeftX + 125;
constexpr int kRowHeight = 30;
constexpr int kSetButtonX = (47 + 125 + 116) / 2;
constexpr int kSetButtonWidth = 84;
constexpr int kSetButtonBottom = 38;

constexpr int kStatusY = 140;
constexpr int kHttpUnauthorized = 401;

// The device's words for the formats, which go into the request as they stand, and the keys of
// what the user reads for them.
constexpr std::array<const char*, 3> kDateFormats = {"year-month-day", "month-day-year", "day-month-year"};
// Runs parallel to kDateFormats: the same index must mean the same format in both, since the
// constructor pairs them by position.
constexpr std::array<const char*, 3> kDateFormatKeys = {"IDCS_DATE_FORMAT_YMD", "IDCS_DATE_FORMAT_MDY",
                                                        "IDCS_DATE_FORMAT_DMY"};

QString languageText(const char* key) { return zyr::Language::instance().text(key); }

}  // namespace

// A parent that is no PageHost leaves host_ null, and loadConfig then sends an empty user and
// password.
DeviceOsdDlg::DeviceOsdDlg(QWidget* parent) : QWidget(parent), host_(dynamic_cast<PageHost*>(parent)) {
  setObjectName(QStringLiteral("DeviceOsdDlg"));
  resize(kPageWidth, kPageHeight);
  timeStampCheck_ = new ZYRCheckBox(languageText("IDCS_TIMESTAMP"), this);
  timeStampCheck_->setObjectName(QStringLiteral("timeStampCheck"));
  dateFormatLabel_ = new ZYRLabel(languageText("IDCS_TIMESTAMP_DATEFORMAT"), this);
  dateFormatLabel_->setObjectName(QStringLiteral("dateFormatLabel"));
  dateFormatCombo_ = new ZYRComboBox(this);
  dateFormatCombo_->setObjectName(QStringLiteral("dateFormatCombo"));
  // The translated text is what the user sees; the device's word is kept as the item's data, where
  // parseConfig looks it up whatever the language.
  for (std::size_t i = 0; i < kDateFormats.size(); ++i)
    dateFormatCombo_->addItem(languageText(kDateFormatKeys[i]), QLatin1String(kDateFormats[i]));
  deviceNameCheck_ = new ZYRCheckBox(languageText("IDCS_DEVICENAME_SHOW"), this);
  deviceNameCheck_->setObjectName(QStringLiteral("deviceNameCheck"));
  deviceNameLabel_ = new ZYRLabel(languageText("IDCS_DEVICENAME"), this);
  deviceNameLabel_->setObjectName(QStringLiteral("deviceNameLabel"));
  nameEdit_ = new ZYRLineEdit(this);
  nameEdit_->setObjectName(QStringLiteral("nameEdit"));
  btnSet_ = new ZYRButton(languageText("IDCS_DEVICE_MUL_SET"), this);
  btnSet_->setObjectName(QStringLiteral("btnSet"));
  applySetButtonStyle(btnSet_);
  loadStatus_ = new ZYRLabel(this);
  loadStatus_->setObjectName(QStringLiteral("loadStatus"));
  loadStatus_->setStyleSheet(QStringLiteral("ZYRLabel{color: rgb(255,0,0);}"));
  loadStatus_->hide();
  // Both boxes start unchecked, so this disables the format and name controls before the page is
  // first shown.
  applyEnabled();

  connect(btnSet_, &ZYRButton::clicked, this, &DeviceOsdDlg::slot_btnSetClicked);
  connect(timeStampCheck_, &ZYRCheckBox::clicked, this, &DeviceOsdDlg::slot_checkTSClicked);
  connect(deviceNameCheck_, &ZYRCheckBox::clicked, this, &DeviceOsdDlg::slot_checkDNClicked);
}

void DeviceOsdDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The labels are as wide as the row; the controls of the second column lie over their end.
  timeStampCheck_->setGeometry(kLeftX, 10, 300, kRowHeight);
  dateFormatLabel_->setGeometry(kLeftX, 40, 300, kRowHeight);
  dateFormatCombo_->setGeometry(kSecondColumnX, 40, 200, kRowHeight);
  deviceNameCheck_->setGeometry(kLeftX, 75, 300, kRowHeight);
  deviceNameLabel_->setGeometry(kLeftX, 105, 300, kRowHeight);
  nameEdit_->setGeometry(kSecondColumnX, 105, 200, kRowHeight);
  btnSet_->setGeometry(kSetButtonX, height() - kSetButtonBottom, kSetButtonWidth, kRowHeight);
  loadStatus_->setGeometry(kLeftX, kStatusY, width() - kLeftX, kRowHeight);
  // The format label reaches from x = 47 to 347 and the combo box starts at 172. A label on top
  // would cover the control and take its clicks.
  dateFormatCombo_->raise();
  nameEdit_->raise();
}

void DeviceOsdDlg::slot_btnSetClicked() { emit sig_setOsd(); }
void DeviceOsdDlg::slot_checkTSClicked() { applyEnabled(); }
void DeviceOsdDlg::slot_checkDNClicked() { applyEnabled(); }

// Derives the enabled state from the boxes alone, so it can be called at any time. A partly
// checked box would count as off.
void DeviceOsdDlg::applyEnabled() {
  const bool timeStamp = timeStampCheck_->checkState() == Qt::Checked;
  dateFormatCombo_->setEnabled(timeStamp);
  dateFormatLabel_->setEnabled(timeStamp);
  const bool name = deviceNameCheck_->checkState() == Qt::Checked;
  nameEdit_->setEnabled(name);
  deviceNameLabel_->setEnabled(name);
}

// The device is noted before the request starts, so loadingMac_ is already right however soon the
// reply comes. An earlier error line is hidden at the same time.
void DeviceOsdDlg::loadConfig(const QString& mac) {
  std::string user;
  zyr::SecretText password;
  if (host_) host_->getBatchUserPassword(user, password);
  loadingMac_ = mac;
  loadStatus_->hide();
  zyr::DeviceManager::instance().getImageOsdConfigAsync(mac.toStdString(), user, password.get(),
                                                        pageReplyCallback(this));
}

// Forgets only the device last asked for; the controls keep their values and enabled state.
void DeviceOsdDlg::resetConfig() { loadingMac_.clear(); }

// On a thread other than the GUI thread the call posts itself there and returns at once. The
// lambda holds its own copy of reply, which keeps the document available until it runs.
void DeviceOsdDlg::parseConfig(const XmlDocPtr& reply) {
  if (postToGuiThread(this, [reply](DeviceOsdDlg& page) { page.parseConfig(reply); })) return;
  loadStatus_->hide();
  // A null or unreadable reply changes no value, but the error line is still hidden and the
  // enabled state refreshed.
  if (reply) {
    CMarkupSTL doc(reply->GetDoc());
    OsdDocument values;
    if (values.read(doc)) {
      // Each value is optional: one the reply lacks leaves its control unchanged.
      if (values.timeSwitch) timeStampCheck_->setChecked(*values.timeSwitch);
      if (values.dateFormat) {
        // Searches the item data, not the shown text: "month-day-year" finds index 1. An unknown
        // word gives -1, and the selection stays.
        const int index = dateFormatCombo_->findData(QString::fromStdString(*values.dateFormat), Qt::UserRole,
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) dateFormatCombo_->setCurrentIndex(index);
      }
      if (values.nameSwitch) deviceNameCheck_->setChecked(*values.nameSwitch);
      if (values.name) nameEdit_->setText(QString::fromStdString(*values.name));
    }
  }
  // Needed because setChecked does not emit clicked, so the slots that normally refresh the
  // controls have not run.
  applyEnabled();
}

// 401 is told as a wrong user or password, and another positive status by its number, so 404 ends
// in "(404)". Zero and negative values count as no connection.
void DeviceOsdDlg::onLoadFailed(int status) {
  const char* why = status == kHttpUnauthorized ? "IDCS_USERPWD_ERROR" : "IDCS_CONNECT_FAIL";
  if (status > 0 && status != kHttpUnauthorized) {
    loadStatus_->setText(languageText("IDCS_CONFIG_GET_FAIL") + QStringLiteral(" (%1)").arg(status));
  } else {
    loadStatus_->setText(languageText("IDCS_CONFIG_GET_FAIL") + QStringLiteral(": ") + languageText(why));
  }
  loadStatus_->show();
}

// False only when the name is to be shown and its field is empty; a name of blanks passes.
bool DeviceOsdDlg::checkConfig() const { return !(deviceNameCheck_->isChecked() && nameEdit_->text().isEmpty()); }

// Writes the type lists first and the settings after them. The type attributes below name these
// lists or basic types, so a renamed list needs the same change in its attribute.
std::string DeviceOsdDlg::buildConfigXml() const {
  CMarkupSTL doc = newRequestDocument("1.7");
  doc.AddElem("types");
  doc.IntoElem();
  addEnumList(doc, "dateFormat", {kDateFormats[0], kDateFormats[1], kDateFormats[2]});
  addEnumList(doc, "osdOverlayType", {"TEXT", "IMAGE"});
  doc.OutOfElem();
  doc.AddElem("imageOsd");
  doc.IntoElem();
  // The switch is written in both states, so that turning the time stamp off reaches the device
  // too; the format is added only when it is on.
  const bool timeStamp = timeStampCheck_->isChecked();
  doc.AddElem("time");
  doc.IntoElem();
  addTypedElem(doc, "switch", timeStamp ? "true" : "false", {{"type", "boolean"}});
  if (timeStamp)
    addTypedElem(doc, "dateFormat", dateFormatCombo_->currentText().toStdString(), {{"type", "dateFormat"}});
  doc.OutOfElem();
  // Follows the same pattern: with the box off, the text still in nameEdit_ is not sent.
  const bool name = deviceNameCheck_->isChecked();
  doc.AddElem("channelName");
  doc.IntoElem();
  addTypedElem(doc, "switch", name ? "true" : "false", {{"type", "boolean"}});
  if (name) addTypedElem(doc, "name", nameEdit_->text().toStdString(), {{"type", "string"}}, true);
  doc.OutOfElem();
  return doc.GetDoc();
}
