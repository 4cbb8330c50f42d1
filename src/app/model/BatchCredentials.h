#pragma once

#include <string>

#include "core/crypto/Wiped.h"

namespace zyr {
class IniFile;
}
class StoredPasswordCipher;

// The login every batch operation uses. Its start values, later ones winning where present:
// the user "admin" with the devices' factory password of "app.ini" (`CONFIG`/`DefaultPassword`),
// then `Username` and the stored `Password` of "app.ini", then those of the user profile. An
// empty value keeps the earlier one; so does a stored password that does not decode (the
// profile was written with another key), which is logged. GUI thread.
struct BatchCredentials {
  static constexpr const char* kDefaultUser = "admin";

  std::string user;
  zyr::SecretText password;

  static BatchCredentials load(const zyr::IniFile& appProfile, const zyr::IniFile& userProfile,
                               const StoredPasswordCipher& cipher);
  // Writes the user name (when not empty) and the password's stored form (when not empty) to
  // the profile; false when a write failed.
  static bool save(const zyr::IniFile& profile, StoredPasswordCipher& cipher, const std::string& user,
                   const std::string& password);
};
