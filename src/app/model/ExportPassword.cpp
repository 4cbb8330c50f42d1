#include "app/model/ExportPassword.h"

#include <openssl/crypto.h>

#include "core/crypto/Digest.h"
#include "core/crypto/PasswordRules.h"
#include "core/text/IniFile.h"

namespace {
constexpr const char* kConfigSection = "CONFIG";
}  // namespace

ExportPassword::ExportPassword(const zyr::IniFile& appProfile, const zyr::IniFile& userProfile)
    : appProfile_(appProfile), userProfile_(userProfile) {}

std::string ExportPassword::digestOf(const std::string& password) {
  return zyr::md5Hex(password.data(), password.size(), false);
}

std::string ExportPassword::storedDigest() const {
  const std::string fallback = appProfile_.readStringA("DefaultExportPassword", "", kConfigSection);
  return userProfile_.readStringA("ExportPassword", fallback, kConfigSection);
}

bool ExportPassword::matches(const std::string& password) const {
  const std::string stored = storedDigest();
  const std::string typed = digestOf(password);
  return !stored.empty() && stored.size() == typed.size() &&
         CRYPTO_memcmp(stored.data(), typed.data(), typed.size()) == 0;
}

bool ExportPassword::store(const std::string& password) const {
  const std::string digest = digestOf(password);
  return !digest.empty() && userProfile_.writeStringA("ExportPassword", digest, kConfigSection);
}

ExportPassword::Change ExportPassword::change(const std::string& current, const std::string& fresh,
                                              const std::string& confirm) const {
  if (!zyr::checkPasswordStrong(fresh, kMinLength, kMaxLength)) return Change::kTooWeak;
  if (fresh != confirm) return Change::kConfirmDiffers;
  if (!matches(current)) return Change::kWrongCurrent;
  return store(fresh) ? Change::kChanged : Change::kNotStored;
}
