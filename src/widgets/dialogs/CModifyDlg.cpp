#include "widgets/dialogs/CModifyDlg.h"

#include <QByteArray>

#include "core/crypto/Wiped.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/MaxLabelWidth.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

constexpr int kEditX = 130;
constexpr int kMinimumLabelWidth = 60;
// Free pixels between a label's text and its edit; the 60-pixel column already leaves them for short texts.
constexpr int kLabelTextGap = 10;
constexpr int kEditWidth = 200;
constexpr int kRowHeight = 30;
constexpr int kUserRowY = 75;
constexpr int kPasswordRowY = 125;
constexpr int kShowPasswordY = 165;
constexpr int kShowPasswordHeight = 20;
constexpr int kOkButtonRight = 191;
constexpr int kCancelButtonRight = 97;
constexpr int kButtonBottom = 53;

}  // namespace

CModifyDlg::CModifyDlg(const QString& currentUser, bool hasCurrentPassword, QWidget* parent, Qt::WindowFlags flags)
    : FramelessDialog(languageText("IDCS_MODIFY_DEVICE_USERPWD"), kDialogTitleFontPixels, QSize(kWidth, kHeight),
                      parent, flags),
      hasCurrentPassword_(hasCurrentPassword) {
  userLabel_ = new ZYRLabel(languageText("IDCS_DEVICE_USER"), this);
  passwordLabel_ = new ZYRLabel(languageText("IDCS_DEVICE_PWD"), this);

  userEdit_ = new ZYRLineEdit(currentUser, this);
  userEdit_->setObjectName(QStringLiteral("userEdit"));
  passwordEdit_ = new ZYRLineEdit(this);
  passwordEdit_->setObjectName(QStringLiteral("passwordEdit"));
  passwordEdit_->setMaxLength(kPasswordMaxLength);
  passwordEdit_->setEchoMode(QLineEdit::Password);
  if (hasCurrentPassword) passwordEdit_->setPlaceholderText(languageText("IDCS_PWD_KEEP_CURRENT"));

  showPasswordBox_ = new ZYRCheckBox(languageText("IDS_SHOW_PWD"), this);
  showPasswordBox_->setObjectName(QStringLiteral("showPasswordBox"));
  showPasswordBox_->setChecked(false);

  okButton_ = makeTextButton("IDCS_OK");
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setDefault(true);
  cancelButton_ = makeTextButton("IDCS_CANCEL");
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));

  connect(closeButton(), &QPushButton::clicked, this, &QDialog::reject);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(okButton_, &QPushButton::clicked, this, &CModifyDlg::slot_OK);
  connect(showPasswordBox_, &QCheckBox::stateChanged, this, &CModifyDlg::slot_checkboxShowPassword);
}

bool CModifyDlg::fitsDeviceLogin(const QString& text) {
  QByteArray bytes = text.toUtf8();
  const bool fits = bytes.size() <= kMaxCredentialBytes;
  zyr::wipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size()));
  return fits;
}

void CModifyDlg::getUserAndPassword(QString& user, QString& password) const {
  user = userEdit_->text();
  password = passwordEdit_->text();
}

void CModifyDlg::slot_checkboxShowPassword(int state) {
  passwordEdit_->setEchoMode(state == Qt::Checked ? QLineEdit::Normal : QLineEdit::Password);
}

void CModifyDlg::slot_OK() {
  // Nothing cuts a credential on its way to a device, so one the devices' login cannot hold is
  // refused here, where it can still be changed. Bytes are counted as they are sent: UTF-8.
  if (!fitsDeviceLogin(userEdit_->text()) || !fitsDeviceLogin(passwordEdit_->text())) {
    CMessageDlg::showMessage(this, languageText("IDCS_WARNING"), QString::fromLatin1(kWarningIconPath),
                             languageText("IDCS_CREDENTIAL_TOO_LONG"), MessageButtons::Ok);
    return;
  }
  const bool passwordGiven = !passwordEdit_->text().isEmpty() || hasCurrentPassword_;
  if (!userEdit_->text().isEmpty() && passwordGiven) {
    accept();
    return;
  }
  // Whatever the answer, the dialog stays open with its fields as they are.
  CMessageDlg::showMessage(this, languageText("IDCS_WARNING"), QString::fromLatin1(kWarningIconPath),
                           languageText("IDCS_INCOMPLETE_INFO"), MessageButtons::YesNo);
}

void CModifyDlg::layoutContent(QSize size) {
  const int w = size.width();
  const int h = size.height();
  // The labels end where the edits begin; a translation that would leave less than the gap before its edit grows
  // the column to the left, so "Password" keeps clear of its edit as the short Chinese texts do.
  const int labelWidth = maxLabelWidth(kMinimumLabelWidth, kLabelTextGap, {userLabel_, passwordLabel_});
  userLabel_->setGeometry(kEditX - labelWidth, kUserRowY, labelWidth, kRowHeight);
  userEdit_->setGeometry(kEditX, kUserRowY, kEditWidth, kRowHeight);
  passwordLabel_->setGeometry(kEditX - labelWidth, kPasswordRowY, labelWidth, kRowHeight);
  passwordEdit_->setGeometry(kEditX, kPasswordRowY, kEditWidth, kRowHeight);
  showPasswordBox_->setGeometry(kEditX, kShowPasswordY, kEditWidth, kShowPasswordHeight);
  okButton_->setGeometry(w - kOkButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
  cancelButton_->setGeometry(w - kCancelButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
}
