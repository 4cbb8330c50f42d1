// libFuzzer target: whatever a device (or whoever answers at its address) sends back to an HTTP
// request, through the client into the reply, and from there into the device document the first
// input byte names, read as its page or batch reads it; one more kind is the search library's
// activation, whose key reply carries an RSA key of the device's choosing. The reply never exceeds
// the client's cap, and the exchange ends within its deadline however the bytes are cut.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../../fuzz/DeviceDocumentReaders.h"
#include "../../fuzz/FuzzProfiles.h"
#include "../../fuzz/LoopbackHttpServer.h"
#include "core/text/CMarkupSTL.h"
#include "device/http/DeviceApi.h"
#include "platform/search/DrelixActivation.h"
#include "platform/search/DrelixSearch.h"

namespace {

constexpr std::size_t kReplyCap = 64 * 1024;
constexpr std::uint8_t kActivation = fuzzdocs::kDocumentKinds;
constexpr int kActivationMs = 3000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useScratchProfiles();
  LoopbackHttpServer::instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t kind = data[0];
  LoopbackHttpServer& server = LoopbackHttpServer::instance();
  server.setReply(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  // Its credentials make the client answer a Basic or Digest challenge when the reply carries one.
  const std::shared_ptr<DeviceApi> api = server.deviceApi(kReplyCap);
  if ((kind & 0x7F) == kActivation) {
    const int result =
        DrelixActivation::activate("5.2.0.1", "127.0.0.1", server.port(), "New-Pass-1", kind & 0x80, kActivationMs);
    if (result == kDrelixOk) __builtin_trap();  // activation answers with its own codes
    return 0;
  }
  CMarkupSTL document;
  if (kind & 0x80) {
    if (api->getXml("GetDeviceInfo", document) <= 0) return 0;
  } else {
    std::string reply;
    const int status = api->get("GetDeviceInfo", reply);
    if (reply.size() > kReplyCap) __builtin_trap();
    if (status <= 0) return 0;
    document.SetDoc(reply);
  }
  fuzzdocs::readDeviceDocument(kind & 0x7F, document);
  return 0;
}
