// libFuzzer target: the device documents, read as their pages and batches read them. The first
// input byte names the document (device information, image, video, date and time, time zone,
// on-screen text, security questions); the rest is the reply text.
#include <cstddef>
#include <cstdint>

#include "../fuzz/DeviceDocumentReaders.h"
#include "core/text/CMarkupSTL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CMarkupSTL reply;
  // A reply that is no XML leaves an empty document, which every reader must take as well.
  reply.SetDoc(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzdocs::readDeviceDocument(data[0], reply);
  return 0;
}
