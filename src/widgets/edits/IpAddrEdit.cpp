#include "widgets/edits/IpAddrEdit.h"

namespace {

constexpr int kOctetCount = 4;
constexpr const char* kOctet = "(2[0-4][0-9]|25[0-5]|[01]?[0-9][0-9]?)";

const char* const kNormalLook =
    "QLineEdit{font-size: 16px; color: rgb(112,118,127); background: transparent;}"
    "QLineEdit:disabled{font-size: 16px; color: rgb(160,160,160); background-color: transparent;}"
    "IpAddrEdit{border: 1px solid rgb(103,111,116); border-radius: 5px; background: rgb(255, 255, 255);}"
    "IpAddrEdit:disabled{border: 1px solid rgb(160,160,160); border-radius: 5px; background: rgb(255,255,255);}"
    "IpAddrEdit:hover{border: 1px solid rgb(37,96,118);}";

const char* const kFocusedLook =
    "QLineEdit{font-size: 16px; color: rgb(112,118,127); background: transparent;}"
    "IpAddrEdit{border: 1px solid rgb(56,145,180); border-radius: 5px; background: rgb(255,255,255);}";

QString wholeAddressPattern() { return QString("(%1\\.){3}%1").arg(kOctet); }

}  // namespace

IpAddrEdit::IpAddrEdit(QWidget* parent)
    : AddrPartsEdit(parent, QChar('.'), wholeAddressPattern(), "0", Looks{kNormalLook, kNormalLook, kFocusedLook}) {
  std::vector<AddrPartLineEdit*> parts;
  for (int i = 0; i < kOctetCount; ++i) parts.push_back(new MyIpPartLineEdit(this, i));
  attachParts(parts);
}

MyIpPartLineEdit* IpAddrEdit::part(int index) const { return static_cast<MyIpPartLineEdit*>(partAt(index)); }

qreal IpAddrEdit::separatorBaseline(int height) const {
  // Whole pixels, as the dots have always been placed.
  return static_cast<int>(2.0 * height / 3);
}

QString IpAddrEdit::normalizedPart(const QString& part) const { return QString::number(part.toInt()); }
