#include "app/model/MacKey.h"

#include <string>

#include "core/system/MacAddress.h"

QString macKey(const QString& mac) {
  const QByteArray bytes = mac.trimmed().toLatin1();
  std::string normal;
  if (zyr::normalizeMacText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), normal))
    return QString::fromLatin1(normal.data(), static_cast<qsizetype>(normal.size()));
  return mac.trimmed().toUpper();
}
