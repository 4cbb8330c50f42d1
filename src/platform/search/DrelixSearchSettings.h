#pragma once

#include <cstdint>
#include <string>

namespace zyr {
class IniFile;
}

// Where and how the search library talks, read from section "Search" of the application profile
// (keys as the field names, upper camel case). Timings are in milliseconds.
struct DrelixSearchSettings {
  std::string multicastGroup = "239.255.76.67";  // MulticastGroup
  std::uint16_t searchPort = 35601;              // SearchPort: devices listen here
  std::uint16_t replyPort = 35602;               // ReplyPort: answers and announcements
  int ttl = 1;                                   // MulticastTtl: stays on the local link
  int passMinMs = 400;                           // PassMinMs: a pass lasts at least this long...
  int passQuietMs = 200;                         // PassQuietMs: ...then ends after this long without an answer...
  int passMaxMs = 3000;                          // PassMaxMs: ...and at the latest after this
  int missedPassesForGone = 3;                   // MissedPassesForGone
  int requestTimeoutMs = 2000;                   // RequestTimeoutMs: set-IP and restore answers
  int requestRetryMs = 500;                      // RequestRetryMs: the request is sent again after this
  int activateTimeoutMs = 5000;                  // ActivateTimeoutMs (at most 5000)
  int receiveBufferBytes = 8 * 1024 * 1024;      // ReceiveBufferBytes: a burst of answers fits
  // ReceiveQueueBytes: datagrams read but not yet handled; past it the oldest are dropped.
  int receiveQueueBytes = 16 * 1024 * 1024;
  // DeviceDocumentBytes: documents kept of all devices; past it answers of new MACs are ignored
  // until devices that stopped answering leave, so a flood of made-up MACs cannot grow memory.
  int deviceDocumentBytes = 32 * 1024 * 1024;

  // Values out of range fall back to the defaults above.
  static DrelixSearchSettings fromProfile(const zyr::IniFile& profile);
};
