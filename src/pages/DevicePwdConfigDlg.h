#pragma once

#include <QString>
#include <QWidget>

#include "core/crypto/Wiped.h"

class QResizeEvent;
class ZYRButton;
class ZYRCheckBox;
class ZYRLabel;
class ZYRLineEdit;

// The password tab: a new password for the devices' login user, and a new ONVIF account, each
// with its own set button. The ONVIF group can be switched off; the user profile keeps that
// choice. The main window validates through the page and takes the values from it; once it holds
// them it empties the password fields. GUI thread.
class DevicePwdConfigDlg : public QWidget {
  Q_OBJECT

 public:
  // Result codes of checkPassword and checkOnvifAccount.
  enum CheckResult { kPasswordOk = 0, kFieldEmpty = 1, kPasswordsDiffer = 2 };
  // The argument of sig_pwdParamConfig.
  enum Mode { kUserPasswordMode = 0, kOnvifAccountMode = 1 };
  static constexpr int kMaxTextLength = 19;
  static constexpr int kPageWidth = 1000;
  static constexpr int kPageHeight = 207;
  static constexpr int kLabelMinimumWidth = 85;
  static constexpr int kLabelMargin = 5;
  static constexpr const char* kOnvifEnableKey = "ModifyOnvifEnable";
  static constexpr const char* kDefaultOnvifUser = "admin";

  explicit DevicePwdConfigDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~DevicePwdConfigDlg() override;

  // kFieldEmpty when either field is empty, kPasswordsDiffer when they are not exactly the same
  // text; else the new password (UTF-8) and kPasswordOk. The out password changes only on success.
  int checkPassword(zyr::SecretText& newPassword) const;
  // The ONVIF user, then its password (UTF-8), each assigned as it is read: kFieldEmpty when the
  // user or the password is empty, kPasswordsDiffer when the confirmation differs, else kPasswordOk.
  int checkOnvifAccount(QString& user, zyr::SecretText& password) const;
  // Empty the password fields of one group once the batch has its copy.
  void clearPasswords();
  void clearOnvifPasswords();

 signals:
  void sig_pwdParamConfig(int mode);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_btnSetClicked();
  void slot_btnSetOnvifClicked();
  void slot_onvifEnabledClicked(int state);

 private:
  void setOnvifGroupEnabled(bool enabled);

  ZYRLabel* newPasswordLabel_ = nullptr;
  ZYRLineEdit* newPasswordEdit_ = nullptr;
  ZYRLabel* confirmLabel_ = nullptr;
  ZYRLineEdit* confirmEdit_ = nullptr;
  ZYRButton* setButton_ = nullptr;
  ZYRCheckBox* onvifCheck_ = nullptr;
  ZYRLabel* onvifUserLabel_ = nullptr;
  ZYRLineEdit* onvifUserEdit_ = nullptr;
  ZYRLabel* onvifPasswordLabel_ = nullptr;
  ZYRLineEdit* onvifPasswordEdit_ = nullptr;
  ZYRLabel* onvifConfirmLabel_ = nullptr;
  ZYRLineEdit* onvifConfirmEdit_ = nullptr;
  ZYRButton* onvifSetButton_ = nullptr;
};
