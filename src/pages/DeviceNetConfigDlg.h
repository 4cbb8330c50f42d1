#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "pages/net/NetConfigRange.h"

class IpAddrEdit;
class ZYRButton;
class ZYRLabel;
class ZYRRadioButton;

// The network settings of the batch tabs: DHCP for every ticked device, or consecutive fixed
// addresses from a range with one mask and one gateway. The page loads nothing from a device; it
// checks what was typed, proposes mask, range end and gateway while the begin address is typed,
// and hands the window the settings of each configured device. GUI thread only, unless a call
// says otherwise.
class DeviceNetConfigDlg : public QWidget {
  Q_OBJECT

 public:
  // Results of checkConfig and checkAddress.
  enum CheckResult : int { kCheckOk = 0, kCheckWarning = 1, kCheckError = 2 };

  // How the page shows its own refusals (the set button's); replaceable so that tests answer for
  // the user. Null: a modal error message over the page's parent.
  using MessageSink = std::function<void(QWidget* parent, const QString& text)>;
  static void setMessageSink(MessageSink sink);

  explicit DeviceNetConfigDlg(QWidget* parent = nullptr);

  // True after the automatic (DHCP) choice; false after construction and the manual choice.
  bool isAutoMode() const { return autoMode_; }

  // Validates the range for that many devices and stores the four texts for getNetParam:
  // kCheckOk, kCheckWarning (the message holds the warning) or kCheckError (the message holds the
  // error). Every address the devices are given is tested, and so is the range's end: none may be
  // a network or broadcast address for the mask, the gateway, or an address of this computer.
  int checkConfig(int deviceCount, QString& message);
  // One address against the mask and the gateway, all in network byte order; the tests run on
  // their host-order values. Results as for checkConfig.
  static int checkAddress(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway, QString& message);
  // The settings of the index-th configured device (0-based), network byte order, from the texts
  // the last checkConfig stored.
  void getNetParam(std::uint32_t& address, std::uint32_t& mask, std::uint32_t& gateway, int index) const;
  // What the last checkConfig stored, as a value a worker may keep.
  const NetConfigRange& storedRange() const { return stored_; }

  void setManualEnabled(bool enabled);
  static bool hasFourParts(const QStringList& parts);
  // The 48-byte binary network record of the index-th device.
  QByteArray buildNetParam(int index) const;

  // An address (dotted text) no device may be given besides the computer's own; empty: none.
  void setReservedAddress(const QString& address) { reserved_ = address; }

 signals:
  void sig_netParamConfig();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_btnSetClicked();
  void slot_autoClicked();
  void slot_manualClicked();
  void slot_textedited(const QString& text);
  void slot_beginEditingFinished();

 private:
  void showError(const QString& message);
  // The mask the class of the begin address's first octet gives; empty when the octet is not
  // typed yet or is no unicast class, and then error (when given) says why for the latter.
  QString beginClassMask(const QStringList& parts, QString* error) const;

  ZYRRadioButton* autoRadio_ = nullptr;
  ZYRRadioButton* manualRadio_ = nullptr;
  ZYRLabel* rangeLabel_ = nullptr;
  ZYRLabel* beginLabel_ = nullptr;
  ZYRLabel* endLabel_ = nullptr;
  ZYRLabel* maskLabel_ = nullptr;
  ZYRLabel* gatewayLabel_ = nullptr;
  IpAddrEdit* beginEdit_ = nullptr;
  IpAddrEdit* endEdit_ = nullptr;
  IpAddrEdit* maskEdit_ = nullptr;
  IpAddrEdit* gatewayEdit_ = nullptr;
  ZYRButton* btnSet_ = nullptr;

  NetConfigRange stored_;
  bool autoMode_ = false;
  QString reserved_;
};
