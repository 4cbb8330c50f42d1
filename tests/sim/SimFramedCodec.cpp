#include "SimFramedCodec.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace SimFramedCodec {

namespace {

std::string field(const std::string& text, std::size_t size) {
  std::string out(size, '\0');
  std::memcpy(out.data(), text.data(), std::min(size, text.size()));
  return out;
}

std::string cstr(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

std::string digestOf(const EVP_MD* md, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
  return std::string(reinterpret_cast<char*>(out), length);
}

std::string macBytes(const std::string& text) {
  unsigned int b[6] = {};
  std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  std::string out(6, '\0');
  for (int i = 0; i < 6; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(b[i]);
  return out;
}

std::string digestPassword(const SimDeviceConfig& config, const std::string& password) {
  char number[16];
  std::snprintf(number, sizeof number, "%08u", config.deviceNumber);
  return sha1(md5HexUpper(cstr(password)) + number);
}

void scramble(const SimDeviceConfig& config, std::string& userField) {
  const std::string number = std::to_string(config.deviceNumber);
  for (std::size_t i = 0; i < userField.size(); ++i)
    if (userField[i] != '\0') userField[i] = static_cast<char>(userField[i] ^ number[i % number.size()]);
}

// User name and password fields as the client protects them.
void protect(const SimDeviceConfig& config, const std::string& user, const std::string& password,
             std::string& userField, std::string& passwordField, std::string& digestId, std::uint32_t connectionId) {
  const std::size_t size = userField.size();
  if (config.encryptType != 0) {
    const std::string key = loginKeyBytes(config);
    const std::size_t covered = std::min(user.size() + 1, size);
    userField = field(xorKey(userField.substr(0, covered), key), size);
    passwordField = xorKey(passwordField, key);
    return;
  }
  if (config.loginMode == 0) return;
  passwordField = field(digestPassword(config, password), size);
  digestId = word(connectionId);
  if (config.loginMode == 2) scramble(config, userField);
}

}  // namespace

void put32(std::string& out, std::size_t offset, std::uint32_t value) {
  if (out.size() < offset + 4) out.resize(offset + 4, '\0');
  for (int i = 0; i < 4; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::uint32_t get32(const std::string& in, std::size_t offset) {
  if (in.size() < offset + 4) return 0;
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(in[offset + static_cast<std::size_t>(i)]);
  return value;
}

std::string word(std::uint32_t value) {
  std::string out;
  put32(out, 0, value);
  return out;
}

std::string message(std::uint32_t id, const std::string& data, std::uint32_t status) {
  std::string out(kCommandHeaderSize, '\0');
  put32(out, 0, id);
  put32(out, 4, status);
  put32(out, 12, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

std::string linkFrame(const std::string& payload) {
  std::string out = "1111";
  put32(out, 4, static_cast<std::uint32_t>(payload.size()));
  return out + payload;
}

std::string heartbeat() { return linkFrame(std::string()); }

std::string chunked(const std::string& payload, std::size_t chunkSize, std::uint32_t messageId) {
  if (chunkSize == 0) chunkSize = 16;
  const std::uint32_t count = static_cast<std::uint32_t>((payload.size() + chunkSize - 1) / chunkSize);
  std::string out;
  for (std::uint32_t index = 1; index <= count; ++index) {
    const std::string piece = payload.substr((index - 1) * chunkSize, chunkSize);
    std::string head = "1111";
    put32(head, 4, 0xFFFFFFFFu);
    put32(head, 8, messageId);
    put32(head, 12, count);
    put32(head, 16, static_cast<std::uint32_t>(payload.size()));
    put32(head, 20, index);
    put32(head, 24, static_cast<std::uint32_t>(piece.size()));
    put32(head, 28, 0);
    out += head + piece;
  }
  return out;
}

std::string greeting(const SimDeviceConfig& c) {
  std::string out(kGreetingSize, '\0');
  put32(out, 0, 0x48454C4F);
  put32(out, 4, c.deviceType);
  put32(out, 8, c.productType);
  put32(out, 12, c.protocolVersion);
  put32(out, 16, c.greetingWord);
  put32(out, 24, c.encryptType);
  put32(out, 28, c.loginKey);
  out[44] = static_cast<char>(c.loginMode != 0 ? 1 : 0);
  out[45] = static_cast<char>(c.deviceNumber & 0xFF);
  out[46] = static_cast<char>((c.deviceNumber >> 8) & 0xFF);
  out[47] = static_cast<char>((c.deviceNumber >> 16) & 0xFF);
  out[52] = static_cast<char>(c.loginMode);
  return out;
}

std::string linkKey(std::uint32_t deviceNumber) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%016u", deviceNumber);
  std::string key(16, '\0');
  for (std::size_t i = 0; i < 8; ++i) {
    const char pair[3] = {digits[2 * i], digits[2 * i + 1], '\0'};
    key[i] = static_cast<char>(std::strtoul(pair, nullptr, 16));
  }
  return key;
}

std::string aes(bool encrypt, const std::string& data, std::uint32_t deviceNumber) {
  std::string padded = data;
  padded.resize((data.size() + 15) / 16 * 16, '\0');
  if (padded.empty()) return padded;
  const std::string key = linkKey(deviceNumber);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr,
                    encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(padded.size(), '\0');
  int length = 0;
  EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                   reinterpret_cast<const unsigned char*>(padded.data()), static_cast<int>(padded.size()));
  return out;
}

std::string md5HexUpper(const std::string& data) {
  const std::string digest = digestOf(EVP_md5(), data);
  std::string out;
  char hex[3];
  for (unsigned char c : digest) {
    std::snprintf(hex, sizeof hex, "%02X", c);
    out += hex;
  }
  return out;
}

std::string sha1(const std::string& data) { return digestOf(EVP_sha1(), data); }

std::string xorKey(const std::string& data, const std::string& key) {
  std::string out = data;
  if (key.empty()) return out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

std::string loginKeyBytes(const SimDeviceConfig& config) { return word(config.loginKey); }

std::string encodeLogin(const SimDeviceConfig& config, const std::string& user, const std::string& password,
                        const std::string& mac, bool upgrade, std::uint32_t connectionId) {
  std::string userField = field(user, 32);
  std::string passwordField = field(password, 32);
  std::string id = word(0);
  protect(config, user, password, userField, passwordField, id, connectionId);
  std::string out(kLoginSize, '\0');
  out.replace(4, 32, userField);
  out.replace(36, 32, passwordField);
  out.replace(68, 4, id);
  out.replace(104, 6, field(mac, 6));
  out[111] = static_cast<char>(upgrade ? 1 : 0);
  return out;
}

std::string encodeDvrLogin(const SimDeviceConfig& config, const std::string& user, const std::string& password,
                           const std::string& mac) {
  std::string userField = field(user, 36);
  std::string passwordField = field(password, 36);
  if (config.encryptType != 0) {
    const std::string key = loginKeyBytes(config);
    userField = field(xorKey(userField.substr(0, std::min<std::size_t>(user.size() + 1, 36)), key), 36);
    passwordField = xorKey(passwordField, key);
  }
  std::string out(kDvrLoginSize, '\0');
  out.replace(8, 36, userField);
  out.replace(44, 36, passwordField);
  out.replace(108, 6, field(mac, 6));
  return out;
}

Login decodeLogin(const SimDeviceConfig& config, const std::string& data) {
  Login login;
  const bool dvr = config.dvr;
  if (data.size() < (dvr ? kDvrLoginSize : kLoginSize)) return login;
  const std::size_t userAt = dvr ? 8 : 4;
  const std::size_t passwordAt = dvr ? 44 : 36;
  const std::size_t size = dvr ? 36 : 32;
  std::string userField = data.substr(userAt, size);
  std::string passwordField = data.substr(passwordAt, size);
  login.mac = data.substr(dvr ? 108 : 104, 6);
  if (config.encryptType != 0) {
    const std::string key = loginKeyBytes(config);
    login.user = cstr(xorKey(userField, key));
    login.password = cstr(xorKey(passwordField, key));
    return login;
  }
  if (dvr || config.loginMode == 0) {
    login.user = cstr(userField);
    login.password = cstr(passwordField);
    if (!dvr) login.upgrade = (data[111] & 1) != 0;
    return login;
  }
  login.upgrade = (data[111] & 1) != 0;
  login.connectionId = get32(data, 68);
  if (config.loginMode == 2) scramble(config, userField);
  login.user = cstr(userField);
  login.digest = passwordField;
  return login;
}

bool loginMatches(const SimDeviceConfig& config, const Login& login, const std::string& user,
                  const std::string& password) {
  if (login.user != user.substr(0, config.dvr ? 36 : 32)) return false;
  if (config.encryptType != 0 || config.dvr || config.loginMode == 0)
    return login.password == password.substr(0, config.dvr ? 36 : 32);
  if (login.connectionId < 1 || login.connectionId > 0xFFFF00) return false;
  return login.digest == field(digestPassword(config, password), 32);
}

std::uint32_t versionWord(const std::string& version) {
  std::uint32_t word = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    unsigned value = 0;
    while (pos < version.size() && version[pos] >= '0' && version[pos] <= '9')
      value = value * 10 + static_cast<unsigned>(version[pos++] - '0');
    word = word << 8 | (value & 0xFF);
    if (pos < version.size() && version[pos] == '.') ++pos;
  }
  return word;
}

std::string loginReply(const SimDeviceConfig& config) { return loginReply(config, config.softwareVersion); }

std::string loginReply(const SimDeviceConfig& config, const std::string& softwareVersion) {
  std::string out(kLoginReplySize, '\0');
  put32(out, 0, versionWord(softwareVersion));
  for (std::uint32_t i = 0; i < 5; ++i) put32(out, 4 + 4 * i, 0x100 + i);
  out[24] = 1;
  out[25] = 1;
  out[26] = 0x1A;
  out[27] = 0x1B;
  out[29] = 1;
  out[31] = 1;
  out[32] = 1;
  out[34] = 0x22;
  out[35] = 0x23;
  put32(out, 36, 0x5A5A);  // the audio word
  put32(out, 40, 2);
  put32(out, 44, 0x44);
  put32(out, 48, 0x48);
  out.replace(52, 6, macBytes(config.mac));
  put32(out, 92, 0x92);
  out[96] = 9;
  out[97] = 6;
  out[98] = 9;
  out[99] = 7;
  return out;
}

std::string framePattern(std::uint32_t seq, std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((seq * 7 + i * 13 + 1) & 0xFF);
  return out;
}

std::string mediaFrame(std::uint8_t kind, std::uint8_t byte3, std::uint32_t seq, std::size_t size, bool encrypt,
                       std::uint32_t deviceNumber) {
  return mediaFrameOf(kind, byte3, seq, framePattern(seq, size), encrypt, deviceNumber, kind == 0 ? 3 : 0, 1920, 1080);
}

std::string mediaFrameOf(std::uint8_t kind, std::uint8_t byte3, std::uint32_t seq, std::string frame, bool encrypt,
                         std::uint32_t deviceNumber, std::uint8_t decodeType, std::uint32_t width,
                         std::uint32_t height) {
  const std::size_t size = frame.size();
  std::string header(kFrameHeaderSize, '\0');
  header[0] = static_cast<char>(kind);
  header[1] = static_cast<char>(decodeType);
  header[2] = static_cast<char>(kind == 0 ? 5 : 0);
  header[3] = static_cast<char>(byte3);
  put32(header, 8, width);
  put32(header, 12, height);
  const std::uint64_t micros = 1700000000ull * 1000000ull + seq * 40000ull;
  put32(header, 16, static_cast<std::uint32_t>(micros));
  put32(header, 20, static_cast<std::uint32_t>(micros >> 32));
  put32(header, 24, seq);
  put32(header, 28, 0xABC);
  put32(header, 32, static_cast<std::uint32_t>(size));
  if (encrypt) {
    const std::size_t head = std::min(kEncryptedHead, frame.size() / 16 * 16);
    frame.replace(0, head, aes(true, frame.substr(0, head), deviceNumber));
  }
  return header + frame;
}

}  // namespace SimFramedCodec
