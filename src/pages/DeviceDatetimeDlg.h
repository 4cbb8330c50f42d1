#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/text/CMarkupSTL.h"

class PageHost;
class QDateTimeEdit;
class ZYRButton;
class ZYRLabel;
class ZYRLineEdit;
class ZYRRadioButton;

// The date and time of the batch tabs: the devices' clocks follow a time server, the computer's
// clock, or a date and time typed here. The window hands the page a device's current settings and
// asks it for one request body per device. GUI thread, unless a call says otherwise.
class DeviceDatetimeDlg : public QWidget {
  Q_OBJECT

 public:
  enum Mode { kModeNtp = 0, kModeComputer = 1, kModeManual = 2 };

  static constexpr int kServerMaxLength = 50;
  static constexpr int kIntervalMaxLength = 20;

  // Asks the user before a batch changes the devices' clocks; true to go on. Replaceable so
  // that tests answer for the user.
  using Confirmation = std::function<bool(QWidget* page, const QString& text)>;
  static void setConfirmation(Confirmation confirmation);

  explicit DeviceDatetimeDlg(QWidget* parent = nullptr);

  // A GetDateAndTime reply. Any thread: elsewhere than the GUI thread it re-posts itself there.
  void parseConfig(const XmlDocPtr& reply);
  // The SetDateAndTime request; the computer's time is read at each call.
  std::string buildConfigXml() const;
  // Nothing to undo: the page keeps what it shows.
  void resetConfig() {}
  // Reads one device's settings by itself, with the batch login; the reply is parsed when it
  // arrives with status 200 for this same device.
  void loadConfig(const QString& mac);

  int mode() const { return mode_; }
  QString loadingMac() const { return loadingMac_; }

 signals:
  void sig_setDatetime();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_btnSetClicked();
  void slot_updateCurrentTime();
  void slot_synchronizeNTPClicked();
  void slot_syncComputerTimeClicked();
  void slot_handleSetClicked();

 private:
  void applyMode(int mode);
  void applyEditability();

  PageHost* host_ = nullptr;
  ZYRLabel* titleLabel_ = nullptr;
  ZYRRadioButton* ntpRadio_ = nullptr;
  ZYRLabel* serverLabel_ = nullptr;
  ZYRLineEdit* serverEdit_ = nullptr;
  ZYRLabel* intervalLabel_ = nullptr;
  ZYRLineEdit* intervalEdit_ = nullptr;
  ZYRLabel* minutesLabel_ = nullptr;
  ZYRRadioButton* computerRadio_ = nullptr;
  ZYRLabel* dateLabel_ = nullptr;
  ZYRLineEdit* computerDate_ = nullptr;
  ZYRLabel* timeLabel_ = nullptr;
  ZYRLineEdit* computerTime_ = nullptr;
  ZYRRadioButton* manualRadio_ = nullptr;
  ZYRLabel* dateTimeLabel_ = nullptr;
  QDateTimeEdit* dateTimeEdit_ = nullptr;
  ZYRButton* btnSet_ = nullptr;
  int mode_ = kModeManual;
  QString loadingMac_;  // the device loadConfig waits for
};
