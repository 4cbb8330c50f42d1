#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The fixed-address settings of a network batch as the user typed them: the range's begin and
// end, one mask and one gateway, each a dotted IPv4 text. A plain value, copied to the batch's
// worker so that it never reads the page. Any thread.
struct NetConfigRange {
  QString begin;
  QString end;
  QString mask;
  QString gateway;

  // The address of a dotted IPv4 text ("a.b.c.d", each 0 to 255, without anything around it) in
  // host byte order; empty for anything else.
  static std::optional<std::uint32_t> parseHostOrder(const QString& dotted);
  // The dotted text of an address in host byte order.
  static QString dottedText(std::uint32_t hostOrder);
  static std::uint32_t toNetworkOrder(std::uint32_t hostOrder);
  static std::uint32_t toHostOrder(std::uint32_t networkOrder);

  // The settings of the index-th configured device (0-based): begin + index, the mask and the
  // gateway, all in network byte order. False, with the outputs 0, when a text is no address.
  bool addressAt(int index, std::uint32_t& address, std::uint32_t& maskOut, std::uint32_t& gatewayOut) const;
};
