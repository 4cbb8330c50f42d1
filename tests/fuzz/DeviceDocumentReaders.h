#pragma once

#include <cstdint>

#include "core/text/CMarkupSTL.h"

// The readers of the device documents, for the targets that reach them: one reply document goes
// to the reader kind names (taken modulo kDocumentKinds), which reads it as its page or batch
// does and traps on a result that breaks the reader's own promise.
namespace fuzzdocs {

enum DocumentKind : std::uint8_t {
  kDeviceInfo,
  kImage,
  kVideo,
  kDateTime,
  kTimeZone,
  kOnScreenText,
  kSecurityQuestions,
  kDocumentKinds
};

void readDeviceDocument(std::uint8_t kind, CMarkupSTL& reply);

}  // namespace fuzzdocs
