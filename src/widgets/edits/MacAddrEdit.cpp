/*
 * Assembles the MAC address editor from six MyMacPartLineEdit children and hands them to
 * AddrPartsEdit together with the colon, the whole-address pattern, the text "00" and three style
 * sheets. The base is constructed first, so the parts can be created with this editor as their
 * parent and then attached in index order. The overrides add what is particular to a MAC address:
 * the height of the separators and upper-case digits.
 */
#include "widgets/edits/MacAddrEdit.h"

namespace {

constexpr int kByteCount = 6;

const char* const kInitialLook =
    "QLineEdit{font-size: 16px; color: rgb(112,118,127); background: transparent;}"
    "QLineEdit:disabled{font-size: 16px; color: rgb(112,118,127); background-color: transparent;}"
    "MacAddrEdit{border: 1px solid rgb(103,111,116); border-radius: 5px; background: rgb(255, 255, 255);}"
    "MacAddrEdit:disabled{border: 1px solid rgb(103,111,116); border-radius: 5px; background: rgb(255, 255, 255);}"
    "MacAddrEdit:hover{border: 1px solid rgb(37,96,118);}";

// Differs from the initial look only in the disabled background, which is grey here and white
// there.
const char* const kFocusOutLook =
    "QLineEdit{font-size: 16px; color: rgb(112,118,127); background: transparent;}"
    "QLineEdit:disabled{font-size: 16px; color: rgb(112,118,127); background-color: transparent;}"
    "MacAddrEdit{border: 1px solid rgb(103,111,116); border-radius: 5px; background: rgb(255, 255, 255);}"
    "MacAddrEdit:disabled{border: 1px solid rgb(103,111,116); border-radius: 5px; background: rgb(200,200,200);}"
    "MacAddrEdit:hover{border: 1px solid rgb(37,96,118);}";

// Has no hover rule, so under this sheet the blue border stays while the pointer is over the
// editor.
const char* const kFocusedLook =
    "QLineEdit{font-size: 16px; color: rgb(112,118,127); background: transparent;}"
    "MacAddrEdit{border: 1px solid rgb(56,145,180); border-radius: 5px; background: rgb(255,255,255);}";

// Five pairs, each followed by a colon, then a sixth without one, as in 00:1A:2b:3C:4d:5E.
constexpr const char* kWholeAddressPattern = "(([0-9a-fA-F]){2}:){5}([0-9a-fA-F]){2}";

}  // namespace

MacAddrEdit::MacAddrEdit(QWidget* parent)
    : AddrPartsEdit(parent, QChar(':'), kWholeAddressPattern, "00", Looks{kInitialLook, kFocusOutLook, kFocusedLook}) {
  std::vector<AddrPartLineEdit*> parts;
  for (int i = 0; i < kByteCount; ++i) parts.push_back(new MyMacPartLineEdit(this, i));
  attachParts(parts);
}

// The cast holds because the constructor attaches nothing but MyMacPartLineEdit objects; a null
// pointer stays null through it.
MyMacPartLineEdit* MacAddrEdit::part(int index) const { return static_cast<MyMacPartLineEdit*>(partAt(index)); }

// The 2.0 keeps the fraction: a height of 31 gives about 20.67, where integer division would give
// 20.
qreal MacAddrEdit::separatorBaseline(int height) const { return 2.0 * height / 3; }

QString MacAddrEdit::normalizedPart(const QString& part) const { return part.toUpper(); }
