#pragma once

#include <string>

#include "core/crypto/Wiped.h"

namespace zyr {
class IniFile;
}

// The stored form of the batch password in a profile: the password encrypted with RSA (PKCS#1
// v1.5, in blocks) under the user's own key pair, then base64 on one line. The key pair is made
// on first use and kept as an unencrypted PEM private key in a file of the owner's only (0600),
// by default beside the user profile; no key is built into the program, so a profile copied
// from another user's machine does not give its password away. GUI thread (the first encode
// generates a key, a fraction of a second).
class StoredPasswordCipher {
 public:
  // The key file of "app.ini" `CONFIG`/`PasswordKeyFile`, else `password-key.pem` beside the
  // user profile.
  static std::string configuredKeyPath(const zyr::IniFile& appProfile, const zyr::IniFile& userProfile);

  explicit StoredPasswordCipher(std::string keyPath);

  // The stored form; empty when no key can be read or made, or the encryption fails.
  std::string encode(const std::string& password);
  // False (password empty) when the text is not base64, no key exists or it is another key's.
  bool decode(const std::string& stored, zyr::SecretText& password) const;

  const std::string& keyPath() const { return keyPath_; }

 private:
  // The private key's PEM text from the file; with create, a new pair when there is none.
  bool loadKey(bool create, zyr::SecretText& pem) const;

  std::string keyPath_;
};

// The two steps with the configured key file.
std::string encodeStoredPassword(const std::string& password);
zyr::SecretText decodeStoredPassword(const std::string& stored);
