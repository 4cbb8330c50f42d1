#include "platform/search/DrelixSearch.h"

#include "platform/search/DrelixSearchEngine.h"
#include "platform/search/DrelixWireMessage.h"

int DRELIX_SEARCH_Initial(DRELIX_SEARCH_CALLBACK callback, void* user, unsigned /*flags*/) {
  return DrelixSearchEngine::instance().initial(callback, user);
}

int DRELIX_SEARCH_StartAuto(int periodSeconds) { return DrelixSearchEngine::instance().startAuto(periodSeconds); }

int DRELIX_SEARCH_StopAuto() { return DrelixSearchEngine::instance().stopAuto(); }

int DRELIX_SEARCH_ClearDeviceInfo() { return DrelixSearchEngine::instance().clearDevices(); }

int DRELIX_SEARCH_Manual() { return DrelixSearchEngine::instance().manual(); }

int DRELIX_SEARCH_SetNetworkAdapter(const char* adapter) { return DrelixSearchEngine::instance().setAdapter(adapter); }

int DRELIX_SEARCH_Quit() { return DrelixSearchEngine::instance().quit(); }

int DRELIX_SET_CONFIG(const unsigned char mac[6], const char* xml) {
  if (!xml || !*xml) return kDrelixBadArgument;
  return DrelixSearchEngine::instance().setConfig(mac, xml);
}

int DRELIX_SET_DevRestoreDefault(const unsigned char mac[6]) {
  return DrelixSearchEngine::instance().sendRequest(DrelixWireMessage::kRestore, mac, std::string());
}

int DRELIX_ActivateDevice(const char* softwareVersion, const char* address, std::uint16_t httpPort,
                          const char* password, bool onvif) {
  return DrelixSearchEngine::instance().activate(softwareVersion, address, httpPort, password, onvif);
}
