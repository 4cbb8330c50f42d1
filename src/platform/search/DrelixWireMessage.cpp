/*
 * Converts between a datagram's text and the message fields. Writing leaves out each header whose
 * field is unset, and reading starts from the same unset values, so an absent header stays absent
 * over a round trip. Reading settles the start line first, then takes header lines up to the empty
 * one, and the bytes left over become the body.
 */
#include "platform/search/DrelixWireMessage.h"

#include <charconv>

#include "core/system/MacAddress.h"
#include "core/text/StringUtil.h"

namespace {

constexpr std::string_view kVersion = "DRS/1";

bool isKind(std::string_view kind) {
  for (const char* known : {DrelixWireMessage::kSearch, DrelixWireMessage::kResult, DrelixWireMessage::kSetIp,
                            DrelixWireMessage::kRestore, DrelixWireMessage::kAck})
    if (kind == known) return true;
  return false;
}

}  // namespace

std::string_view DrelixWireMessage::trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string DrelixWireMessage::serialize() const {
  std::string out;
  out.reserve(64 + body.size());
  out.append(kind).append(" ").append(kVersion).append("\r\n");
  if (!mac.empty()) out.append("Mac: ").append(mac).append("\r\n");
  if (!requestId.empty()) out.append("Request: ").append(requestId).append("\r\n");
  // Status 0 is a real outcome and is written; only the negative "absent" value is left out.
  if (status >= 0) out.append("Status: ").append(std::to_string(status)).append("\r\n");
  if (!nonce.empty()) out.append("Nonce: ").append(nonce).append("\r\n");
  if (!proof.empty()) out.append("Proof: ").append(proof).append("\r\n");
  out.append("\r\n").append(body);
  return out;
}

bool DrelixWireMessage::parse(std::string_view datagram, DrelixWireMessage& out) {
  if (datagram.size() > kMaxDatagram) return false;
  std::size_t end = datagram.find("\r\n");
  if (end == std::string_view::npos) return false;
  const std::string_view startLine = datagram.substr(0, end);
  const std::size_t space = startLine.find(' ');
  if (space == std::string_view::npos || startLine.substr(space + 1) != kVersion) return false;
  DrelixWireMessage message;
  message.kind = std::string(startLine.substr(0, space));
  if (!isKind(message.kind)) return false;

  std::size_t pos = end + 2;
  for (std::size_t lines = 0;; ++lines) {
    end = datagram.find("\r\n", pos);
    // lines counts from 0, so 17 lines may be read: 16 headers and the empty line that must end
    // them.
    if (end == std::string_view::npos || lines > kMaxHeaderLines) return false;
    const std::string_view line = datagram.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string name = zyr::toLowerCopy(trimmed(line.substr(0, colon)));
    const std::string_view value = trimmed(line.substr(colon + 1));
    // An unknown name matches no branch and is skipped without failing the datagram.
    if (name == "mac") {
      if (!zyr::normalizeMacText(value, message.mac)) return false;
    } else if (name == "request") {
      message.requestId = std::string(value);
    } else if (name == "nonce") {
      message.nonce = std::string(value);
    } else if (name == "proof") {
      message.proof = std::string(value);
    } else if (name == "status") {
      int status = -1;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), status);
      // from_chars stops at the first non-digit, so ptr must reach the end: "3x" yields 3 but is
      // refused, as is an empty value.
      if (ec != std::errc() || ptr != value.data() + value.size() || status < 0) return false;
      message.status = status;
    }
  }
  message.body = std::string(datagram.substr(pos));
  // The only write to out, so a refused datagram leaves the caller's message as it was.
  out = std::move(message);
  return true;
}
