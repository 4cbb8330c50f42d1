#pragma once

#include "widgets/dialogs/FramelessDialog.h"

class ZYRCheckBox;
class ZYRLineEdit;

// Asks for the device user name and password that the batch operations log in with. The user name starts as the
// current one; the stored password is never put into the dialog: the password field starts empty, and left empty it
// keeps the current password. "Show password" therefore shows only what was typed. OK closes the dialog only when
// the user name is filled and a password is typed or already set, and neither is longer than a device's login holds.
class CModifyDlg : public FramelessDialog {
  Q_OBJECT

 public:
  // currentUser: the batch user name in use; hasCurrentPassword: whether a batch password is set, so that an empty
  // password field may keep it. The caller (the main window's help menu) passes both: the dialog reads nothing from
  // its parent, any window may be the parent, and the stored password itself never enters the dialog. After an
  // accepted run an empty password from getUserAndPassword means "keep the current one".
  CModifyDlg(const QString& currentUser, bool hasCurrentPassword, QWidget* parent = nullptr,
             Qt::WindowFlags flags = {});

  // After an accepted run: the user name, and the new password or an empty text for "keep the current one".
  void getUserAndPassword(QString& user, QString& password) const;

  static constexpr int kWidth = 400;
  static constexpr int kHeight = 250;
  static constexpr int kPasswordMaxLength = 16;
  // The most bytes (UTF-8) of a user name or password the devices' framed login holds, beside its
  // terminating zero; OK refuses longer ones with a message.
  static constexpr int kMaxCredentialBytes = 31;
  // Whether the text, as UTF-8, fits the devices' login.
  static bool fitsDeviceLogin(const QString& text);

 protected:
  void layoutContent(QSize size) override;

 private slots:
  void slot_OK();
  void slot_checkboxShowPassword(int state);

 private:
  ZYRLabel* userLabel_;
  ZYRLineEdit* userEdit_;
  ZYRLabel* passwordLabel_;
  ZYRLineEdit* passwordEdit_;
  ZYRButton* okButton_;
  ZYRButton* cancelButton_;
  ZYRCheckBox* showPasswordBox_;
  bool hasCurrentPassword_;
};
