#include "app/model/BatchCredentials.h"

#include "app/model/StoredPasswordCipher.h"
#include "core/text/IniFile.h"
#include "log/LogObject.h"

namespace {
constexpr const char* kConfigSection = "CONFIG";
}  // namespace

BatchCredentials BatchCredentials::load(const zyr::IniFile& appProfile, const zyr::IniFile& userProfile,
                                        const StoredPasswordCipher& cipher) {
  BatchCredentials credentials;
  credentials.user = kDefaultUser;
  std::string factory = appProfile.readStringA("DefaultPassword", "", kConfigSection);
  credentials.password.assign(factory);
  zyr::wipe(factory);
  for (const zyr::IniFile* profile : {&appProfile, &userProfile}) {
    const std::string user = profile->readStringA("Username", credentials.user, kConfigSection);
    if (!user.empty()) credentials.user = user;
    const std::string stored = profile->readStringA("Password", "", kConfigSection);
    if (stored.empty()) continue;
    zyr::SecretText password;
    if (cipher.decode(stored, password) && !password.empty())
      credentials.password = std::move(password);
    else
      ZYR_LOG(2, "the stored batch password of %s does not decode; the earlier one stays", profile->path().c_str());
  }
  return credentials;
}

bool BatchCredentials::save(const zyr::IniFile& profile, StoredPasswordCipher& cipher, const std::string& user,
                            const std::string& password) {
  bool ok = true;
  if (!user.empty()) ok = profile.writeStringA("Username", user, kConfigSection) && ok;
  if (!password.empty()) {
    const std::string stored = cipher.encode(password);
    ok = !stored.empty() && profile.writeStringA("Password", stored, kConfigSection) && ok;
  }
  return ok;
}
