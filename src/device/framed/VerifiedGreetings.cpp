#include "device/framed/VerifiedGreetings.h"

#include "core/system/MacAddress.h"

namespace {

// The book's key: the one form of a MAC text, or the text as it is when it does not parse.
std::string keyOf(const std::string& mac) {
  std::string normalized;
  return zyr::normalizeMacText(mac, normalized) ? normalized : mac;
}

}  // namespace

VerifiedGreetings::Identity VerifiedGreetings::Identity::of(const DEVICE_HELLO& hello) {
  return Identity{hello.deviceType, hello.productType, hello.deviceNumber};
}

VerifiedGreetings::Identity VerifiedGreetings::Identity::of(const std::uint8_t* greeting) {
  return of(DEVICE_HELLO::decode(greeting));
}

VerifiedGreetings& VerifiedGreetings::shared() {
  static VerifiedGreetings book;
  return book;
}

bool VerifiedGreetings::knows(const std::string& mac) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return identities_.count(keyOf(mac)) != 0;
}

VerifiedGreetings::Match VerifiedGreetings::match(const std::string& mac, const Identity& identity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = identities_.find(keyOf(mac));
  if (it == identities_.end()) return Match::kUnknown;
  return it->second == identity ? Match::kSame : Match::kOther;
}

void VerifiedGreetings::remember(const std::string& mac, const Identity& identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  identities_[keyOf(mac)] = identity;
}

void VerifiedGreetings::forget(const std::string& mac) {
  std::lock_guard<std::mutex> lock(mutex_);
  identities_.erase(keyOf(mac));
}

bool VerifiedGreetings::loginNamesDevice(const NET_LOGIN_INFO& reply, const std::string& mac) {
  std::string wanted;
  if (!zyr::normalizeMacText(mac, wanted)) return false;
  return zyr::macToString(reply.deviceMac, ':', false) == wanted;
}
