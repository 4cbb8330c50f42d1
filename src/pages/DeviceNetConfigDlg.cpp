/*
 * Takes either the automatic choice or a typed address range, checks it, and turns it into the
 * settings of single devices. Typing the begin address fills in end, mask and gateway; the set
 * button makes a quick check of begin and end and emits sig_netParamConfig. The full test is
 * checkConfig, which also stores the four texts in stored_. getNetParam and buildNetParam read
 * stored_ and not the editors, so they need a checkConfig before them. Texts are compared in host
 * order, while checkAddress takes its numbers in network order.
 */
#include "pages/DeviceNetConfigDlg.h"

#include <QResizeEvent>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/system/CIPHelper.h"
#include "core/text/Language.h"
#include "pages/form/SetButtonStyle.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/controls/ZYRRadioButton.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/edits/IpAddrEdit.h"

namespace {

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 207;
// Measured from the page's bottom edge to the button's top: at the start height of 207 the button
// sits at y = 169.
constexpr int kSetButtonBottomGap = 38;
constexpr int kSetButtonX = 301;
constexpr int kSetButtonWidth = 84;
constexpr int kSetButtonHeight = 30;

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr std::uint32_t kLoopbackOctet = 127;
// First octets from 224 up are multicast or reserved, so no device or gateway can use them.
constexpr std::uint32_t kLastUnicastOctet = 223;
constexpr int kOctets = 4;
constexpr const char* kLastOctetBroadcast = "255";

// The classful masks proposed for the first number of the begin address.
constexpr int kClassALast = 126;
// 127 lies between the two classes on purpose: beginClassMask finds no mask for it and reports it
// as loopback.
constexpr int kClassBFirst = 128;
constexpr int kClassBLast = 191;
constexpr int kClassCFirst = 192;
constexpr int kClassCLast = 223;

// 12 bytes of header, three items of 8 bytes, then three addresses of 4 bytes: 12 + 24 + 12 = 48.
constexpr std::size_t kNetRecordSize = 48;

QString text(const char* key) { return zyr::Language::instance().text(key); }

// One sink is shared by all pages of this class. As a local static it exists from the first use,
// so it can be set before a page is built.
DeviceNetConfigDlg::MessageSink& messageSink() {
  static DeviceNetConfigDlg::MessageSink sink;
  return sink;
}

std::uint32_t firstOctet(std::uint32_t hostOrder) { return hostOrder >> 24; }

// One bits contiguous from the top, at least one of them.
bool isContiguousMask(std::uint32_t hostOrder) {
  if (hostOrder == 0) return false;
  const std::uint32_t hostBits = ~hostOrder;
  return (hostBits & (hostBits + 1)) == 0;
}

QString conflictMessage(const QString& address) {
  return text("IDCS_IP_CONFLICT_PRE") + address + text("IDCS_IP_CONFLICT_POST");
}

// Both writers trust the caller that the value fits at that offset; nothing checks the array's
// size.
void putLe16(QByteArray& out, int at, std::uint16_t value) { qToLittleEndian(value, out.data() + at); }
void putLe32(QByteArray& out, int at, std::uint32_t value) { qToLittleEndian(value, out.data() + at); }

}  // namespace

void DeviceNetConfigDlg::setMessageSink(MessageSink sink) { messageSink() = std::move(sink); }

DeviceNetConfigDlg::DeviceNetConfigDlg(QWidget* parent) : QWidget(parent) {
  autoRadio_ = new ZYRRadioButton(text("IDCS_IP_AUTO"), this);
  autoRadio_->setObjectName(QStringLiteral("autoRadio"));
  manualRadio_ = new ZYRRadioButton(text("IDCS_IP_MANUAL"), this);
  manualRadio_->setObjectName(QStringLiteral("manualRadio"));

  const auto label = [this](const char* name, const char* key, bool rightAligned) {
    auto* l = new ZYRLabel(text(key), this);
    l->setObjectName(QLatin1String(name));
    if (rightAligned) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  rangeLabel_ = label("rangeLabel", "IDCS_IP_ADDRESS_RANGE", false);
  beginLabel_ = label("beginLabel", "IDCS_IP_ADDRESS_BEGIN", true);
  endLabel_ = label("endLabel", "IDCS_IP_ADDRESS_END", true);
  maskLabel_ = label("maskLabel", "IDCS_DEVICE_MASK", false);
  gatewayLabel_ = label("gatewayLabel", "IDCS_DEVICE_GETWAY", false);

  const auto editor = [this](const char* name) {
    auto* e = new IpAddrEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  beginEdit_ = editor("beginEdit");
  endEdit_ = editor("endEdit");
  maskEdit_ = editor("maskEdit");
  gatewayEdit_ = editor("gatewayEdit");

  btnSet_ = new ZYRButton(this);
  btnSet_->setObjectName(QStringLiteral("btnSet"));
  btnSet_->setText(text("IDCS_DEVICE_MUL_SET"));
  applySetButtonStyle(btnSet_);

  resize(kPageWidth, kPageHeight);
  // The start state has to agree with autoMode_, which begins as false. It is set by hand because
  // the mode slots answer clicks only.
  autoRadio_->setChecked(false);
  manualRadio_->setChecked(true);
  setManualEnabled(true);

  connect(btnSet_, &ZYRButton::clicked, this, &DeviceNetConfigDlg::slot_btnSetClicked);
  connect(autoRadio_, &ZYRRadioButton::clicked, this, &DeviceNetConfigDlg::slot_autoClicked);
  connect(manualRadio_, &ZYRRadioButton::clicked, this, &DeviceNetConfigDlg::slot_manualClicked);
  connect(beginEdit_, &IpAddrEdit::textedited, this, &DeviceNetConfigDlg::slot_textedited);
  connect(beginEdit_, &IpAddrEdit::editingFinished, this, &DeviceNetConfigDlg::slot_beginEditingFinished);
}

// There is no layout, so the positions are fixed pixels and long translations do not widen their
// labels.
void DeviceNetConfigDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  autoRadio_->setGeometry(45, 10, 300, 30);
  manualRadio_->setGeometry(45, 40, 300, 30);
  rangeLabel_->setGeometry(75, 75, 100, 30);
  beginLabel_->setGeometry(175, 75, 50, 30);
  endLabel_->setGeometry(177, 115, 45, 30);
  maskLabel_->setGeometry(437, 75, 100, 30);
  gatewayLabel_->setGeometry(434, 115, 100, 30);
  beginEdit_->setGeometry(235, 75, 152, 30);
  endEdit_->setGeometry(232, 115, 152, 30);
  maskEdit_->setGeometry(537, 75, 152, 30);
  gatewayEdit_->setGeometry(534, 115, 152, 30);
  // Only the set button follows the height.
  btnSet_->setGeometry(kSetButtonX, height() - kSetButtonBottomGap, kSetButtonWidth, kSetButtonHeight);
}

// The radio buttons and the set button are left out of the list: the user must still be able to
// switch back and to send the automatic choice.
void DeviceNetConfigDlg::setManualEnabled(bool enabled) {
  for (QWidget* w : std::array<QWidget*, 9>{rangeLabel_, beginLabel_, endLabel_, maskLabel_, gatewayLabel_, beginEdit_,
                                            endEdit_, maskEdit_, gatewayEdit_})
    w->setEnabled(enabled);
}

// Looks only for four filled parts. The values are not read, so "300" counts as filled, and parts
// after the fourth are ignored.
bool DeviceNetConfigDlg::hasFourParts(const QStringList& parts) {
  if (parts.size() < kOctets) return false;
  for (int i = 0; i < kOctets; ++i)
    if (parts.at(i).isEmpty()) return false;
  return true;
}

void DeviceNetConfigDlg::slot_autoClicked() {
  autoMode_ = true;
  setManualEnabled(false);
}

void DeviceNetConfigDlg::slot_manualClicked() {
  autoMode_ = false;
  setManualEnabled(true);
}

// With a sink set no dialog opens and the call returns when the sink does; otherwise the user has
// to close a modal message first.
void DeviceNetConfigDlg::showError(const QString& message) {
  if (messageSink()) {
    messageSink()(parentWidget(), message);
    return;
  }
  CMessageDlg::showMessage(parentWidget(), text("IDCS_ERROR"), QLatin1String(kErrorIconPath), message,
                           MessageButtons::Ok);
}

// Automatic mode skips the checks, since the editors are disabled and their content does not
// matter. Both modes emit the same signal; isAutoMode tells the receiver which one it was.
void DeviceNetConfigDlg::slot_btnSetClicked() {
  if (autoMode_) {
    emit sig_netParamConfig();
    return;
  }
  const QStringList begin = beginEdit_->text().split(QLatin1Char('.'));
  const QStringList end = endEdit_->text().split(QLatin1Char('.'));
  // The focus moves after the message, so that the user lands in the field to correct.
  const auto refuse = [this](IpAddrEdit* editor) {
    showError(text("IDCS_ERROR_IP_INVALID"));
    editor->setFocus();
  };
  if (!hasFourParts(begin)) return refuse(beginEdit_);
  if (!hasFourParts(end)) return refuse(endEdit_);
  // Compared as text and without regard to the mask: a last part of 255 is refused here even where
  // a wider mask would make it an ordinary host. A last part of 0 passes and is left to
  // checkConfig.
  if (begin.at(3) == QLatin1String(kLastOctetBroadcast)) return refuse(beginEdit_);
  if (end.at(3) == QLatin1String(kLastOctetBroadcast)) return refuse(endEdit_);
  emit sig_netParamConfig();
}

// Returns the mask and leaves error alone for 0 to 126 and 128 to 223. For 127 and from 224 up the
// result is empty and error is filled: 230 gives "230" followed by the message text.
QString DeviceNetConfigDlg::beginClassMask(const QStringList& parts, QString* error) const {
  if (parts.size() != kOctets || parts.at(0).isEmpty()) return QString();
  const int n = parts.at(0).toInt();  // a non-number reads as 0
  if (n >= 0 && n <= kClassALast) return QStringLiteral("255.0.0.0");
  if (n >= kClassBFirst && n <= kClassBLast) return QStringLiteral("255.255.0.0");
  if (n >= kClassCFirst && n <= kClassCLast) return QStringLiteral("255.255.255.0");
  if (error != nullptr) {
    // The number goes in front, as the range check puts it.
    *error = n == static_cast<int>(kLoopbackOctet) ? text("IDCS_ERROR_USE_LOOPBACK")
                                                   : QString::number(n) + text("IDCS_ERROR_IP_ROUTE_INVALID");
  }
  return QString();
}

void DeviceNetConfigDlg::slot_textedited(const QString&) {
  // While the begin address is typed the page only proposes the rest; an address it cannot take
  // is told once the field is left, so that no message breaks into the typing.
  const QStringList parts = beginEdit_->text().split(QLatin1Char('.'));
  // The null error keeps an unusable first octet silent here; slot_beginEditingFinished asks again
  // with a real one.
  const QString mask = beginClassMask(parts, nullptr);
  if (mask.isEmpty() || !hasFourParts(parts)) return;
  const QString prefix = QStringLiteral("%1.%2.%3").arg(parts.at(0), parts.at(1), parts.at(2));
  endEdit_->setText(prefix + QStringLiteral(".254"));
  maskEdit_->setText(mask);
  gatewayEdit_->setText(prefix + QStringLiteral(".1"));
}

void DeviceNetConfigDlg::slot_beginEditingFinished() {
  QString error;
  beginClassMask(beginEdit_->text().split(QLatin1Char('.')), &error);
  if (!error.isEmpty()) showError(error);
}

// The order of the tests decides which message an address with several faults gets. Only the
// segment test at the end yields a warning; the others are errors.
int DeviceNetConfigDlg::checkAddress(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway,
                                     QString& message) {
  const std::uint32_t a = NetConfigRange::toHostOrder(address);
  const std::uint32_t m = NetConfigRange::toHostOrder(mask);
  const std::uint32_t g = NetConfigRange::toHostOrder(gateway);
  if ((a | m) == kAllOnes) {
    message = text("IDCS_ERROR_IP_MASK_ALL1");
    return kCheckError;
  }
  if ((a & ~m) == 0) {
    message = text("IDCS_ERROR_IP_MASK_ALL0");
    return kCheckError;
  }
  // Needs its own test, because 127 would pass the limits of 1 to 223 below.
  if (firstOctet(a) == kLoopbackOctet || firstOctet(g) == kLoopbackOctet) {
    message = text("IDCS_ERROR_USE_LOOPBACK");
    return kCheckError;
  }
  // Holds the offending first octet for the message. When address and gateway are both out of
  // range, the gateway's number replaces the address's.
  QString route;
  if (firstOctet(a) == 0 || firstOctet(a) > kLastUnicastOctet) route = QString::number(firstOctet(a));
  if (firstOctet(g) == 0 || firstOctet(g) > kLastUnicastOctet) route = QString::number(firstOctet(g));
  if (!route.isEmpty()) {
    message = route + text("IDCS_ERROR_IP_ROUTE_INVALID");
    return kCheckError;
  }
  if (!isContiguousMask(m)) {
    message += text("IDCS_ERROR_MASK_NOT_CONTINE");
    return kCheckError;
  }
  if ((a & m) != (g & m)) {
    message += text("IDCS_ERROR_DIFFERENT_SEGMENT");
    return kCheckWarning;
  }
  return kCheckOk;
}

// Texts are tested first, then the range's order and size, then the single addresses. The first
// error ends the check, while a warning is held back until no error can follow.
int DeviceNetConfigDlg::checkConfig(int deviceCount, QString& message) {
  // Stored before any test, so a failed check also replaces what getNetParam reads.
  stored_.begin = beginEdit_->text();
  stored_.end = endEdit_->text();
  stored_.mask = maskEdit_->text();
  stored_.gateway = gatewayEdit_->text();
  if (stored_.begin.isEmpty() || stored_.end.isEmpty() || stored_.mask.isEmpty() || stored_.gateway.isEmpty()) {
    message = text("IDCS_INCOMPLETE_INFO");
    return kCheckError;
  }
  const auto begin = NetConfigRange::parseHostOrder(stored_.begin);
  const auto end = NetConfigRange::parseHostOrder(stored_.end);
  const auto mask = NetConfigRange::parseHostOrder(stored_.mask);
  const auto gateway = NetConfigRange::parseHostOrder(stored_.gateway);
  // An editor with an empty part gives no address at all.
  if (!begin || !end || !mask || !gateway) {
    message = text("IDCS_INCOMPLETE_INFO");
    return kCheckError;
  }
  if (*end < *begin) {
    message = text("IDCS_IP_RANGE_ERROR");
    return kCheckError;
  }
  // Both ends count: .10 to .12 holds 3 addresses, and 4 devices are refused. The sum is done in
  // 64 bits because the full address space has 2^32 addresses, which would wrap to 0 in 32.
  const std::uint64_t rangeSize = static_cast<std::uint64_t>(*end) - *begin + 1;
  if (deviceCount > 0 && static_cast<std::uint64_t>(deviceCount) > rangeSize) {
    message = text("IDCS_IP_RANGE_OVER");
    return kCheckError;
  }

  // The addresses no device may take besides network and broadcast addresses: the gateway, and
  // this computer's own.
  std::vector<std::uint32_t> own;
  CIPHelper().adapterAddressList(own);
  // The list arrives in network byte order; the comparisons below are in host order.
  for (std::uint32_t& address : own) address = NetConfigRange::toHostOrder(address);
  if (const auto reserved = NetConfigRange::parseHostOrder(reserved_)) own.push_back(*reserved);

  // Without any device the begin address is still tested. As the count fits the range, begin + i
  // cannot pass end or overflow.
  const std::uint32_t handedOut = static_cast<std::uint32_t>(std::max(deviceCount, 1));
  QString warning;
  // Works on host-order addresses. With given false only checkAddress runs, so an end that no
  // device receives may equal the gateway or one of this computer's addresses.
  const auto test = [&](std::uint32_t address, bool given) {
    QString why;
    const int r = checkAddress(NetConfigRange::toNetworkOrder(address), NetConfigRange::toNetworkOrder(*mask),
                               NetConfigRange::toNetworkOrder(*gateway), why);
    if (r == kCheckError) {
      message = why;
      return false;
    }
    // The first warning is enough: a gateway in another segment would otherwise repeat it for each
    // address.
    if (r == kCheckWarning && warning.isEmpty()) warning = why;
    if (!given) return true;
    if (address == *gateway || std::find(own.begin(), own.end(), address) != own.end()) {
      message = conflictMessage(NetConfigRange::dottedText(address));
      return false;
    }
    return true;
  };
  for (std::uint32_t i = 0; i < handedOut; ++i)
    if (!test(*begin + i, true)) return kCheckError;
  // The end bounds the range the user meant, even where no device reaches it.
  if (*begin + (handedOut - 1) < *end && !test(*end, false)) return kCheckError;
  if (!warning.isEmpty()) {
    message = warning;
    return kCheckWarning;
  }
  return kCheckOk;
}

void DeviceNetConfigDlg::getNetParam(std::uint32_t& address, std::uint32_t& mask, std::uint32_t& gateway,
                                     int index) const {
  stored_.addressAt(index, address, mask, gateway);
}

// Integers in the header and items are little-endian whatever the machine. The record is
// zero-filled first, and its first word is its own size.
QByteArray DeviceNetConfigDlg::buildNetParam(int index) const {
  QByteArray record(static_cast<int>(kNetRecordSize), '\0');
  putLe32(record, 0, kNetRecordSize);
  putLe32(record, 4, 3);
  putLe32(record, 8, 1);
  // Address, mask and gateway items, each with the same three words after its id.
  const std::array<std::uint16_t, 3> items = {1522, 1524, 1523};
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The items start at 12, 20 and 28 and end at 36, where the addresses begin in the same order:
    // address, mask, gateway.
    const int at = 12 + static_cast<int>(i) * 8;
    putLe16(record, at, items[i]);
    putLe16(record, at + 2, 1);
    putLe16(record, at + 4, 4);
    putLe16(record, at + 6, 4);
  }
  std::uint32_t address = 0, mask = 0, gateway = 0;
  getNetParam(address, mask, gateway, index);
  // The three values keep their network byte order, byte for byte.
  std::memcpy(record.data() + 36, &address, sizeof(address));
  std::memcpy(record.data() + 40, &mask, sizeof(mask));
  std::memcpy(record.data() + 44, &gateway, sizeof(gateway));
  return record;
}
