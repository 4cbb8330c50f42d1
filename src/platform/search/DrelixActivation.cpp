#include "platform/search/DrelixActivation.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/crypto/RsaCrypt.h"
#include "core/crypto/Wiped.h"
#include "core/system/CurlEasy.h"
#include "core/text/Base64.h"
#include "core/text/CMarkupSTL.h"
#include "core/text/XmlRead.h"
#include "log/LogObject.h"
#include "platform/search/DrelixSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr std::size_t kMaxPasswordBytes = 64;

// HTTP statuses of the device's activation commands.
constexpr long kHttpOk = 200;
constexpr long kHttpWeakPassword = 406;
constexpr long kHttpAlreadyActivated = 409;
constexpr long kHttpVersionMismatch = 412;

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  bool overCap = false;
  return zyr::curl::appendCapped(*static_cast<std::string*>(user), kMaxReplyBytes, data, size * count, overCap);
}

struct Exchange {
  long status = 0;  // 0: no HTTP answer
  std::string reply;
};

Exchange request(const std::string& url, const std::string* body, Clock::time_point deadline) {
  Exchange result;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return result;
  const zyr::curl::Easy h = zyr::curl::deviceTransfer("http");
  if (!h) return result;
  zyr::curl::List headers;
  if (!zyr::curl::appendHeader(headers, "Expect:") ||
      !zyr::curl::appendHeader(headers, "Content-Type: application/xml; charset=utf-8"))
    return result;
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &result.reply);
  if (body) {
    curl_easy_setopt(h.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body->data());
  }
  const CURLcode code = curl_easy_perform(h.get());
  if (code != CURLE_OK) {
    ZYR_LOG(2, "activation request failed, error: %s", curl_easy_strerror(code));
    result.reply.clear();
    return result;
  }
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

int statusResult(long status) {
  switch (status) {
    case kHttpOk:
      return kDrelixActivated;
    case kHttpWeakPassword:
      return kDrelixWeakPassword;
    case kHttpAlreadyActivated:
      return kDrelixAlreadyActivated;
    case kHttpVersionMismatch:
      return kDrelixVersionMismatch;
    case 0:
      return kDrelixNoAnswer;
    default:
      return kDrelixProtocolError;
  }
}

// The device's public key and whether it is already activated; false for a reply that does not
// follow the protocol.
bool readActivationKey(const std::string& reply, std::string& publicKey, bool& activated) {
  CMarkupSTL doc;
  if (!doc.SetDoc(reply)) return false;
  doc.ResetPos();
  if (!doc.FindElem("config") || !doc.IntoElem()) return false;
  doc.ResetMainPos();
  if (!doc.FindElem("activationKey") || !doc.IntoElem()) return false;
  std::string state;
  zyr::xmlGetString(doc, state, "activated");
  activated = state == "true";
  return zyr::xmlGetString(doc, publicKey, "publicKey") && !publicKey.empty();
}

}  // namespace

int DrelixActivation::activate(const char* softwareVersion, const char* address, std::uint16_t httpPort,
                               const char* password, bool onvif, int timeoutMs) {
  in_addr parsed{};
  if (!softwareVersion || !address || !password || httpPort == 0 || inet_pton(AF_INET, address, &parsed) != 1)
    return kDrelixBadArgument;
  const std::size_t passwordLength = std::char_traits<char>::length(password);
  if (passwordLength == 0 || passwordLength > kMaxPasswordBytes) return kDrelixBadArgument;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &parsed, text, sizeof text);
  const std::string base = std::string("http://") + text + ":" + std::to_string(httpPort) + "/";

  const Exchange keyReply = request(base + "GetActivationKey", nullptr, deadline);
  if (keyReply.status != kHttpOk) return statusResult(keyReply.status);
  std::string publicKey;
  bool activated = false;
  if (!readActivationKey(keyReply.reply, publicKey, activated)) {
    ZYR_LOG(2, "activation key of %s unreadable", text);
    return kDrelixProtocolError;
  }
  if (activated) return kDrelixAlreadyActivated;

  zyr::SecretText cipher;
  zyr::SecretText encoded;
  if (!zyr::rsaPublicEncrypt(publicKey, password, cipher.get())) {
    ZYR_LOG(2, "activation key of %s is no usable RSA key", text);
    return kDrelixProtocolError;
  }
  zyr::base64Encode(cipher.get(), encoded.get(), true);

  CMarkupSTL doc;
  doc.SetDoc("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config/>");
  doc.ResetPos();
  doc.FindElem("config");
  doc.SetAttrib("version", "1.0");
  doc.IntoElem();
  doc.AddElem("activate");
  doc.IntoElem();
  doc.AddElem("softwareVersion", softwareVersion);
  doc.AddElem("password", encoded.get());
  doc.SetAttrib("encryptType", "rsa");
  doc.AddElem("onvifPassword", onvif ? "true" : "false");
  doc.SetAttrib("type", "boolean");
  zyr::SecretText body;
  body.get() = doc.GetDoc();
  const Exchange reply = request(base + "ActivateDevice", &body.get(), deadline);
  const int result = statusResult(reply.status);
  ZYR_LOG(result == kDrelixActivated ? 1 : 2, "activation of %s: %d (HTTP %ld)", text, result, reply.status);
  return result;
}
