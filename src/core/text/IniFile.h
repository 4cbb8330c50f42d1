#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

// One profile (INI) file. Every access reads or rewrites the file itself, so several
// IniFile objects and threads may use one file; each write replaces the file atomically
// and keeps the order, comments and line ends of the rest. Wide texts are stored as UTF-8;
// narrow texts are stored as their bytes. Keys and sections are UTF-8 and match without
// regard to ASCII case. Every accessor takes the key, then the value or default, then the
// section. A missing file reads as empty; a file that exists but cannot be read, or is not
// 8-bit text (a NUL byte, a UTF-16 byte-order mark), is an error (logged): reads give the
// default and writes change nothing and return false. Callable from any thread.
class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(const std::wstring& name) { setPath(name); }
  explicit IniFile(const std::string& name) { setPath(name); }

  // A root path stays as it is; otherwise the name relative to the working directory when
  // a file exists there, else relative to the program's folder (which need not exist).
  void setPath(const std::wstring& name);
  void setPath(const std::string& name);
  void setResolvedPath(const std::string& path) { path_ = path; }
  const std::string& path() const { return path_; }
  bool exists() const;
  // A file that holds secrets: every write leaves it readable and writable by its owner only.
  void setOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }
  bool ownerOnly() const { return ownerOnly_; }

  bool writeString(std::string_view key, const std::wstring& value, std::string_view section) const;
  std::wstring readString(std::string_view key, const std::wstring& defaultValue, std::string_view section) const;
  bool writeStringA(std::string_view key, const std::string& value, std::string_view section) const;
  std::string readStringA(std::string_view key, const std::string& defaultValue, std::string_view section) const;

  // "true"/"false"; reads "true" in any case or exactly "1" as true, any other text as false.
  bool writeBool(std::string_view key, bool value, std::string_view section) const;
  bool readBool(std::string_view key, bool defaultValue, std::string_view section) const;

  // Decimal; reads trimmed decimal, or hexadecimal after "0x" (any case), by leading digits;
  // text that is not a number gives 0 and values beyond the type are clamped.
  bool writeInt(std::string_view key, int value, std::string_view section) const;
  int readInt(std::string_view key, int defaultValue, std::string_view section) const;
  bool writeInt64(std::string_view key, std::int64_t value, std::string_view section) const;
  std::int64_t readInt64(std::string_view key, std::int64_t defaultValue, std::string_view section) const;

  // The shortest text that reads back as the same value.
  bool writeFloat(std::string_view key, float value, std::string_view section) const;
  float readFloat(std::string_view key, float defaultValue, std::string_view section) const;
  bool writeDouble(std::string_view key, double value, std::string_view section) const;
  double readDouble(std::string_view key, double defaultValue, std::string_view section) const;

  // Lists joined by a one-character separator (empty: ","). readList appends to the list:
  // every piece before a separator (also an empty one) and the rest after the last one when
  // it is not empty. readListA replaces the list with the non-empty pieces. A missing or
  // empty value leaves the list as it was.
  bool writeList(std::string_view key, const std::vector<std::wstring>& values, std::string_view section,
                 std::wstring_view separator = L",") const;
  void readList(std::string_view key, std::vector<std::wstring>& values, std::string_view section,
                std::wstring_view separator = L",") const;
  bool writeListA(std::string_view key, const std::vector<std::string>& values, std::string_view section,
                  std::string_view separator = ",") const;
  void readListA(std::string_view key, std::vector<std::string>& values, std::string_view section,
                 std::string_view separator = ",") const;

  // The raw stored text, or nothing when the key is missing.
  bool read(std::string_view key, std::string& value, std::string_view section) const;
  bool write(std::string_view key, std::string_view value, std::string_view section) const;

 private:
  std::string path_;
  bool ownerOnly_ = false;
};

// The application profile ("app.ini" at program start): read-only defaults.
void setAppIniFile(const std::wstring& name);
IniFile& appIniFile();
// The user profile: a file in the folder ZYR of the local application-data folder. It holds
// the stored password, so the folder is the owner's only (0700) and the file too (0600).
void setUserIniFile(const std::wstring& name);
IniFile& userIniFile();

// The user's local application-data folder: the XDG data folder.
std::wstring localAppDataDir();
// The program file's name without its folder and without the part from its last dot on.
std::wstring exeBaseName();

}  // namespace zyr
