#pragma once

#include <QString>
#include <QWidget>

#include "core/crypto/Wiped.h"

class QResizeEvent;
class ZYRButton;
class ZYRCheckBox;
class ZYRLabel;
class ZYRLineEdit;

// The activation tab: the password new devices are to receive, typed twice, and whether it also
// becomes their ONVIF password. The page sends nothing itself; the main window validates through
// it and activates the ticked devices. The checked password is kept only until the batch has taken
// it (clearPasswords). GUI thread.
class CDeviceActivateDlg : public QWidget {
  Q_OBJECT

 public:
  // Result codes of checkPassword.
  enum CheckResult { kPasswordOk = 0, kPasswordEmpty = 1, kPasswordsDiffer = 2 };
  static constexpr int kMaxPasswordLength = 19;
  static constexpr int kPageWidth = 1000;
  static constexpr int kPageHeight = 207;
  static constexpr const char* kActivationUser = "admin";

  explicit CDeviceActivateDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~CDeviceActivateDlg() override;

  // The credentials the window uses while this tab is current: "admin" and the new password as
  // typed (UTF-8). True when either is empty, that is when no new password is typed.
  bool getUserPassword(QString& user, zyr::SecretText& password) const;
  // Keeps the typed new password; kPasswordEmpty when it is empty, kPasswordsDiffer when the
  // confirmation is not exactly the same text, else kPasswordOk.
  int checkPassword();
  // The password kept by the last checkPassword (UTF-8) and the ONVIF box state (Qt::CheckState:
  // 0 unchecked, 2 checked).
  zyr::SecretText getPassword(int* onvifState) const;
  // Forgets the kept password and empties both password fields, once the batch holds its copy.
  void clearPasswords();

  ZYRCheckBox* onvifCheckBox() const { return onvifCheck_; }

 signals:
  void sig_activated();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_btnSetClicked();

 private:
  ZYRCheckBox* onvifCheck_ = nullptr;
  ZYRLabel* newPasswordLabel_ = nullptr;
  ZYRLabel* confirmLabel_ = nullptr;
  ZYRLabel* tipLabel_ = nullptr;
  ZYRLineEdit* newPasswordEdit_ = nullptr;
  ZYRLineEdit* confirmEdit_ = nullptr;
  ZYRButton* activateButton_ = nullptr;
  zyr::SecretText password_;
};
