// Writes the fuzz targets' seeds that come from the simulator and the test fixtures, into
// <out>/<target>/: the simulator's own answers (search results, HTTP replies and their documents,
// the exported configuration, framed media frames and configuration items) and the fixture files
// wrapped as the target reads its input. Run at build time, so that no copy of them is kept.
//   movanta_fuzz_seeds <out folder> <project root>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "SimCommandHandler.h"
#include "SimDevice.h"
#include "SimDiscoveryResponder.h"
#include "SimFramedCodec.h"
#include "SimHttpAuth.h"

namespace fs = std::filesystem;

namespace {

// The targets' document kinds (tests/fuzz/DeviceDocumentReaders.h).
enum Kind : std::uint8_t { kDeviceInfo, kImage, kVideo, kDateTime, kTimeZone, kOnScreenText, kSecurityQuestions };

// A seed is never larger than this: libFuzzer sizes its inputs by the largest seed.
constexpr std::size_t kMaxSeed = 4096;

fs::path out_;
int written_ = 0;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path folder = out_ / target;
  fs::create_directories(folder);
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  const std::string cut = bytes.substr(0, kMaxSeed);
  file.write(cut.data(), static_cast<std::streamsize>(cut.size()));
  ++written_;
}

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string word(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

std::string resultDatagram(const std::string& mac, const std::string& body) {
  return "RESULT DRS/1\r\nMac: " + mac + "\r\nNonce: 6b1f0c9a\r\n\r\n" + body;
}

std::string httpReply(const SimReply& reply) {
  return "HTTP/1.1 " + std::to_string(reply.status) + " OK\r\nContent-Type: " + reply.contentType +
         "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
}

std::string chunkedReply(const SimReply& reply) {
  std::ostringstream out;
  out << "HTTP/1.1 200 OK\r\nContent-Type: " << reply.contentType << "\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < reply.body.size(); at += 100) {
    const std::string piece = reply.body.substr(at, 100);
    out << std::hex << piece.size() << "\r\n" << piece << "\r\n";
  }
  out << "0\r\n\r\n";
  return out.str();
}

struct Document {
  Kind kind;
  const char* command;
};

constexpr Document kDocuments[] = {
    {kDeviceInfo, "GetDeviceInfo"},       {kImage, "GetImageConfig"},
    {kImage, "GetImageConfigEx/1"},       {kVideo, "GetStreamCaps"},
    {kVideo, "GetVideoStreamConfig"},     {kVideo, "GetSpecialProtocolProduct"},
    {kDateTime, "GetDateAndTime"},        {kTimeZone, "GetDateAndTime"},
    {kOnScreenText, "GetImageOsdConfig"}, {kSecurityQuestions, "GetSecurityQuestion"},
};

void deviceSeeds(SimDevice& device, const std::string& tag) {
  const std::string mac = device.mac();
  seed("fuzz_search_answer", tag + "-result", resultDatagram(mac, SimDiscoveryResponder::searchResult(device)));

  int n = 0;
  for (const Document& document : kDocuments) {
    const SimReply reply = SimCommandHandler::handle(device, document.command, false, "");
    if (reply.status != 200) continue;
    const std::string name = tag + "-" + std::to_string(n++);
    seed("fuzz_device_documents", name, std::string(1, static_cast<char>(document.kind)) + reply.body);
    seed("fuzz_http_reply", name, std::string(1, static_cast<char>(document.kind | 0x80)) + httpReply(reply));
    seed("fuzz_http_reply", name + "-chunked", std::string(1, static_cast<char>(document.kind)) + chunkedReply(reply));
    // A walk that goes into the first element and reads what it finds there.
    seed("fuzz_xml_cursor", name, reply.body + std::string(1, '\0') + "\x01\x02\x00\x07\x02\x07\x09\x03\x05\x0b");
  }
  const SimReply bitRates =
      SimCommandHandler::handle(device, "GetBitRateLists", true, "streamId=1&resolution=1920x1080&encodeType=H.264");
  if (bitRates.status == 200)
    seed("fuzz_device_documents", tag + "-bitrates", std::string(1, static_cast<char>(kVideo)) + bitRates.body);

  // The activation's key reply (a kind of its own in the HTTP target).
  const SimReply key = SimCommandHandler::handle(device, "GetActivationKey", false, "");
  seed("fuzz_http_reply", tag + "-activation",
       std::string(1, static_cast<char>(kSecurityQuestions + 1)) + httpReply(key));

  SimHttpAuth auth;
  for (const SimAuth scheme : {SimAuth::Digest, SimAuth::Basic})
    seed("fuzz_http_reply", tag + (scheme == SimAuth::Digest ? "-digest" : "-basic"),
         std::string(1, '\0') + "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + auth.challenge(scheme) +
             "\r\nContent-Length: 0\r\n\r\n");

  seed("fuzz_config_file", tag + "-config", device.setting("ConfigFile"));
  seed("fuzz_framed_config_items", tag + "-items", std::string(2, '\0') + device.setting("FramedConfig"));

  const SimDeviceConfig& config = device.config();
  const bool encrypt = config.encryptType != 0;
  const std::string mode = std::string(1, encrypt ? '\1' : '\0') + word(config.deviceNumber) + word(0x1F40);
  seed("fuzz_framed_media", tag + "-video",
       mode + SimFramedCodec::mediaFrame(0, 1, 1, 300, encrypt, config.deviceNumber));
  // The older targets' inputs: a link's byte stream (its first byte the reader's cut size) and
  // the encoding block.
  const std::string login = SimFramedCodec::message(0x10001, SimFramedCodec::loginReply(config));
  seed("fuzz_message_reader", tag + "-link",
       "\x10" + SimFramedCodec::linkFrame(login) + SimFramedCodec::heartbeat() +
           SimFramedCodec::chunked(SimFramedCodec::mediaFrame(0, 1, 3, 2000, encrypt, config.deviceNumber), 512, 7));
  seed("fuzz_encoding_block", tag + "-block", device.setting("EncodingBlock"));
  seed("fuzz_framed_media", tag + "-audio",
       mode + SimFramedCodec::mediaFrame(1, 0, 2, 160, encrypt, config.deviceNumber));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: movanta_fuzz_seeds <out folder> <project root>\n";
    return 2;
  }
  out_ = argv[1];
  const fs::path root = argv[2];

  SimDeviceConfig camera;
  SimDevice cameraDevice(camera);
  deviceSeeds(cameraDevice, "camera");
  SimDeviceConfig other;
  other.mac = "00:16:5E:00:10:02";
  other.name = "Gate West";
  other.series = "ONVIF-IPC";
  other.activated = false;
  other.encryptType = 0x10000;
  other.streams = 4;
  other.channels = 2;
  SimDevice otherDevice(other);
  deviceSeeds(otherDevice, "other");

  for (const auto& entry : fs::directory_iterator(root / "tests/fixtures/search"))
    seed("fuzz_search_answer", "fixture-" + entry.path().stem().string(),
         resultDatagram("00:16:5E:00:20:01", readFile(entry.path())));
  seed("fuzz_profile", "fixture-profile", readFile(root / "tests/fixtures/profile_bom_crlf.ini"));
  seed("fuzz_profile", "app", readFile(root / "resources/app.ini"));
  // The start of each language file: its texts are all alike, and a short seed runs faster.
  constexpr std::size_t kLanguageSeed = 1024;
  for (const auto& entry : fs::directory_iterator(root / "resources/language"))
    seed("fuzz_profile", "language-" + std::to_string(written_), readFile(entry.path()).substr(0, kLanguageSeed));
  std::cout << written_ << " seeds written to " << out_.string() << "\n";
  return 0;
}
