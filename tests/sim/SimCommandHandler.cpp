/*
 * Answers named device commands from the state kept in SimDevice; the only thing held here is one
 * RSA key pair for the whole process. handle() splits the command at the slash, tries the special
 * names in turn, then treats Get and Set names as access to stored XML documents and answers 404
 * to what is left. A Set overlays the request on the stored document instead of replacing it.
 * Activation takes two commands: one hands out the public key, the other brings a password
 * encrypted with it. Checks on the stored password or activation flag share one withState callback
 * with the change they permit.
 */
#include "SimCommandHandler.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "SimStreamSettings.h"
#include "SimTimeSettings.h"

namespace {

struct StringWriter : pugi::xml_writer {
  std::string out;
  // pugixml delivers its output in pieces, so each is appended; this also keeps the declaration
  // that print() puts in first.
  void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Succeeds only for well-formed XML with a config root element, so callers can go on to
// doc.child("config") without another test.
bool parse(pugi::xml_document& doc, const std::string& text) {
  return doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration) &&
         doc.child("config");
}

// Prints the config element alone behind a fixed declaration, so the result has exactly one
// declaration whether or not the parsed text had its own.
std::string print(const pugi::xml_document& doc) {
  StringWriter writer;
  writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  doc.child("config").print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.out;
}

// The device information as the device tells it now: the software version is the one it runs,
// which an upgrade changes, not the one it started with. A stored document without the element
// (a test's own) is answered as it is.
std::string withCurrentFirmware(const SimDevice& device, const std::string& stored) {
  pugi::xml_document doc;
  if (!parse(doc, stored)) return stored;
  pugi::xml_node version = doc.child("config").child("deviceInfo").child("softwareVersion");
  if (!version) return stored;
  // Changes the parsed copy only; the stored document keeps the version it was saved with.
  version.text().set(device.softwareVersion().c_str());
  return print(doc);
}

// Finds the stored counterpart of a request element. With an id attribute only the id decides and
// occurrence is ignored; without one, position among siblings of the same name does, so the second
// such element (occurrence 1) meets the second stored one. The empty node returned for no match
// tests as false.
pugi::xml_node matching(pugi::xml_node stored, pugi::xml_node wanted, int occurrence) {
  const pugi::xml_attribute id = wanted.attribute("id");
  int seen = 0;
  for (pugi::xml_node n = stored.child(wanted.name()); n; n = n.next_sibling(wanted.name())) {
    if (id) {
      if (std::strcmp(n.attribute("id").value(), id.value()) == 0) return n;
    } else if (seen++ == occurrence) {
      return n;
    }
  }
  return {};
}

bool hasElementChildren(pugi::xml_node node) {
  for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return true;
  return false;
}

// Walks the request, not the stored tree, so stored elements the request leaves out keep their
// values. An element already stored gets new content but keeps its own attributes; one that is
// added is copied with its attributes and children.
void overlay(pugi::xml_node stored, pugi::xml_node request) {
  std::map<std::string, int> occurrences;
  for (pugi::xml_node child = request.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    // Counted per name and per parent, and also for elements that carry an id, so that later ones
    // without an id still get their position.
    const int occurrence = occurrences[child.name()]++;
    pugi::xml_node target = matching(stored, child, occurrence);
    if (!target) {
      stored.append_copy(child);
      continue;
    }
    if (hasElementChildren(child)) {
      overlay(target, child);
    } else {
      while (target.first_child()) target.remove_child(target.first_child());
      // The old content is gone by now, so an empty request element clears the stored value.
      // Copying nodes instead of text keeps a CDATA section as CDATA.
      for (pugi::xml_node text = child.first_child(); text; text = text.next_sibling()) target.append_copy(text);
    }
  }
}

// Drops white space first, since encoders may wrap lines, then needs a length that is a multiple
// of four. Failure gives an empty string, the same as empty input, so callers cannot tell the two
// apart.
std::string decodeBase64(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  if (clean.empty() || clean.size() % 4 != 0) return {};
  std::vector<unsigned char> out(clean.size() / 4 * 3 + 1);
  const int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (n < 0) return {};
  std::size_t length = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  if (clean.size() >= 1 && clean[clean.size() - 1] == '=') --length;
  // For "YQ==" the decoder counts 3 bytes; the two checks take off one each and leave the single
  // byte "a".
  if (clean.size() >= 2 && clean[clean.size() - 2] == '=') --length;
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

SimReply xml(int status, std::string body) {
  return SimReply{status, std::move(body), "application/xml; charset=utf-8"};
}

// Set<Name> commands whose body overlays the stored document of that name.
const char* const kMergedSettings[] = {"ImageConfig", "VideoStreamConfig", "DateAndTime", "ImageOsdConfig",
                                       "SecurityQuestion"};

// The whole suffix must be a number from 1 to the channel count: "2" passes on a device with two
// channels, "3" and "2x" do not. With channel commands switched off, no suffix passes.
bool channelAllowed(const SimDeviceConfig& config, const std::string& suffix) {
  if (!config.channelImageCommands || suffix.empty()) return false;
  char* end = nullptr;
  const long channel = std::strtol(suffix.c_str(), &end, 10);
  return end && *end == '\0' && channel >= 1 && channel <= config.channels;
}

// Every simulated device uses one activation key pair, made once: key generation is slow.
EVP_PKEY* activationKey() {
  // A function-local static is initialised once even when several threads arrive together. The key
  // is kept until the process ends, so callers must not free it.
  static EVP_PKEY* const key = EVP_RSA_gen(2048);
  return key;
}

std::string activationPublicKeyPem() {
  static const std::string pem = [] {
    std::string out;
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio && PEM_write_bio_PUBKEY(bio, activationKey()) == 1) {
      char* data = nullptr;
      const long length = BIO_get_mem_data(bio, &data);
      // The data belongs to the BIO, so it has to be copied before BIO_free.
      out.assign(data, static_cast<std::size_t>(length));
    }
    BIO_free(bio);
    return out;
  }();
  return pem;
}

bool activationDecrypt(const std::string& cipher, std::string& plain) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(activationKey(), nullptr);
  // Each step runs only if those before it succeeded, so a null context never reaches the later
  // calls; EVP_PKEY_CTX_free accepts null.
  bool ok = ctx && EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1;
  std::size_t length = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
  // With no output buffer this call only reports the largest possible size, 256 bytes for a
  // 2048-bit key. The second call decrypts and sets length to the real size of the plain text.
  ok = ok && EVP_PKEY_decrypt(ctx, nullptr, &length, in, cipher.size()) == 1;
  std::vector<unsigned char> out(length);
  ok = ok && EVP_PKEY_decrypt(ctx, out.data(), &length, in, cipher.size()) == 1;
  EVP_PKEY_CTX_free(ctx);
  if (ok) plain.assign(reinterpret_cast<const char*>(out.data()), length);
  return ok;
}

// The key is given out in either activation state; the activated flag tells the client which one
// it is.
SimReply activationKeyReply(SimDevice& device) {
  const bool activated = device.activated();
  return xml(200, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\" xmlns=\"") +
                      kSimNamespace + "\"><activationKey><activated type=\"boolean\">" +
                      (activated ? "true" : "false") + "</activated><publicKey><![CDATA[" + activationPublicKeyPem() +
                      "]]></publicKey></activationKey></config>");
}

// HTTP statuses of the activation protocol.
constexpr int kWeakPassword = 406;
constexpr int kAlreadyActivated = 409;
constexpr int kVersionMismatch = 412;
// Counted in bytes of the decrypted password: 7 are refused with 406, 8 pass.
constexpr std::size_t kMinPasswordLength = 8;

// The order of the checks decides the status. The activation flag is looked at last, so an
// activated device that gets a password that is too short answers 406, not 409.
SimReply activate(SimDevice& device, const std::string& body) {
  pugi::xml_document doc;
  if (!parse(doc, body)) return xml(400, SimCommandHandler::statusDocument("bad request"));
  const pugi::xml_node node = doc.child("config").child("activate");
  if (std::string(node.child("softwareVersion").text().get()) != device.config().softwareVersion)
    return xml(kVersionMismatch, SimCommandHandler::statusDocument("version mismatch"));
  if (std::string(node.child("password").attribute("encryptType").value()) != "rsa")
    return xml(400, SimCommandHandler::statusDocument("bad request"));
  std::string password;
  if (!activationDecrypt(decodeBase64(node.child("password").text().get()), password))
    return xml(400, SimCommandHandler::statusDocument("bad request"));
  if (password.size() < kMinPasswordLength)
    return xml(kWeakPassword, SimCommandHandler::statusDocument("weak password"));
  const bool onvif = std::string(node.child("onvifPassword").text().get()) == "true";
  return device.withState([&](SimDeviceState& state) {
    // Tested in the same callback that makes the changes; a refused request leaves password and
    // flags as they were.
    if (state.activated) return xml(kAlreadyActivated, SimCommandHandler::statusDocument("already activated"));
    state.activated = true;
    state.password = password;
    state.onvifPasswordSet = onvif;
    return xml(200, SimCommandHandler::statusDocument("success"));
  });
}

}  // namespace

// Compares the full command, suffix included, so "GetActivationKey/1" is not an open command.
bool SimCommandHandler::isOpenCommand(const std::string& command) {
  return command == "GetActivationKey" || command == "ActivateDevice";
}

std::string SimCommandHandler::statusDocument(const std::string& status) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\" xmlns=\"") + kSimNamespace +
         "\"><status>" + status + "</status></config>";
}

// A request that does not parse returns false with stored unchanged.
bool SimCommandHandler::mergeDocument(std::string& stored, const std::string& request) {
  pugi::xml_document incoming;
  if (!parse(incoming, request)) return false;
  pugi::xml_document current;
  // No usable stored document, for instance an empty one: the request itself becomes the document,
  // so a first Set needs no special case.
  if (!parse(current, stored)) {
    stored = print(incoming);
    return true;
  }
  overlay(current.child("config"), incoming.child("config"));
  stored = print(current);
  return true;
}

SimReply SimCommandHandler::handle(SimDevice& device, const std::string& command, bool post, const std::string& body) {
  const SimDeviceConfig& config = device.config();
  const std::size_t slash = command.find('/');
  const std::string name = command.substr(0, slash);
  const std::string suffix = slash == std::string::npos ? std::string() : command.substr(slash + 1);
  // Only these two commands take a suffix, so "GetDeviceInfo/1" is answered with 404 here and
  // never reaches the generic Get branch.
  if (slash != std::string::npos && name != "GetImageConfigEx" && name != "SetImageConfig") return xml(404, "");

  if (name == "GetImageConfigEx") {
    if (!channelAllowed(config, suffix)) return xml(404, "");
    // All channels share one ImageConfig document; the channel number is checked but does not
    // select anything.
    return xml(200, device.setting("ImageConfig"));
  }
  // Without a slash the command skips the channel check and works even when channel commands are
  // off. Both forms go on to the generic Set branch below, where name no longer has the suffix.
  if (name == "SetImageConfig" && slash != std::string::npos && !channelAllowed(config, suffix)) return xml(404, "");

  if (name == "GetActivationKey") return activationKeyReply(device);
  if (name == "ActivateDevice") return post ? activate(device, body) : xml(400, statusDocument("bad request"));
  if (name == "ModifyPassword") {
    pugi::xml_document doc;
    if (!parse(doc, body)) return xml(400, statusDocument("bad request"));
    const pugi::xml_node node = doc.child("config").child("userPassword");
    const std::string oldPassword = decodeBase64(node.child("oldPassword").text().get());
    const std::string newPassword = decodeBase64(node.child("password").text().get());
    // Empty also stands for text that failed to decode. This comes before the old password is
    // compared, so a request wrong in both respects gets 400, not 403.
    if (newPassword.empty()) return xml(400, statusDocument("bad request"));
    return device.withState([&](SimDeviceState& state) {
      if (oldPassword != state.password) return xml(403, statusDocument("wrong old password"));
      state.password = newPassword;
      return xml(200, statusDocument("success"));
    });
  }
  if (name == "ModifyIntegrateUser") {
    pugi::xml_document doc;
    if (!parse(doc, body)) return xml(400, statusDocument("bad request"));
    // The parse above only checks the form; the body is stored as received, and GetIntegrateUser
    // reads it through the generic branch.
    device.setSetting("IntegrateUser", body);
    return xml(200, statusDocument("success"));
  }
  if (name == "GetBitRateLists") {
    const auto form = SimStreamSettings::parseForm(body);
    const auto resolution = form.find("resolution");
    const auto encodeType = form.find("encodeType");
    // streamId must be present, but its value plays no part in the answer.
    if (!post || form.find("streamId") == form.end() || resolution == form.end() || encodeType == form.end())
      return xml(400, statusDocument("bad request"));
    return xml(200, SimStreamSettings::bitRateListsDocument(resolution->second, encodeType->second));
  }
  if (name == "ImportSetting") {
    if (!post || body.empty()) return xml(400, statusDocument("bad request"));
    // Stored as plain bytes with no XML check, under the key that ExportSetting reads.
    device.setSetting("ConfigFile", body);
    return xml(200, statusDocument("success"));
  }
  if (name == "ExportSetting") return SimReply{200, device.setting("ConfigFile"), "application/octet-stream"};
  if (name == "UpdateFirmware") {
    // A web form upload: the first part's bytes, between its header and the closing boundary.
    const std::size_t lineEnd = body.find("\r\n");
    const std::size_t start = body.find("\r\n\r\n");
    const std::string boundary = lineEnd == std::string::npos ? std::string() : body.substr(0, lineEnd);
    // The first line of the body is the boundary with its leading dashes; two more dashes after it
    // mark the end. Searching from the back keeps file bytes that look like a boundary from
    // cutting the file short.
    const std::size_t end = boundary.empty() ? std::string::npos : body.rfind("\r\n" + boundary + "--");
    const bool ok = post && body.rfind("--", 0) == 0 && start != std::string::npos && end != std::string::npos &&
                    end >= start + 4 && body.find("name=\"fileUpgrade\"") < start;
    // The 4 is the length of the blank line's two CRLF pairs: with start at 100 and end at 612,
    // the file is 508 bytes from offset 104. The test end >= start + 4 keeps the subtraction from
    // wrapping and still lets an empty file through.
    if (ok) device.setSetting("Firmware", body.substr(start + 4, end - start - 4));
    // The status is 200 either way; a client has to read the title to learn the outcome.
    return SimReply{200, std::string("<html><head><title>") + (ok ? "success" : "failed") + "</title></head></html>",
                    "text/html"};
  }
  if (name == "LoadDefault") {
    device.restoreDefaultSettings();
    return xml(200, statusDocument("success"));
  }
  // Must stay behind the special Get names above, which this prefix test would otherwise catch.
  // The rest of the name is the settings key: GetDeviceInfo reads "DeviceInfo".
  if (name.rfind("Get", 0) == 0) {
    std::string document = device.setting(name.substr(3));
    if (document.empty()) return xml(404, "");
    if (name == "GetDeviceInfo") document = withCurrentFirmware(device, document);
    return xml(200, document);
  }
  if ((name == "SetDateAndTime" || name == "SetImageOsdConfig") && post) {
    // A device refuses time and on-screen text fields out of range instead of storing them.
    std::string why;
    // Runs before the merge below, so refused values never reach the stored document. It is given
    // the request alone, not the merged result.
    if (!SimTimeSettings::validate(name, body, &why)) return xml(400, statusDocument("bad request: " + why));
  }
  if (name.rfind("Set", 0) == 0 && post) {
    const std::string key = name.substr(3);
    // Only listed names can be set; others leave the loop and end at the 404 below, as does a Set
    // that did not come as a post.
    for (const char* merged : kMergedSettings) {
      if (key != merged) continue;
      // settings[key] creates an empty entry when there is none, and mergeDocument then takes the
      // request as the whole document.
      const bool ok = device.withState([&](SimDeviceState& state) { return mergeDocument(state.settings[key], body); });
      return ok ? xml(200, statusDocument("success")) : xml(400, statusDocument("bad request"));
    }
  }
  return xml(404, "");
}
