// libFuzzer target: a datagram on the search port, which anyone on the segment may send, on its
// whole way to the device record. The wire message must read back as it serialises; an answer
// the library accepts goes through the wrapper's found, changed and gone events (its record and
// the device manager's) and through the manager's own reading of the document.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "../../fuzz/FuzzProfiles.h"
#include "device/manager/DeviceManager.h"
#include "device/search/CDrelixManage.h"
#include "platform/search/DrelixSearch.h"
#include "platform/search/DrelixSearchResult.h"
#include "platform/search/DrelixWireMessage.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

template <std::size_t N>
void checkTerminated(const char (&field)[N]) {
  check(std::memchr(field, '\0', N) != nullptr);
}

void checkRecord(const _device_s_info_& r) {
  checkTerminated(r.devName);
  checkTerminated(r.ip);
  checkTerminated(r.mask);
  checkTerminated(r.mask2);
  checkTerminated(r.ip2);
  checkTerminated(r.route);
  checkTerminated(r.dns1);
  checkTerminated(r.dns2);
  checkTerminated(r.key);
  checkTerminated(r.productSeries);
  checkTerminated(r.softwareVer);
  checkTerminated(r.softwareBuildDate);
  checkTerminated(r.hardwareVer);
  checkTerminated(r.kernelVer);
  checkTerminated(r.productModel);
  checkTerminated(r.runningTime);
  checkTerminated(r.bootTime);
  checkTerminated(r.manufacturer);
  checkTerminated(r.encryptType);
}

CDrelixManage& wrapper() {
  static CDrelixManage* const manage = new CDrelixManage;  // never destroyed: its workers outlive exit
  return *manage;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  useScratchProfiles();
  wrapper();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  DrelixSearchResult::accepts(datagram);
  DrelixWireMessage message;
  if (!DrelixWireMessage::parse(datagram, message)) return 0;
  DrelixWireMessage again;
  check(DrelixWireMessage::parse(message.serialize(), again));
  check(again.kind == message.kind && again.mac == message.mac && again.requestId == message.requestId &&
        again.status == message.status && again.nonce == message.nonce && again.proof == message.proof &&
        again.body == message.body);

  if (message.kind != DrelixWireMessage::kResult || message.mac.empty()) return 0;
  if (!DrelixSearchResult::accepts(message.body)) return 0;
  check(DrelixSearchResult::sameApartFromRunningTime(message.body, message.body));
  // The library hands the document on as a C text: it ends at the first NUL.
  const std::string xml(message.body.c_str());

  if (const zyr::DeviceInfoPtr device = zyr::DeviceManager::parseSearchResult(message.mac.c_str(), xml.c_str()))
    check(device->mac == message.mac);

  _device_s_info_ parsed;
  const bool readable = CDrelixManage::ParseSearchResult(xml, parsed);
  checkRecord(parsed);

  CDrelixManage& manage = wrapper();
  manage.HandleDataParse(message.mac.c_str(), kDrelixDeviceFound, xml.c_str());
  const DeviceSearchRecordPtr found = manage.FindDevice(message.mac);
  check(static_cast<bool>(found) == readable);
  if (found) {
    checkRecord(*found);
    check(message.mac == found->key);
    const zyr::DeviceInfoPtr info = manage.FindDeviceInfo(message.mac);
    check(info && info->mac == message.mac);
  }
  manage.HandleDataParse(message.mac.c_str(), kDrelixDeviceChanged, xml.c_str());
  // Gone takes the device out of both lists, so a run's made-up MACs do not pile up.
  manage.HandleDataParse(message.mac.c_str(), kDrelixDeviceGone, xml.c_str());
  if (readable) check(!manage.FindDevice(message.mac) && !zyr::DeviceManager::instance().findDevice(message.mac));
  return 0;
}
