#include "pages/net/NetConfigRange.h"

#include <QStringList>
#include <QtEndian>

namespace {

constexpr int kOctets = 4;
constexpr int kMaxOctet = 255;
constexpr int kMaxOctetDigits = 3;

}  // namespace

std::optional<std::uint32_t> NetConfigRange::parseHostOrder(const QString& dotted) {
  const QStringList parts = dotted.split(QLatin1Char('.'));
  if (parts.size() != kOctets) return std::nullopt;
  std::uint32_t value = 0;
  for (const QString& part : parts) {
    if (part.isEmpty() || part.size() > kMaxOctetDigits) return std::nullopt;
    for (const QChar c : part)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int octet = part.toInt();
    if (octet > kMaxOctet) return std::nullopt;
    value = (value << 8) | static_cast<std::uint32_t>(octet);
  }
  return value;
}

QString NetConfigRange::dottedText(std::uint32_t hostOrder) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(hostOrder >> 24)
      .arg((hostOrder >> 16) & 0xFF)
      .arg((hostOrder >> 8) & 0xFF)
      .arg(hostOrder & 0xFF);
}

std::uint32_t NetConfigRange::toNetworkOrder(std::uint32_t hostOrder) { return qToBigEndian(hostOrder); }

std::uint32_t NetConfigRange::toHostOrder(std::uint32_t networkOrder) { return qFromBigEndian(networkOrder); }

bool NetConfigRange::addressAt(int index, std::uint32_t& address, std::uint32_t& maskOut,
                               std::uint32_t& gatewayOut) const {
  address = maskOut = gatewayOut = 0;
  const auto first = parseHostOrder(begin);
  const auto m = parseHostOrder(mask);
  const auto g = parseHostOrder(gateway);
  if (!first || !m || !g || index < 0) return false;
  // The count runs in host order, so that it carries from one octet into the next.
  address = toNetworkOrder(*first + static_cast<std::uint32_t>(index));
  maskOut = toNetworkOrder(*m);
  gatewayOut = toNetworkOrder(*g);
  return true;
}
