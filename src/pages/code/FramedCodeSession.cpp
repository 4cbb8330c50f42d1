/*
 * Opens a logged-in connection to one device on demand and carries API requests and encoding
 * blocks over it. Each request method calls open first, which returns at once while device_ is
 * set, so one login serves all later calls. open tries the record's two addresses in order and
 * keeps a connection only after the login reply has named the expected device. Device codes are
 * turned into the session's own status values before they reach the caller.
 */
#include "pages/code/FramedCodeSession.h"

#include "device/framed/CNetDVSDevice.h"
#include "device/framed/NetProtocol.h"
#include "device/framed/VerifiedGreetings.h"
#include "log/LogObject.h"
#include "pages/code/StreamEncodingBlock.h"

namespace {

// The connection takes an event callback, but this session works only with the direct results of
// its calls, so events are dropped.
int ignoreEvents(void*, CNetDevice*, int, int, const void*) { return 0; }

constexpr int kLoginWrongUser = 1;
constexpr int kLoginRefused = 2;
constexpr int kLoginTooMany = 6;

}  // namespace

FramedCodeSession::~FramedCodeSession() = default;

// Only the three login codes with a meaning for the user are kept apart; any other code becomes
// kConnectFailed.
int FramedCodeSession::mapDeviceError(int error) {
  switch (error) {
    case kLoginWrongUser:
      return kWrongUserOrPassword;
    case kLoginRefused:
      return kRefused;
    case kLoginTooMany:
      return kTooManyConnections;
    default:
      return kConnectFailed;
  }
}

// Strips an HTTP header when there is one: "HTTP/1.1 200 OK", a blank line and "<config/>" give
// "<config/>". Text without the "HTTP/" start is returned whole, and a header with no blank line
// after it gives an empty body. The status code is not looked at.
std::string FramedCodeSession::replyBody(const std::string& reply) {
  if (reply.rfind("HTTP/", 0) != 0) return reply;
  const std::size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Leaves device_ set on success and empty on failure; status is written only on failure.
bool FramedCodeSession::connectTo(const std::string& address, int& status) {
  int error = kNetOk;
  device_ = CNetDVSDevice::CreateServerObject(record_.mac, address, record_.port, &ignoreEvents, nullptr, &error,
                                              kConnectTimeoutMs + kGreetingTimeoutMs);
  if (device_) return true;
  ZYR_LOG(3, "connect failed %d, mac: %s, ip: %s:%d", error, record_.mac.c_str(), address.c_str(), record_.port);
  status = kConnectFailed;
  return false;
}

int FramedCodeSession::open() {
  if (device_) return kNone;
  VerifiedGreetings& book = VerifiedGreetings::shared();
  int status = kConnectFailed;
  // Iterates over pointers, not copies, because the check below recognises the second address by
  // its identity, even when both hold the same text.
  for (const std::string* address : {&record_.address, &record_.address2}) {
    if (address->empty() || !connectTo(*address, status)) continue;
    const VerifiedGreetings::Identity identity = VerifiedGreetings::Identity::of(device_->Greeting());
    // The second address may be another host's: it gets the credentials only when it greets as
    // the device did in a login that named it, or when nothing is known of the device yet (its
    // login reply is checked then).
    if (address == &record_.address2 && book.match(record_.mac, identity) == VerifiedGreetings::Match::kOther) {
      ZYR_LOG(2, "another device greets on %s, mac: %s", address->c_str(), record_.mac.c_str());
      device_.reset();
      status = kConnectFailed;
      continue;
    }
    NET_LOGIN_INFO reply;
    const int code = device_->Login(record_.user, record_.password.get(), &reply, false);
    if (code != kNetOk) {
      ZYR_LOG(3, "login failed %d, mac: %s, ip: %s:%d", code, record_.mac.c_str(), address->c_str(), record_.port);
      device_.reset();
      // A refused login ends the attempt without trying the second address, so one open gets at
      // most one refusal from a login.
      return mapDeviceError(code);
    }
    if (!VerifiedGreetings::loginNamesDevice(reply, record_.mac)) {
      // Nothing is asked of or written to another device.
      ZYR_LOG(2, "another device answers on %s, mac: %s", address->c_str(), record_.mac.c_str());
      device_.reset();
      status = kConnectFailed;
      continue;
    }
    // Recorded only after the login reply named the device. Doing it earlier would let another
    // host's greeting count as this device's in later matches.
    book.remember(record_.mac, identity);
    return kNone;
  }
  return status;
}

int FramedCodeSession::requestApi(const std::string& name, const std::string& body, std::string& replyBodyText) {
  // Cleared first, so a caller finds no old text after a failure.
  replyBodyText.clear();
  if (const int status = open(); status != kNone) return status;
  std::string reply;
  const int code = device_->RequestApiEx(name.c_str(), static_cast<int>(name.size()), reply, body.data(),
                                         static_cast<int>(body.size()));
  // device_ is kept after a failed request, so the next call goes over the same connection without
  // a new login.
  if (code != kNetOk) return kRequestFailed;
  replyBodyText = replyBody(reply);
  return kDone;
}

// Asks for the capabilities and the current values in one query; block is empty when the
// connection cannot be opened.
int FramedCodeSession::readBlock(std::vector<std::uint8_t>& block) {
  block.clear();
  if (const int status = open(); status != kNone) return status;
  const std::vector<std::uint8_t> query = StreamEncodingBlock::query(
      {StreamEncodingBlock::kResolutionCaps, StreamEncodingBlock::kQualityLevels, StreamEncodingBlock::kEncodeTypeCaps,
       StreamEncodingBlock::kProfileCaps, StreamEncodingBlock::kResolutionId, StreamEncodingBlock::kFrameRate,
       StreamEncodingBlock::kBitRateType, StreamEncodingBlock::kQuality, StreamEncodingBlock::kBitRate,
       StreamEncodingBlock::kGop, StreamEncodingBlock::kEncodeType, StreamEncodingBlock::kProfile});
  if (device_->ReadConfigItems(query.data(), static_cast<int>(query.size()), block) != kNetOk) return kRequestFailed;
  return kDone;
}

// A rejected write gives kSetFailed, distinct from the kRequestFailed of a read; connection and
// login errors come back as open reports them.
int FramedCodeSession::writeBlock(const std::vector<std::uint8_t>& block) {
  if (const int status = open(); status != kNone) return status;
  return device_->WriteConfigItems(block.data(), static_cast<int>(block.size())) == kNetOk ? kDone : kSetFailed;
}
