#include "pages/DevicePwdConfigDlg.h"

#include <QResizeEvent>

#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "pages/form/SetButtonStyle.h"
#include "pages/form/WipedText.h"
#include "widgets/controls/MaxLabelWidth.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

constexpr const char* kConfigSection = "CONFIG";
constexpr const char* kOnvifLabelStyle = "ZYRLabel { font: 15px;}";
constexpr const char* kDisabledEditStyle =
    "ZYRLineEdit:disabled { border: 1px solid #9da7b4; border-radius: 5px; background: rgb(192,198,206); }";

constexpr int kRowHeight = 30;
constexpr int kEditWidth = 150;
constexpr int kButtonWidth = 84;
constexpr int kLeft = 15;
constexpr int kFirstRowY = 35;
constexpr int kCheckRowY = 85;
constexpr int kOnvifRowY = 135;
// A label starts this far after the edit before it.
constexpr int kLabelGap = 5;

QString text(const char* key) { return zyr::Language::instance().text(key); }

ZYRLabel* centredLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = new ZYRLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

ZYRLineEdit* lineEdit(QWidget* parent, const char* name, bool password) {
  auto* edit = new ZYRLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setMaxLength(DevicePwdConfigDlg::kMaxTextLength);
  if (password) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

ZYRButton* setButton(QWidget* parent, const char* name) {
  auto* button = new ZYRButton(text("IDCS_DEVICE_MUL_SET"), parent);
  button->setObjectName(QLatin1String(name));
  applySetButtonStyle(button);
  return button;
}

}  // namespace

DevicePwdConfigDlg::DevicePwdConfigDlg(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  resize(kPageWidth, kPageHeight);
  newPasswordLabel_ = centredLabel(this, "newPasswordLabel", text("IDCS_DEVICE_MUL_PWD_NEW"));
  newPasswordEdit_ = lineEdit(this, "newPasswordEdit", true);
  confirmLabel_ = centredLabel(this, "confirmLabel", text("IDCS_DEVICE_MUL_PWD_NEW_CFG"));
  confirmEdit_ = lineEdit(this, "confirmEdit", true);
  setButton_ = setButton(this, "setButton");
  connect(setButton_, &ZYRButton::clicked, this, &DevicePwdConfigDlg::slot_btnSetClicked);

  onvifCheck_ = new ZYRCheckBox(text("IDS_MODIFY_ONVIF_ACCOUNT"), this);
  onvifCheck_->setObjectName(QStringLiteral("onvifCheck"));
  onvifCheck_->setFixedHeight(kRowHeight);
  connect(onvifCheck_, &ZYRCheckBox::stateChanged, this, &DevicePwdConfigDlg::slot_onvifEnabledClicked);

  onvifUserLabel_ = centredLabel(this, "onvifUserLabel", QStringLiteral("Onvif ") + text("IDCS_DEVICE_USER"));
  onvifUserEdit_ = lineEdit(this, "onvifUserEdit", false);
  onvifUserEdit_->setText(QLatin1String(kDefaultOnvifUser));
  onvifPasswordLabel_ = centredLabel(this, "onvifPasswordLabel", text("IDCS_DEVICE_MUL_PWD_NEW"));
  onvifPasswordEdit_ = lineEdit(this, "onvifPasswordEdit", true);
  onvifConfirmLabel_ = centredLabel(this, "onvifConfirmLabel", text("IDCS_DEVICE_MUL_PWD_NEW_CFG"));
  onvifConfirmEdit_ = lineEdit(this, "onvifConfirmEdit", true);
  for (ZYRLabel* label : {onvifUserLabel_, onvifPasswordLabel_, onvifConfirmLabel_})
    label->setStyleSheet(QLatin1String(kOnvifLabelStyle));
  for (ZYRLineEdit* edit : {onvifUserEdit_, onvifPasswordEdit_, onvifConfirmEdit_})
    edit->setStyleSheet(QLatin1String(kDisabledEditStyle));
  onvifSetButton_ = setButton(this, "onvifSetButton");
  connect(onvifSetButton_, &ZYRButton::clicked, this, &DevicePwdConfigDlg::slot_btnSetOnvifClicked);

  // Connected first, so that a stored "on" also runs the slot and enables the group.
  const bool enabled = zyr::userIniFile().readBool(kOnvifEnableKey, false, kConfigSection);
  onvifCheck_->setChecked(enabled);
  setOnvifGroupEnabled(enabled);
}

DevicePwdConfigDlg::~DevicePwdConfigDlg() = default;

int DevicePwdConfigDlg::checkPassword(zyr::SecretText& newPassword) const {
  zyr::SecretText typed = secretFromEdit(newPasswordEdit_);
  const zyr::SecretText confirmation = secretFromEdit(confirmEdit_);
  if (typed.empty() || confirmation.empty()) return kFieldEmpty;
  if (typed.get() != confirmation.get()) return kPasswordsDiffer;
  newPassword = std::move(typed);
  return kPasswordOk;
}

int DevicePwdConfigDlg::checkOnvifAccount(QString& user, zyr::SecretText& password) const {
  user = onvifUserEdit_->text();
  if (user.isEmpty()) return kFieldEmpty;
  password = secretFromEdit(onvifPasswordEdit_);
  if (password.empty()) return kFieldEmpty;
  if (password.get() != secretFromEdit(onvifConfirmEdit_).get()) return kPasswordsDiffer;
  return kPasswordOk;
}

void DevicePwdConfigDlg::clearPasswords() {
  clearSecretEdit(newPasswordEdit_);
  clearSecretEdit(confirmEdit_);
}

void DevicePwdConfigDlg::clearOnvifPasswords() {
  clearSecretEdit(onvifPasswordEdit_);
  clearSecretEdit(onvifConfirmEdit_);
}

void DevicePwdConfigDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int a = maxLabelWidth(kLabelMinimumWidth, kLabelMargin, {newPasswordLabel_, onvifUserLabel_});
  const int b = maxLabelWidth(kLabelMinimumWidth, kLabelMargin, {confirmLabel_, onvifPasswordLabel_});
  const int c = maxLabelWidth(kLabelMinimumWidth, kLabelMargin, {confirmLabel_, onvifConfirmLabel_});
  // Each column: a label, then its edit; the next label starts kLabelGap after that edit.
  const int secondLabelX = kLeft + a + kEditWidth + kLabelGap;
  const int thirdColumnX = secondLabelX + b + kEditWidth + kLabelGap;

  newPasswordLabel_->setGeometry(kLeft, kFirstRowY, a, kRowHeight);
  newPasswordEdit_->setGeometry(kLeft + a, kFirstRowY, kEditWidth, kRowHeight);
  confirmLabel_->setGeometry(secondLabelX, kFirstRowY, b, kRowHeight);
  confirmEdit_->setGeometry(secondLabelX + b, kFirstRowY, kEditWidth, kRowHeight);
  setButton_->setGeometry(thirdColumnX, kFirstRowY, kButtonWidth, kRowHeight);

  onvifCheck_->move(kLeft, kCheckRowY);

  onvifUserLabel_->setGeometry(kLeft, kOnvifRowY, a, kRowHeight);
  onvifUserEdit_->setGeometry(kLeft + a, kOnvifRowY, kEditWidth, kRowHeight);
  onvifPasswordLabel_->setGeometry(secondLabelX, kOnvifRowY, b, kRowHeight);
  onvifPasswordEdit_->setGeometry(secondLabelX + b, kOnvifRowY, kEditWidth, kRowHeight);
  onvifConfirmLabel_->setGeometry(thirdColumnX, kOnvifRowY, c, kRowHeight);
  onvifConfirmEdit_->setGeometry(thirdColumnX + c, kOnvifRowY, kEditWidth, kRowHeight);
  onvifSetButton_->setGeometry(thirdColumnX + c + kEditWidth + kLabelGap, kOnvifRowY, kButtonWidth, kRowHeight);
}

void DevicePwdConfigDlg::setOnvifGroupEnabled(bool enabled) {
  // The labels and the check box stay enabled.
  for (QWidget* widget : {static_cast<QWidget*>(onvifUserEdit_), static_cast<QWidget*>(onvifPasswordEdit_),
                          static_cast<QWidget*>(onvifConfirmEdit_), static_cast<QWidget*>(onvifSetButton_)})
    widget->setEnabled(enabled);
}

void DevicePwdConfigDlg::slot_btnSetClicked() { emit sig_pwdParamConfig(kUserPasswordMode); }

void DevicePwdConfigDlg::slot_btnSetOnvifClicked() { emit sig_pwdParamConfig(kOnvifAccountMode); }

void DevicePwdConfigDlg::slot_onvifEnabledClicked(int state) {
  const bool enabled = state == Qt::Checked;
  setOnvifGroupEnabled(enabled);
  zyr::userIniFile().writeBool(kOnvifEnableKey, enabled, kConfigSection);
}
