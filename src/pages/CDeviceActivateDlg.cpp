/*
 * Lays out the activation form at fixed positions and holds the password between its check and its
 * hand-over. checkPassword copies the typed text into password_, and getPassword returns that copy
 * without reading the field again, so the check has to come first. The button only emits
 * sig_activated and leaves the work to whoever listens. getUserPassword reads the field directly
 * and does not touch password_. clearPasswords ends the cycle by wiping the copy and both fields.
 */
#include "pages/CDeviceActivateDlg.h"

#include <QResizeEvent>

#include "core/text/Language.h"
#include "pages/form/SetButtonStyle.h"
#include "pages/form/WipedText.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

QString text(const char* key) { return zyr::Language::instance().text(key); }

// Where every child stands, whatever the page's size.
constexpr QRect kNewPasswordLabelRect(49, 40, 110, 30);
constexpr QRect kNewPasswordEditRect(159, 35, 150, 30);
constexpr QRect kActivateButtonRect(339, 35, 85, 30);
constexpr QPoint kOnvifCheckPos(459, 35);
constexpr int kOnvifCheckHeight = 30;
constexpr QRect kConfirmLabelRect(49, 90, 110, 30);
constexpr QRect kConfirmEditRect(159, 85, 150, 30);
constexpr QRect kTipLabelRect(49, 135, 1000, 30);

ZYRLineEdit* passwordEdit(QWidget* parent, const char* name) {
  auto* edit = new ZYRLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(CDeviceActivateDlg::kMaxPasswordLength);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

ZYRLabel* leftLabel(QWidget* parent, const char* name, const char* key) {
  auto* label = new ZYRLabel(text(key), parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

}  // namespace

CDeviceActivateDlg::CDeviceActivateDlg(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  resize(kPageWidth, kPageHeight);
  tipLabel_ = leftLabel(this, "tipLabel", "IDCS_DEVICE_ACTIVATED_TIPS");
  newPasswordLabel_ = leftLabel(this, "newPasswordLabel", "IDCS_DEVICE_MUL_PWD_NEW");
  confirmLabel_ = leftLabel(this, "confirmLabel", "IDCS_DEVICE_MUL_PWD_NEW_CFG");
  newPasswordEdit_ = passwordEdit(this, "newPasswordEdit");
  confirmEdit_ = passwordEdit(this, "confirmEdit");
  onvifCheck_ = new ZYRCheckBox(text("IDCS_DEVICE_ONVIF_PWD"), this);
  onvifCheck_->setObjectName(QStringLiteral("onvifCheck"));
  onvifCheck_->setFixedHeight(kOnvifCheckHeight);
  activateButton_ = new ZYRButton(text("IDCS_DEVICE_ACTIVATED"), this);
  activateButton_->setObjectName(QStringLiteral("activateButton"));
  applySetButtonStyle(activateButton_);
  connect(activateButton_, &ZYRButton::clicked, this, &CDeviceActivateDlg::slot_btnSetClicked);
  // Ticked from the start, so getPassword reports 2 until the user unticks it.
  onvifCheck_->setChecked(true);
}

CDeviceActivateDlg::~CDeviceActivateDlg() = default;

bool CDeviceActivateDlg::getUserPassword(QString& user, zyr::SecretText& password) const {
  user = QLatin1String(kActivationUser);
  password = secretFromEdit(newPasswordEdit_);
  return user.isEmpty() || password.empty();
}

int CDeviceActivateDlg::checkPassword() {
  // Stored before the tests, so password_ holds the new text even after a mismatch; only
  // kPasswordOk means that the confirmation agreed.
  password_ = secretFromEdit(newPasswordEdit_);
  if (password_.empty()) return kPasswordEmpty;
  if (password_.get() != secretFromEdit(confirmEdit_).get()) return kPasswordsDiffer;
  return kPasswordOk;
}

zyr::SecretText CDeviceActivateDlg::getPassword(int* onvifState) const {
  // Null is accepted, for a caller that wants only the password.
  if (onvifState) *onvifState = static_cast<int>(onvifCheck_->checkState());
  return password_;
}

void CDeviceActivateDlg::clearPasswords() {
  password_.wipe();
  // With the copy wiped but the fields left full, the next checkPassword would pick up the same
  // password again.
  clearSecretEdit(newPasswordEdit_);
  clearSecretEdit(confirmEdit_);
}

void CDeviceActivateDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // There is no layout, and the constructor sets no positions for these children: they get them
  // here, from the resize event Qt delivers before the page is first shown.
  newPasswordLabel_->setGeometry(kNewPasswordLabelRect);
  newPasswordEdit_->setGeometry(kNewPasswordEditRect);
  activateButton_->setGeometry(kActivateButtonRect);
  onvifCheck_->move(kOnvifCheckPos);
  confirmLabel_->setGeometry(kConfirmLabelRect);
  confirmEdit_->setGeometry(kConfirmEditRect);
  tipLabel_->setGeometry(kTipLabelRect);
}

void CDeviceActivateDlg::slot_btnSetClicked() { emit sig_activated(); }
