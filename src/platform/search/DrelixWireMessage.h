#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One datagram of the search protocol (docs/search-protocol.md): a start line "<KIND> DRS/1",
// header lines "Name: value", an empty line and the body, lines ending in CR LF.
struct DrelixWireMessage {
  static constexpr std::size_t kMaxDatagram = 65507;
  static constexpr const char* kSearch = "SEARCH";    // searcher -> devices
  static constexpr const char* kResult = "RESULT";    // device -> searchers: its document
  static constexpr const char* kSetIp = "SETIP";      // searcher -> one device: "searchSetIP"
  static constexpr const char* kRestore = "RESTORE";  // searcher -> one device: factory settings
  static constexpr const char* kAck = "ACK";          // device -> searchers: outcome of a request
  // Header lines a datagram of the protocol has at most.
  static constexpr std::size_t kMaxHeaderLines = 16;

  // Status values of an ACK.
  // kAckStaleNonce: the proof of a SETIP was made with a nonce the device no longer holds.
  enum AckStatus { kAckOk = 0, kAckWrongPassword = 1, kAckRefused = 2, kAckStaleNonce = 3 };

  std::string kind;
  std::string mac;        // "Mac": normalised on parsing; empty when absent
  std::string requestId;  // "Request": pairs an ACK with its request
  int status = -1;        // "Status" of an ACK; -1 when absent
  std::string nonce;      // "Nonce": in a RESULT, the device's current set-IP nonce; echoed in a SETIP
  std::string proof;      // "Proof": in a SETIP, see DrelixSetIpProof
  std::string body;

  std::string serialize() const;
  // False for anything that is not a datagram of the protocol, or whose Mac header is not a MAC.
  static bool parse(std::string_view datagram, DrelixWireMessage& out);
  // A header name or value without the spaces and tabs around it.
  static std::string_view trimmed(std::string_view text);
};
