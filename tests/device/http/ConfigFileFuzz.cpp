// libFuzzer target: a configuration file, whatever its bytes, on its two ways: imported, it must
// reach the device as the body of ImportSetting byte for byte; exported, the device's reply body
// must come back byte for byte as the file's content.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../../fuzz/FuzzProfiles.h"
#include "../../fuzz/LoopbackHttpServer.h"
#include "core/text/CMarkupSTL.h"
#include "device/http/DeviceApi.h"

namespace {

constexpr int kHttpOk = 200;

std::string okReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useScratchProfiles();
  LoopbackHttpServer::instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  LoopbackHttpServer& device = LoopbackHttpServer::instance();

  device.setReply(okReply("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><status>ok</status></config>"));
  CMarkupSTL reply;
  if (device.deviceApi()->importSetting(file, reply) != kHttpOk) __builtin_trap();
  if (device.lastRequestBody() != file) __builtin_trap();

  device.setReply(okReply(file));
  std::string exported;
  if (device.deviceApi()->exportSetting(exported) != kHttpOk) __builtin_trap();
  if (exported != file) __builtin_trap();
  return 0;
}
