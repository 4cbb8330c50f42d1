#pragma once

#include <string>

namespace zyr {
class IniFile;
}

// The password that guards the CSV export. The user profile keeps only its MD5 digest
// (`CONFIG`/`ExportPassword`, 32 upper-case hexadecimal digits); until the user sets one, the
// digest of "app.ini" `CONFIG`/`DefaultExportPassword` stands for it. Without either, no
// password opens the export. Any thread (profile access is the profile's).
class ExportPassword {
 public:
  ExportPassword(const zyr::IniFile& appProfile, const zyr::IniFile& userProfile);

  // MD5 of the password's UTF-8 bytes, upper-case hexadecimal.
  static std::string digestOf(const std::string& password);
  // The digest the typed password must match; empty when none is configured.
  std::string storedDigest() const;
  bool matches(const std::string& password) const;
  // Stores the digest of a new password; false when the profile could not be written.
  bool store(const std::string& password) const;

  // What a change of the export password came to, checked in this order.
  enum class Change { kTooWeak, kConfirmDiffers, kWrongCurrent, kNotStored, kChanged };
  static constexpr int kMinLength = 8;
  static constexpr int kMaxLength = 16;
  // The new password must be strong (8 to 16 characters with an upper-case and a lower-case
  // letter, a digit and a special character) and equal its confirmation, and the current one
  // must match, before the new digest is stored.
  Change change(const std::string& current, const std::string& fresh, const std::string& confirm) const;

 private:
  const zyr::IniFile& appProfile_;
  const zyr::IniFile& userProfile_;
};
