#include "app/model/StoredPasswordCipher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/crypto/RsaCrypt.h"
#include "core/text/Base64.h"
#include "core/text/IniFile.h"
#include "log/LogObject.h"

namespace {

constexpr const char* kConfigSection = "CONFIG";
constexpr const char* kKeyFileName = "password-key.pem";
constexpr int kKeyBits = 2048;
constexpr std::uintmax_t kMaxKeyFileBytes = 16 * 1024;

// Writes the text to a new file of the owner's only, then moves it over the path, so that a
// reader never sees half a key and no other user can ever open it.
bool writePrivateFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

std::string StoredPasswordCipher::configuredKeyPath(const zyr::IniFile& appProfile, const zyr::IniFile& userProfile) {
  const std::string configured = appProfile.readStringA("PasswordKeyFile", "", kConfigSection);
  if (!configured.empty()) return configured;
  const std::filesystem::path profile(userProfile.path());
  return (profile.parent_path() / kKeyFileName).string();
}

StoredPasswordCipher::StoredPasswordCipher(std::string keyPath) : keyPath_(std::move(keyPath)) {}

bool StoredPasswordCipher::loadKey(bool create, zyr::SecretText& pem) const {
  pem.wipe();
  if (keyPath_.empty()) return false;
  std::error_code error;
  const std::filesystem::path path(keyPath_);
  if (std::filesystem::is_regular_file(path, error)) {
    if (std::filesystem::file_size(path, error) > kMaxKeyFileBytes) {
      ZYR_LOG(2, "password key file too large: %s", keyPath_.c_str());
      return false;
    }
    // A key that others could read is made the owner's only before it is used again.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, error);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string read = text.str();
    pem.assign(read);
    zyr::wipe(read);
    return !pem.empty();
  }
  if (!create) return false;
  const zyr::RsaKey key = zyr::rsaGenerateKey(kKeyBits);
  std::string made = key ? zyr::rsaPrivateKeyToPem(key) : std::string();
  if (made.empty()) {
    ZYR_LOG(3, "cannot make the password key pair");
    return false;
  }
  std::filesystem::create_directories(path.parent_path(), error);
  if (!writePrivateFile(keyPath_, made)) {
    ZYR_LOG(3, "cannot write the password key file %s: %s", keyPath_.c_str(), std::strerror(errno));
    zyr::wipe(made);
    return false;
  }
  ZYR_LOG(1, "password key pair made: %s", keyPath_.c_str());
  pem.assign(made);
  zyr::wipe(made);
  return true;
}

std::string StoredPasswordCipher::encode(const std::string& password) {
  zyr::SecretText pem;
  if (!loadKey(true, pem)) return {};
  const zyr::RsaKey key = zyr::rsaPrivateKeyFromPem(pem.get());
  const std::string publicPem = key ? zyr::rsaPublicKeyToPem(key) : std::string();
  std::string cipher;
  std::string stored;
  if (publicPem.empty() || !zyr::rsaPublicEncrypt(publicPem, password, cipher) ||
      !zyr::base64Encode(cipher, stored, true))
    return {};
  return stored;
}

bool StoredPasswordCipher::decode(const std::string& stored, zyr::SecretText& password) const {
  password.wipe();
  zyr::SecretText pem;
  std::string cipher;
  if (stored.empty() || !zyr::base64Decode(stored, cipher, true) || !loadKey(false, pem)) return false;
  std::string plain;
  const bool ok = zyr::rsaPrivateDecrypt(pem.get(), cipher, plain);
  if (ok) password.assign(plain);
  zyr::wipe(plain);
  return ok;
}

std::string encodeStoredPassword(const std::string& password) {
  StoredPasswordCipher cipher(StoredPasswordCipher::configuredKeyPath(zyr::appIniFile(), zyr::userIniFile()));
  return cipher.encode(password);
}

zyr::SecretText decodeStoredPassword(const std::string& stored) {
  const StoredPasswordCipher cipher(StoredPasswordCipher::configuredKeyPath(zyr::appIniFile(), zyr::userIniFile()));
  zyr::SecretText password;
  cipher.decode(stored, password);
  return password;
}
