#include "widgets/dialogs/CModExportPwdDlg.h"

#include <algorithm>

#include "widgets/controls/MaxLabelWidth.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

constexpr int kLabelX = 60;
constexpr int kFirstRowY = 65;
constexpr int kRowStep = 35;
constexpr int kRowHeight = 30;
constexpr int kEditGap = 10;
constexpr int kEditWidth = 200;
constexpr int kTipsY = 170;
constexpr int kTipsWidth = 300;
constexpr int kOkButtonRight = 191;
constexpr int kCancelButtonRight = 97;
constexpr int kButtonBottom = 43;

}  // namespace

CModExportPwdDlg::CModExportPwdDlg(QWidget* parent, Qt::WindowFlags flags)
    : FramelessDialog(languageText("IDCS_MODIFY_EXPORT_USERPWD"), kDialogTitleFontPixels, QSize(kWidth, kHeight),
                      parent, flags) {
  const char* const labelKeys[kRowCount] = {"IDCS_DEVICE_PWD", "IDCS_DEVICE_MUL_PWD_NEW",
                                            "IDCS_DEVICE_MUL_PWD_NEW_CFG"};
  const char* const editNames[kRowCount] = {"currentEdit", "newEdit", "confirmEdit"};
  for (int r = 0; r < kRowCount; ++r) {
    labels_[r] = new ZYRLabel(languageText(labelKeys[r]), this);
    auto* edit = new ZYRLineEdit(this);
    edit->setObjectName(QString::fromLatin1(editNames[r]));
    edit->setMaxLength(kPasswordMaxLength);
    edit->setEchoMode(QLineEdit::Password);
    edits_[r] = edit;
  }

  tipsLabel_ = new ZYRLabel(languageText("IDCS_EXPORT_PWD_TIPS"), this);
  tipsLabel_->setObjectName(QStringLiteral("tipsLabel"));
  tipsLabel_->setWordWrap(true);

  okButton_ = makeTextButton("IDCS_OK");
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setDefault(true);
  cancelButton_ = makeTextButton("IDCS_CANCEL");
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));

  connect(closeButton(), &QPushButton::clicked, this, &QDialog::reject);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(okButton_, &QPushButton::clicked, this, &CModExportPwdDlg::slot_OK);
}

void CModExportPwdDlg::getPasswords(QString& current, QString& newPassword, QString& confirm) const {
  current = edits_[kCurrentRow]->text();
  newPassword = edits_[kNewRow]->text();
  confirm = edits_[kConfirmRow]->text();
}

void CModExportPwdDlg::slot_OK() {
  const bool complete =
      std::all_of(edits_.begin(), edits_.end(), [](const ZYRLineEdit* e) { return !e->text().isEmpty(); });
  if (!complete) {
    CMessageDlg::showMessage(this, languageText("IDCS_WARNING"), QString::fromLatin1(kWarningIconPath),
                             languageText("IDCS_INCOMPLETE_INFO"), MessageButtons::YesNo);
    return;
  }
  // A mistyped confirmation is caught here, while the user can still correct it.
  if (edits_[kNewRow]->text() != edits_[kConfirmRow]->text()) {
    CMessageDlg::showMessage(this, languageText("IDCS_ERROR"), QString::fromLatin1(kErrorIconPath),
                             languageText("IDCS_PWD_NOT_EQUAL"), MessageButtons::Ok);
    return;
  }
  accept();
}

void CModExportPwdDlg::layoutContent(QSize size) {
  const int w = size.width();
  const int h = size.height();
  const int labelWidth = maxLabelWidth(kMinimumLabelWidth, 0, {labels_[0], labels_[1], labels_[2]});
  for (int r = 0; r < kRowCount; ++r) {
    const int y = kFirstRowY + kRowStep * r;
    labels_[r]->setGeometry(kLabelX, y, labelWidth, kRowHeight);
    edits_[r]->setGeometry(labelWidth + kLabelX + kEditGap, y, kEditWidth, kRowHeight);
  }
  tipsLabel_->setGeometry(kLabelX, kTipsY, kTipsWidth, tipsLabel_->heightForWidth(kTipsWidth));
  okButton_->setGeometry(w - kOkButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
  cancelButton_->setGeometry(w - kCancelButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
}
