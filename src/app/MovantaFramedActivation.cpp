// The second way to activate a device: over the framed protocol, with activation data the caller
// made, instead of through the search library.
#include <array>

#include "app/Movanta.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/link/SWL_ConnectProc.h"
#include "device/link/SWL_TCPLink.h"
#include "log/LogObject.h"

namespace {

// The first try goes to the address the device is reached at; when it does not greet, its own
// address gets a shorter second chance.
constexpr int kFirstConnectMs = 8000;
constexpr int kFirstGreetingMs = 5000;
constexpr int kSecondConnectMs = 3000;
constexpr int kSecondGreetingMs = 2000;

// The device object's event callback: an activation has no use for the device's events.
int ignoreActivationEvent(void*, CNetDevice*, int, int, const void*) { return 0; }

// A link to the address that has sent its greeting into hello; null when none did.
SWL_TCPLink* greetedLink(const char* address, int port, int connectMs, int greetingMs,
                         std::array<std::uint8_t, DEVICE_HELLO::kSize>& hello) {
  SWL_ConnectProc* connector = SWL_ConnectProc::Create(address, static_cast<std::uint16_t>(port));
  if (!connector) return nullptr;
  SWL_TCPLink* link = connector->ConnectLink(connectMs);
  SWL_ConnectProc::Destroy(connector);
  if (!link) return nullptr;
  if (link->RecvExact(hello.data(), static_cast<int>(hello.size()), greetingMs) != SWL_TCPLink::kRecvOk) {
    SWL_TCPLink::Destroy(link);
    return nullptr;
  }
  return link;
}

}  // namespace

int Movanta::activateByFramedProtocol(const _update_Info& entry) {
  std::array<std::uint8_t, DEVICE_HELLO::kSize> hello{};
  SWL_TCPLink* link = greetedLink(entry.connectIp, entry.dataPort, kFirstConnectMs, kFirstGreetingMs, hello);
  if (!link) link = greetedLink(entry.ip, entry.dataPort, kSecondConnectMs, kSecondGreetingMs, hello);
  if (!link) {
    ZYR_LOG(2, "framed activation: no greeting, mac: %s", entry.mac);
    return kFramedActivationUnreachable;
  }
  int error = 0;
  std::unique_ptr<CNetDVSDevice> device =
      CNetDVSDevice::CreateServerObjectFromLink(link, hello, &ignoreActivationEvent, this, &error);
  if (!device) {
    SWL_TCPLink::Destroy(link);
    ZYR_LOG(2, "framed activation: device refused (%d), mac: %s", error, entry.mac);
    return kFramedActivationUnreachable;
  }
  // The device owns the link from here and closes it with itself.
  const int result = device->ActivateDevice(entry.requestBody.data(), static_cast<int>(entry.requestBody.size()));
  ZYR_LOG(result == 0 ? 1 : 2, "framed activation result %d, mac: %s", result, entry.mac);
  return result;
}
