#include "platform/search/DrelixSearchSettings.h"

#include <arpa/inet.h>

#include "core/text/IniFile.h"

namespace {

constexpr const char* kSection = "Search";

int readBounded(const zyr::IniFile& profile, const char* key, int fallback, int min, int max) {
  const int value = profile.readInt(key, fallback, kSection);
  return value < min || value > max ? fallback : value;
}

bool isMulticastGroup(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  return IN_MULTICAST(ntohl(address.s_addr));
}

}  // namespace

DrelixSearchSettings DrelixSearchSettings::fromProfile(const zyr::IniFile& profile) {
  DrelixSearchSettings s;
  const std::string group = profile.readStringA("MulticastGroup", s.multicastGroup, kSection);
  if (isMulticastGroup(group)) s.multicastGroup = group;
  s.searchPort = static_cast<std::uint16_t>(readBounded(profile, "SearchPort", s.searchPort, 1, 65535));
  s.replyPort = static_cast<std::uint16_t>(readBounded(profile, "ReplyPort", s.replyPort, 1, 65535));
  s.ttl = readBounded(profile, "MulticastTtl", s.ttl, 1, 255);
  s.passMinMs = readBounded(profile, "PassMinMs", s.passMinMs, 10, 4000);
  s.passQuietMs = readBounded(profile, "PassQuietMs", s.passQuietMs, 10, 4000);
  s.passMaxMs = readBounded(profile, "PassMaxMs", s.passMaxMs, s.passMinMs, 4500);
  s.missedPassesForGone = readBounded(profile, "MissedPassesForGone", s.missedPassesForGone, 1, 100);
  s.requestTimeoutMs = readBounded(profile, "RequestTimeoutMs", s.requestTimeoutMs, 10, 10000);
  s.requestRetryMs = readBounded(profile, "RequestRetryMs", s.requestRetryMs, 10, 10000);
  s.activateTimeoutMs = readBounded(profile, "ActivateTimeoutMs", s.activateTimeoutMs, 10, 5000);
  s.receiveBufferBytes = readBounded(profile, "ReceiveBufferBytes", s.receiveBufferBytes, 64 * 1024, 256 << 20);
  s.receiveQueueBytes = readBounded(profile, "ReceiveQueueBytes", s.receiveQueueBytes, 64 * 1024, 256 << 20);
  s.deviceDocumentBytes = readBounded(profile, "DeviceDocumentBytes", s.deviceDocumentBytes, 64 * 1024, 1 << 30);
  return s;
}
