#pragma once

// The device search library: finds devices on the local network by UDP multicast, reports them
// through one callback, sends network settings and factory-default requests to a device by its
// MAC, and activates a new device over its HTTP port. The wire protocol is described in
// docs/search-protocol.md.
//
// Every function may be called from any thread, also from inside the callback, and does nothing
// harmful before DRELIX_SEARCH_Initial or after DRELIX_SEARCH_Quit (it returns
// kDrelixNotInitialised). Settings (multicast group, ports, timings) are read from the
// application profile at DRELIX_SEARCH_Initial; see DrelixSearchSettings.

#include <cstdint>

// Event codes of the callback.
enum DrelixSearchEvent : int {
  kDrelixDeviceFound = 1,    // first answer of a device (again after ClearDeviceInfo)
  kDrelixDeviceGone = 2,     // missed several passes in a row; the XML is its last document
  kDrelixDeviceChanged = 3,  // its document changed (the running time alone does not count)
  kDrelixPassEnd = 10000,    // a search pass ended; MAC and XML are empty texts
};

// Result codes. kDrelixOk for the search calls, DRELIX_SET_CONFIG and
// DRELIX_SET_DevRestoreDefault; kDrelixActivated for DRELIX_ActivateDevice. The failures are
// distinct from the results callers mix them with (-1 and 1 to 8 of the address check).
enum DrelixResult : int {
  kDrelixOk = 0,
  kDrelixActivated = 4,
  kDrelixNotInitialised = 101,  // before Initial or after Quit
  kDrelixBadArgument = 102,     // null or malformed argument, period <= 0, unknown adapter
  kDrelixSendFailed = 103,      // no socket, no adapter to send on, or the send failed
  kDrelixNoAnswer = 104,        // the device did not answer in time (or not at all)
  kDrelixWrongPassword = 105,   // the device refused the password of the request
  kDrelixRefused = 106,         // the device refused the request (bad settings, not supported)
  kDrelixAlreadyActivated = 107,
  kDrelixWeakPassword = 108,     // the device refused the new password as too weak
  kDrelixVersionMismatch = 109,  // the device at that address runs another software version
  kDrelixProtocolError = 110,    // an answer that does not follow the protocol
  kDrelixAlreadyInitialised = 111,
};

// Called on the library's own thread, one call at a time. mac: "AA:BB:CC:DD:EE:FF"; xml: the
// device's "multicastSearchResult" document; both valid only during the call.
using DRELIX_SEARCH_CALLBACK = void (*)(const char* mac, int event, const char* xml, void* user);

// Starts the library's thread and sockets. flags are accepted and not used.
int DRELIX_SEARCH_Initial(DRELIX_SEARCH_CALLBACK callback, void* user, unsigned flags);
// A pass now and then every periodSeconds (> 0); devices already known are reported again
// (code 1) the next time they answer.
int DRELIX_SEARCH_StartAuto(int periodSeconds);
// No further automatic passes; a pass under way still ends normally.
int DRELIX_SEARCH_StopAuto();
// Forgets every device, so that the next pass reports each one as found.
int DRELIX_SEARCH_ClearDeviceInfo();
// One pass now; its results and its end arrive within 5 seconds.
int DRELIX_SEARCH_Manual();
// Later passes run on this interface ("eth0"); empty or null: every multicast-capable one.
// Known devices are reported again as found when they next answer.
int DRELIX_SEARCH_SetNetworkAdapter(const char* adapter);
// Stops the thread; no callback runs after it returns (called from inside a callback, none runs
// after that callback returns).
int DRELIX_SEARCH_Quit();

// Sends a "searchSetIP" document to the device with that MAC and waits (bounded) for its answer.
int DRELIX_SET_CONFIG(const unsigned char mac[6], const char* xml);
// Asks the device with that MAC to restore its factory settings; waits (bounded) for its answer.
int DRELIX_SET_DevRestoreDefault(const unsigned char mac[6]);
// Gives a new device its first admin password over HTTP at address:httpPort (and the ONVIF
// password too when onvif is set). At most 5 s. kDrelixActivated on success.
int DRELIX_ActivateDevice(const char* softwareVersion, const char* address, std::uint16_t httpPort,
                          const char* password, bool onvif);
