/*
 * Reads and writes typed values in INI profiles by going to the file on every call; no parsed text
 * is kept between calls. A typed writer turns its value into text and ends in write(), which loads
 * the file, edits it through IniDocument and replaces it whole under one lock. A typed reader goes
 * through read(), then converts the text or falls back to the default. Two process-wide IniFile
 * objects get their paths from a setter, or from a default name on first use, under a second lock.
 */
#include "core/text/IniFile.h"

#include <QFile>
#include <QStandardPaths>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/system/WholeFile.h"
#include "core/text/IniDocument.h"
#include "core/text/StringUtil.h"
#include "log/LogObject.h"

namespace zyr {

namespace {

// One lock for every profile access: a write reads, edits and replaces the whole file, and
// two writers of different keys must not lose each other's change.
std::mutex& fileMutex() {
  static std::mutex mutex;
  return mutex;
}

// What IniDocument cannot hold: rewriting such a file would destroy it.
bool isEightBitText(std::string_view text) {
  // UTF-16 text outside ASCII can lack NUL bytes, so the byte-order marks are tested as well.
  const bool utf16Bom = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
  return !utf16Bom && text.find('\0') == std::string_view::npos;
}

// The whole file; a missing one is empty. Nothing when it exists and cannot be read or
// decoded, so that a write does not replace what it could not see.
std::optional<std::string> readWhole(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // Empty text and nothing differ for write(): the first lets it create the file, the second stops
  // it.
  if (status.type() == fs::file_type::not_found) return std::string();
  // Folders, devices and pipes stop here, before an open that could block; a failed status() also
  // has a type other than regular.
  if (status.type() != fs::file_type::regular) {
    ZYR_LOG(2, "profile %s is not a readable file", path.c_str());
    return std::nullopt;
  }
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    ZYR_LOG(2, "cannot open profile %s: %s", path.c_str(), file.errorString().toStdString().c_str());
    return std::nullopt;
  }
  const QByteArray data = file.readAll();
  // readAll() returns the bytes it got even after a failure, so without this test a cut text could
  // be written back as the whole profile.
  if (file.error() != QFileDevice::NoError) {
    ZYR_LOG(2, "cannot read profile %s: %s", path.c_str(), file.errorString().toStdString().c_str());
    return std::nullopt;
  }
  if (!isEightBitText(std::string_view(data.constData(), static_cast<std::size_t>(data.size())))) {
    ZYR_LOG(2, "profile %s is not 8-bit text; it is left as it is", path.c_str());
    return std::nullopt;
  }
  return data.toStdString();
}

// Blanks and control codes below 30 are trimmed, A-Z lowered; "0x" selects base 16.
template <typename T>
T parseInteger(std::string text) {
  trim(text);
  toLower(text);
  // The prefix is tested after trimming and lowering: " 0X1F " becomes "0x1f" and gives 31. A
  // leading zero does not mean octal: "010" gives 10.
  const int base = startsWith(text, "0x") ? 16 : 10;
  const long long value = std::strtoll(text.c_str(), nullptr, base);
  // strtoll() already stops at the limits of long long, so just narrower types need the clamp: as
  // int, "3000000000" gives 2147483647 instead of a wrapped number.
  if constexpr (sizeof(T) < sizeof(long long)) {
    if (value > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    if (value < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
  }
  return static_cast<T>(value);
}

// to_chars() ignores the locale, so the decimal sign is a point everywhere: 0.1f is stored as
// "0.1". It adds no NUL, hence the end taken from result.ptr.
template <typename T>
std::string shortestText(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

template <typename T>
T parseFloating(const std::string& text) {
  std::string_view view = text;
  while (!view.empty() && (view.front() == ' ' || static_cast<unsigned char>(view.front()) < 30)) view.remove_prefix(1);
  // from_chars() accepts neither leading blanks nor a plus sign, so both are taken off by hand.
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  T value = 0;
  const auto result = std::from_chars(view.data(), view.data() + view.size(), value);
  // Text that is no number, or a number beyond the range of T, gives 0; text after the number is
  // ignored, so "2.5 mm" gives 2.5.
  return result.ec == std::errc() ? value : T(0);
}

std::string resolveProfileName(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path path(name);
  if (path == path.root_path() && !name.empty()) return name;
  std::error_code ec;
  // Joining with an absolute path yields that path alone, so an absolute name comes out the same
  // from either return below, whatever the two folders are.
  const fs::path inWorkingDir = fs::current_path(ec) / path;
  if (!ec && fs::exists(inWorkingDir, ec)) return inWorkingDir.lexically_normal().string();
  return (fs::path(moduleFolder()) / path).lexically_normal().string();
}

IniFile& appStorage() {
  static IniFile file;
  return file;
}

IniFile& userStorage() {
  static IniFile file;
  return file;
}

std::mutex& profilePathMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void IniFile::setPath(const std::wstring& name) { setPath(wideToUtf8(name)); }

void IniFile::setPath(const std::string& name) { path_ = resolveProfileName(name); }

bool IniFile::exists() const {
  std::error_code ec;
  return !path_.empty() && std::filesystem::is_regular_file(path_, ec);
}

// Gives false for an unset path, an unreadable file or a missing key, and then leaves value
// untouched. A key with nothing after "=" is found and gives true with an empty text.
bool IniFile::read(std::string_view key, std::string& value, std::string_view section) const {
  if (path_.empty()) return false;
  std::optional<std::string> text;
  {
    std::lock_guard<std::mutex> guard(fileMutex());
    text = readWhole(path_);
  }
  if (!text) return false;
  const auto found = IniDocument(*text).value(section, key);
  if (!found) return false;
  value = *found;
  return true;
}

bool IniFile::write(std::string_view key, std::string_view value, std::string_view section) const {
  if (path_.empty()) return false;
  // Held from load to replacement: were it released between, another thread's write could land
  // there and be overwritten with the older text.
  std::lock_guard<std::mutex> guard(fileMutex());
  const std::optional<std::string> text = readWhole(path_);
  if (!text) return false;
  IniDocument doc(*text);
  if (!doc.setValue(section, key, value)) return false;
  return replaceFileWhole(path_, doc.text(), ownerOnly_ ? FileAccess::kOwnerOnly : FileAccess::kDefault);
}

bool IniFile::writeString(std::string_view key, const std::wstring& value, std::string_view section) const {
  return write(key, wideToUtf8(value), section);
}

// A stored empty text is returned as such, whereas the number and bool readers treat it like a
// missing key.
std::wstring IniFile::readString(std::string_view key, const std::wstring& defaultValue,
                                 std::string_view section) const {
  std::string value;
  return read(key, value, section) ? utf8ToWide(value) : defaultValue;
}

bool IniFile::writeStringA(std::string_view key, const std::string& value, std::string_view section) const {
  return write(key, value, section);
}

std::string IniFile::readStringA(std::string_view key, const std::string& defaultValue,
                                 std::string_view section) const {
  std::string value;
  return read(key, value, section) ? value : defaultValue;
}

bool IniFile::writeBool(std::string_view key, bool value, std::string_view section) const {
  return write(key, value ? "true" : "false", section);
}

bool IniFile::readBool(std::string_view key, bool defaultValue, std::string_view section) const {
  std::string value;
  if (!read(key, value, section) || value.empty()) return defaultValue;
  return toLowerCopy(value) == "true" || value == "1";
}

bool IniFile::writeInt(std::string_view key, int value, std::string_view section) const {
  return write(key, std::to_string(value), section);
}

// The default stands in for a missing, unreadable or empty value; a text such as "abc" gives 0
// instead.
int IniFile::readInt(std::string_view key, int defaultValue, std::string_view section) const {
  std::string value;
  if (!read(key, value, section) || value.empty()) return defaultValue;
  return parseInteger<int>(value);
}

bool IniFile::writeInt64(std::string_view key, std::int64_t value, std::string_view section) const {
  return write(key, std::to_string(value), section);
}

std::int64_t IniFile::readInt64(std::string_view key, std::int64_t defaultValue, std::string_view section) const {
  std::string value;
  if (!read(key, value, section) || value.empty()) return defaultValue;
  return parseInteger<std::int64_t>(value);
}

bool IniFile::writeFloat(std::string_view key, float value, std::string_view section) const {
  return write(key, shortestText(value), section);
}

float IniFile::readFloat(std::string_view key, float defaultValue, std::string_view section) const {
  std::string value;
  if (!read(key, value, section) || value.empty()) return defaultValue;
  return parseFloating<float>(value);
}

bool IniFile::writeDouble(std::string_view key, double value, std::string_view section) const {
  return write(key, shortestText(value), section);
}

double IniFile::readDouble(std::string_view key, double defaultValue, std::string_view section) const {
  std::string value;
  if (!read(key, value, section) || value.empty()) return defaultValue;
  return parseFloating<double>(value);
}

// Joined without escapes, so a value must not contain the separator: the one value "a,b" would
// read back as two.
bool IniFile::writeList(std::string_view key, const std::vector<std::wstring>& values, std::string_view section,
                        std::wstring_view separator) const {
  const wchar_t sep = separator.empty() ? L',' : separator.front();
  std::wstring joined;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) joined += sep;
    joined += values[i];
  }
  return writeString(key, joined, section);
}

void IniFile::readList(std::string_view key, std::vector<std::wstring>& values, std::string_view section,
                       std::wstring_view separator) const {
  std::string stored;
  if (!read(key, stored, section) || stored.empty()) return;
  const wchar_t sep = separator.empty() ? L',' : separator.front();
  const std::wstring text = utf8ToWide(stored);
  std::size_t start = 0;
  // With "a,,b," the pieces are "a", an empty one and "b"; start is then 5, the size, so no rest
  // is added.
  for (std::size_t at = text.find(sep); at != std::wstring::npos; at = text.find(sep, start)) {
    values.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (start < text.size()) values.push_back(text.substr(start));
}

bool IniFile::writeListA(std::string_view key, const std::vector<std::string>& values, std::string_view section,
                         std::string_view separator) const {
  const char sep = separator.empty() ? ',' : separator.front();
  std::string joined;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) joined += sep;
    joined += values[i];
  }
  return write(key, joined, section);
}

void IniFile::readListA(std::string_view key, std::vector<std::string>& values, std::string_view section,
                        std::string_view separator) const {
  std::string stored;
  if (!read(key, stored, section) || stored.empty()) return;
  split(stored, separator.empty() ? std::string_view(",") : separator.substr(0, 1), values);
}

void setAppIniFile(const std::wstring& name) {
  std::lock_guard<std::mutex> guard(profilePathMutex());
  appStorage().setPath(name.empty() ? exeBaseName() + L".ini" : name);
}

IniFile& appIniFile() {
  bool unset;
  {
    // The lock ends with this block because setAppIniFile() takes the same non-recursive mutex;
    // calling it with the lock held would deadlock.
    std::lock_guard<std::mutex> guard(profilePathMutex());
    unset = appStorage().path().empty();
  }
  if (unset) setAppIniFile(std::wstring());
  return appStorage();
}

void setUserIniFile(const std::wstring& name) {
  namespace fs = std::filesystem;
  std::lock_guard<std::mutex> guard(profilePathMutex());
  const std::string narrow = wideToUtf8(name);
  // Set before the path is stored, so that writes to this profile ask for owner-only access from
  // the first one on.
  userStorage().setOwnerOnly(true);
  std::error_code ec;
  if (!narrow.empty() && fs::path(narrow) == fs::path(narrow).root_path()) {
    userStorage().setResolvedPath(narrow);
  } else {
    const fs::path folder = fs::path(wideToUtf8(localAppDataDir())) / "ZYR";
    fs::create_directories(folder, ec);
    // This call overwrites ec, yet a folder that could not be created and is missing fails here
    // too, so the one test below covers both steps.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) ZYR_LOG(2, "cannot make the profile folder %s private: %s", folder.c_str(), ec.message().c_str());
    const fs::path file = folder / (narrow.empty() ? wideToUtf8(exeBaseName()) + ".ini" : narrow);
    userStorage().setResolvedPath(file.lexically_normal().string());
  }
  // A profile left by an earlier version may be readable by others until its next write.
  const std::string& path = userStorage().path();
  if (fs::is_regular_file(path, ec))
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

// The default path goes through setUserIniFile(), so even a first use without setup prepares the
// folder and sets owner-only access.
IniFile& userIniFile() {
  bool unset;
  {
    std::lock_guard<std::mutex> guard(profilePathMutex());
    unset = userStorage().path().empty();
  }
  if (unset) setUserIniFile(std::wstring());
  return userStorage();
}

std::wstring localAppDataDir() {
  // GenericDataLocation carries no application name, so setUserIniFile() adds the folder "ZYR"
  // itself.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdWString();
}

std::wstring exeBaseName() { return utf8ToWide(moduleFileName(false)); }

}  // namespace zyr
