// Feeds arbitrary bytes as the head of a 401 reply to the Digest challenge reader: it must stay
// inside the text, and a challenge it accepts must have a realm and nonce without line ends,
// since they go back into the Authorization header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "preview/rtsp/RtspDigest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  RtspDigest::Challenge challenge;
  if (!RtspDigest::parseChallenge(reply, challenge)) return 0;
  if (challenge.realm.empty() || challenge.nonce.empty()) std::abort();
  for (const std::string* value : {&challenge.realm, &challenge.nonce, &challenge.opaque})
    if (value->find_first_of("\r\n") != std::string::npos) std::abort();
  if (challenge.realm.size() > size || challenge.nonce.size() > size || challenge.opaque.size() > size) std::abort();
  return 0;
}
