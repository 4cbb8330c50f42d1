#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/CMarkupSTL.h"
#include "device/http/HttpRequest.h"

// The client of one device's HTTP XML API: a named command goes to the device's addresses in
// turn (the first that answers wins) and its HTTP status and reply come back. Every command
// returns the HTTP status, or -1 when no address answered, the name was empty or there is
// no address. Every exchange is logged; bodies and replies that carry secrets are redacted.
//
// Each call blocks its thread for the exchange; one object is used by one thread at a time.
class DeviceApi {
 public:
  // Opens every document the program builds for a device.
  static constexpr char xmlHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

  static std::shared_ptr<DeviceApi> create(const std::string& mac, const std::string& address, std::uint16_t port);
  DeviceApi(const std::string& mac, const std::string& ip, const std::string& ip2, std::uint16_t port);

  // The device protocol's namespace ("http://" + host + "/ver10"; the host is the app.ini
  // setting XmlNamespaceHost) and the time server that SetDateAndTime names (NtpServer).
  static std::string xmlNamespace();
  static std::string ntpServer();

  void setIps(const std::string& ip, const std::string& ip2);
  DeviceApi& setUser(const std::string& user);
  DeviceApi& setPassword(const std::string& password);
  // Off: successes and transfer failures are not logged.
  DeviceApi& setLog(bool log);
  // The receive and connect limits of every exchange; shortened by tests.
  DeviceApi& setHttpOptions(const HttpOptions& options);

  const std::string& mac() const { return mac_; }
  const std::vector<std::string>& addresses() const { return addresses_; }
  std::uint16_t port() const { return request_.port(); }
  const std::string& user() const { return request_.user(); }
  bool log() const { return log_; }

  // The transport. getXml and postXml load the reply into the document when the status is
  // above 0 (a reply that is not XML leaves it empty) and leave it untouched otherwise.
  int get(const std::string& api, std::string& reply);
  int post(const std::string& api, const std::string& body, std::string& reply);
  int getXml(const std::string& api, CMarkupSTL& reply);
  int postXml(const std::string& api, const std::string& body, CMarkupSTL& reply);

  // Commands.
  int getLoadInfo(CMarkupSTL& reply);
  int getStreamCaps(CMarkupSTL& reply);
  int getVideoStreamConfig(CMarkupSTL& reply);
  int setVideoStreamConfig(const std::string& body, CMarkupSTL& reply);
  int getSpecialProtocolProduct(CMarkupSTL& reply);
  int getImageConfig(CMarkupSTL& reply);
  int getImageConfigEx(int channel, CMarkupSTL& reply);
  int setImageConfig(const std::string& body, CMarkupSTL& reply);
  int setImageConfig(const CMarkupSTL& request, CMarkupSTL& reply);
  int setChannelImageConfig(int channel, const std::string& body, CMarkupSTL& reply);
  int getImageOsdConfig(CMarkupSTL& reply);
  int getDateAndTime(CMarkupSTL& reply);
  // Sets the device to the computer's local time (synchronisation type "PC").
  int setDateAndTime(CMarkupSTL& reply);
  int getUsers(CMarkupSTL& reply);
  int modifyPassword(const std::string& body, CMarkupSTL& reply);
  int modifyPassword(const CMarkupSTL& request, CMarkupSTL& reply);
  int modifyIntegrateUser(const std::string& body, CMarkupSTL& reply);
  int modifyIntegrateUser(const CMarkupSTL& request, CMarkupSTL& reply);
  // The body is the form bitRateListsForm builds.
  int getBitRateLists(int streamId, const std::string& resolution, const std::string& encodeType, CMarkupSTL& reply);
  // A whole configuration file, bytes unchanged.
  int importSetting(const std::string& body, CMarkupSTL& reply);
  // The device's configuration file, bytes unchanged.
  int exportSetting(std::string& body);
  int loadDefault(CMarkupSTL& reply);
  int getHardwareResetStatus(CMarkupSTL& reply);
  // config/HardwareReset/status when the status is 200; unchanged otherwise.
  int getHardwareResetStatus(std::string& resetStatus);
  int setIlluminationMode(const std::string& mode, CMarkupSTL& reply);
  int setIRCutMode(const std::string& mode, CMarkupSTL& reply);

  // Builders of the requests above, exposed so that their form can be checked.
  static std::string dateAndTimeRequest(const std::string& localTime);
  static std::string imageModeRequest(const char* element, const std::string& mode);
  static std::string loadDefaultRequest();
  // "streamId=N&resolution=R&encodeType=E" with both texts percent-encoded, so that a value
  // holding "&", "=" or a space cannot add or change a field of the form.
  static std::string bitRateListsForm(int streamId, const std::string& resolution, const std::string& encodeType);
  // Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
  static std::string percentEncode(const std::string& value);

 private:
  int exchange(const std::string& api, const std::string* body, std::string& reply);
  int loadReply(const std::string& api, int status, const std::string& text, CMarkupSTL& reply) const;

  bool log_ = true;
  std::string mac_;
  std::vector<std::string> addresses_;
  // Port, credentials and options of every exchange; kept, so that its transfer handle serves
  // one exchange after another.
  HttpRequest request_;
};
