#include "app/model/MacKey.h"

#include <string>

#include "core/system/MacAddress.h"

bool isMacKey(const QString& mac) {
  constexpr qsizetype kLength = 17;
  if (mac.size() != kLength) return false;
  for (qsizetype i = 0; i < kLength; ++i) {
    const char16_t c = mac.at(i).unicode();
    if (i % 3 == 2) {
      if (c != u':') return false;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

QString macKey(const QString& mac) {
  // Most MACs reach here in the normal form already: those need no conversion.
  if (isMacKey(mac)) return mac;
  const QByteArray bytes = mac.toUtf8();
  const std::string key = zyr::macKey(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}
