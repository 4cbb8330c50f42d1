#include "widgets/dialogs/CModifyDlg.h"

#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/MaxLabelWidth.h"
#include "widgets/ZYRButton.h"
#include "widgets/ZYRCheckBox.h"
#include "widgets/ZYRLabel.h"
#include "widgets/ZYRLineEdit.h"

namespace {

constexpr int kEditX = 130;
constexpr int kMinimumLabelWidth = 60;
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
      m_hasCurrentPassword(hasCurrentPassword) {
  m_userLabel = new ZYRLabel(languageText("IDCS_DEVICE_USER"), this);
  m_passwordLabel = new ZYRLabel(languageText("IDCS_DEVICE_PWD"), this);

  m_userEdit = new ZYRLineEdit(currentUser, this);
  m_userEdit->setObjectName(QStringLiteral("userEdit"));
  m_passwordEdit = new ZYRLineEdit(this);
  m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
  m_passwordEdit->setMaxLength(kPasswordMaxLength);
  m_passwordEdit->setEchoMode(QLineEdit::Password);
  if (hasCurrentPassword) m_passwordEdit->setPlaceholderText(languageText("IDCS_PWD_KEEP_CURRENT"));

  m_showPasswordBox = new ZYRCheckBox(languageText("IDS_SHOW_PWD"), this);
  m_showPasswordBox->setObjectName(QStringLiteral("showPasswordBox"));
  m_showPasswordBox->setChecked(false);

  m_okButton = makeTextButton("IDCS_OK");
  m_okButton->setObjectName(QStringLiteral("okButton"));
  m_okButton->setDefault(true);
  m_cancelButton = makeTextButton("IDCS_CANCEL");
  m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

  connect(closeButton(), &QPushButton::clicked, this, &QDialog::reject);
  connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_okButton, &QPushButton::clicked, this, &CModifyDlg::slot_OK);
  connect(m_showPasswordBox, &QCheckBox::stateChanged, this, &CModifyDlg::slot_checkboxShowPassword);
}

void CModifyDlg::getUserAndPassword(QString& user, QString& password) const {
  user = m_userEdit->text();
  password = m_passwordEdit->text();
}

void CModifyDlg::slot_checkboxShowPassword(int state) {
  m_passwordEdit->setEchoMode(state == Qt::Checked ? QLineEdit::Normal : QLineEdit::Password);
}

void CModifyDlg::slot_OK() {
  const bool passwordGiven = !m_passwordEdit->text().isEmpty() || m_hasCurrentPassword;
  if (!m_userEdit->text().isEmpty() && passwordGiven) {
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
  // The labels end where the edits begin; a translation wider than their 60 pixels grows to the left.
  const int labelWidth = maxLabelWidth(kMinimumLabelWidth, 0, {m_userLabel, m_passwordLabel});
  m_userLabel->setGeometry(kEditX - labelWidth, kUserRowY, labelWidth, kRowHeight);
  m_userEdit->setGeometry(kEditX, kUserRowY, kEditWidth, kRowHeight);
  m_passwordLabel->setGeometry(kEditX - labelWidth, kPasswordRowY, labelWidth, kRowHeight);
  m_passwordEdit->setGeometry(kEditX, kPasswordRowY, kEditWidth, kRowHeight);
  m_showPasswordBox->setGeometry(kEditX, kShowPasswordY, kEditWidth, kShowPasswordHeight);
  m_okButton->setGeometry(w - kOkButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
  m_cancelButton->setGeometry(w - kCancelButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
}
