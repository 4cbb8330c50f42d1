#include "core/text/StringUtil.h"

#include <unistd.h>

#include <QString>
#include <QTextCodec>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "log/LogObject.h"

namespace zyr {

namespace {

constexpr std::size_t kStackFormatSize = 1024;
constexpr std::size_t kMaxFormatSize = 0x2000000;

template <typename Char>
Char lowerAscii(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
Char upperAscii(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 'a' + 'A') : c;
}

template <typename Char>
bool isTrimmed(Char c) {
  const auto code = static_cast<std::make_unsigned_t<Char>>(c);
  return code == ' ' || code < 30;
}

template <typename String>
void trimLeftT(String& text) {
  std::size_t i = 0;
  while (i < text.size() && isTrimmed(text[i])) ++i;
  text.erase(0, i);
}

template <typename String>
void trimRightT(String& text) {
  std::size_t n = text.size();
  while (n > 0 && isTrimmed(text[n - 1])) --n;
  text.resize(n);
}

template <typename Char, typename Container>
void splitT(std::basic_string_view<Char> text, std::basic_string_view<Char> delimiters, Container& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && delimiters.find(text[i]) != std::basic_string_view<Char>::npos) ++i;
    std::size_t j = i;
    while (j < text.size() && delimiters.find(text[j]) == std::basic_string_view<Char>::npos) ++j;
    if (j > i) out.emplace_back(text.substr(i, j - i));
    i = j;
  }
}

template <typename Char>
std::size_t replaceAllT(std::basic_string_view<Char> pattern, std::basic_string_view<Char> replacement,
                        std::basic_string<Char>& text) {
  if (pattern.empty() || text.empty()) return 0;
  std::basic_string<Char> out;
  std::size_t count = 0;
  std::size_t from = 0;
  for (std::size_t at = text.find(pattern); at != std::basic_string<Char>::npos; at = text.find(pattern, from)) {
    if (count == 0) out.reserve(text.size());
    out.append(text, from, at - from);
    out.append(replacement);
    from = at + pattern.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(text, from, std::basic_string<Char>::npos);
  text.swap(out);
  return count;
}

template <typename Char>
bool equalChars(Char a, Char b, bool ignoreCase) {
  if (!ignoreCase) return a == b;
  if constexpr (sizeof(Char) == 1)
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  else
    return std::towupper(static_cast<wint_t>(a)) == std::towupper(static_cast<wint_t>(b));
}

template <typename Char>
bool startsWithT(std::basic_string_view<Char> text, std::basic_string_view<Char> prefix, bool ignoreCase) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!equalChars(text[i], prefix[i], ignoreCase)) return false;
  return true;
}

template <typename Char>
bool endsWithT(std::basic_string_view<Char> text, std::basic_string_view<Char> suffix, bool ignoreCase) {
  if (text.size() < suffix.size()) return false;
  return startsWithT(text.substr(text.size() - suffix.size()), suffix, ignoreCase);
}

template <typename Char>
int strCopyT(Char* destination, std::size_t size, const Char* source, std::size_t start, int maxCount) {
  if (!destination || !source || size == 0) return -1;
  std::size_t length = 0;
  while (source[length]) ++length;
  const std::size_t first = start > 0 ? start - 1 : 0;
  std::size_t count = first < length ? length - first : 0;
  if (maxCount > 0 && count > static_cast<std::size_t>(maxCount)) count = static_cast<std::size_t>(maxCount);
  if (count > size - 1) count = size - 1;
  for (std::size_t i = 0; i < count; ++i) destination[i] = source[first + i];
  destination[count] = 0;
  return static_cast<int>(count);
}

template <typename Out>
std::size_t fromHexT(std::string_view text, Out& out) {
  out.clear();
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = hexDigitValue(text[i]);
    const int low = hexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) break;
    out.push_back(static_cast<typename Out::value_type>((high << 4) | low));
  }
  return out.size();
}

QTextCodec* codecFor(unsigned codePage) {
  switch (codePage) {
    case kCodePageAnsi:
      return QTextCodec::codecForLocale();
    case kCodePageUtf8:
      return QTextCodec::codecForName("UTF-8");
    case kCodePageGbk:
      return QTextCodec::codecForName("GBK");
    default:
      break;
  }
  QTextCodec* codec = QTextCodec::codecForName(QByteArray("windows-") + QByteArray::number(codePage));
  if (!codec) codec = QTextCodec::codecForName(QByteArray("CP") + QByteArray::number(codePage));
  return codec ? codec : QTextCodec::codecForLocale();
}

}  // namespace

void toLower(std::string& text) {
  for (char& c : text) c = lowerAscii(c);
}
void toLower(std::wstring& text) {
  for (wchar_t& c : text) c = lowerAscii(c);
}
void toUpper(std::string& text) {
  for (char& c : text) c = upperAscii(c);
}
void toUpper(std::wstring& text) {
  for (wchar_t& c : text) c = upperAscii(c);
}
std::string toLowerCopy(std::string_view text) {
  std::string out(text);
  toLower(out);
  return out;
}
std::wstring toLowerCopy(std::wstring_view text) {
  std::wstring out(text);
  toLower(out);
  return out;
}
std::string toUpperCopy(std::string_view text) {
  std::string out(text);
  toUpper(out);
  return out;
}
std::wstring toUpperCopy(std::wstring_view text) {
  std::wstring out(text);
  toUpper(out);
  return out;
}

void trimLeft(std::string& text) { trimLeftT(text); }
void trimLeft(std::wstring& text) { trimLeftT(text); }
void trimRight(std::string& text) { trimRightT(text); }
void trimRight(std::wstring& text) { trimRightT(text); }
void trim(std::string& text) {
  trimRightT(text);
  trimLeftT(text);
}
void trim(std::wstring& text) {
  trimRightT(text);
  trimLeftT(text);
}
std::string trimCopy(std::string_view text) {
  std::string out(text);
  trim(out);
  return out;
}
std::wstring trimCopy(std::wstring_view text) {
  std::wstring out(text);
  trim(out);
  return out;
}

void appendFormatV(std::string& out, const char* fmt, va_list args) {
  if (!fmt) return;
  char stackBuffer[kStackFormatSize];
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, fmt, copy);
  va_end(copy);
  if (needed < 0) return;
  const auto length = static_cast<std::size_t>(needed);
  if (length < sizeof stackBuffer) {
    out.append(stackBuffer, length);
    return;
  }
  // The C library tells the length it needs, so the text is formatted once more into a
  // buffer of exactly that size.
  if (length >= kMaxFormatSize) return;
  const std::size_t oldSize = out.size();
  out.resize(oldSize + length + 1);
  va_copy(copy, args);
  std::vsnprintf(out.data() + oldSize, length + 1, fmt, copy);
  va_end(copy);
  out.resize(oldSize + length);
}

void appendFormatV(std::wstring& out, const wchar_t* fmt, va_list args) {
  if (!fmt) return;
  // The wide formatter only says that the text did not fit, so the buffer doubles.
  std::size_t size = kStackFormatSize;
  std::wstring buffer;
  while (size <= kMaxFormatSize) {
    buffer.resize(size);
    va_list copy;
    va_copy(copy, args);
    errno = 0;
    const int written = std::vswprintf(buffer.data(), size, fmt, copy);
    const int error = errno;
    va_end(copy);
    if (written >= 0 && static_cast<std::size_t>(written) < size) {
      out.append(buffer.data(), static_cast<std::size_t>(written));
      return;
    }
    // An argument that cannot be converted fails the same way in any buffer.
    if (error == EILSEQ || error == EINVAL) {
      ZYR_LOG(2, "a wide format argument cannot be converted: nothing is formatted");
      return;
    }
    size = size == kStackFormatSize ? 2048 : size * 2;
  }
}

std::string formatV(const char* fmt, va_list args) {
  std::string out;
  appendFormatV(out, fmt, args);
  return out;
}

std::wstring formatV(const wchar_t* fmt, va_list args) {
  std::wstring out;
  appendFormatV(out, fmt, args);
  return out;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = formatV(fmt, args);
  va_end(args);
  return out;
}

std::wstring format(const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::wstring out = formatV(fmt, args);
  va_end(args);
  return out;
}

void assignFormat(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  out = formatV(fmt, args);
  va_end(args);
}

void appendFormat(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  appendFormatV(out, fmt, args);
  va_end(args);
}

void assignFormat(std::wstring& out, const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  out = formatV(fmt, args);
  va_end(args);
}

void appendFormat(std::wstring& out, const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  appendFormatV(out, fmt, args);
  va_end(args);
}

void split(std::string_view text, std::string_view delimiters, std::list<std::string>& out) {
  splitT(text, delimiters, out);
}
std::size_t split(std::string_view text, std::string_view delimiters, std::vector<std::string>& out) {
  splitT(text, delimiters, out);
  return out.size();
}
void split(std::wstring_view text, std::wstring_view delimiters, std::list<std::wstring>& out) {
  splitT(text, delimiters, out);
}
std::size_t split(std::wstring_view text, std::wstring_view delimiters, std::vector<std::wstring>& out) {
  splitT(text, delimiters, out);
  return out.size();
}

std::list<std::string> tokenize(const char* text, const char* delimiters) {
  std::list<std::string> out;
  if (text && delimiters) splitT<char>(text, delimiters, out);
  return out;
}

std::list<std::wstring> tokenize(const wchar_t* text, const wchar_t* delimiters) {
  std::list<std::wstring> out;
  if (text && delimiters) splitT<wchar_t>(text, delimiters, out);
  return out;
}

std::size_t replaceAll(std::string_view pattern, std::string_view replacement, std::string& text) {
  return replaceAllT(pattern, replacement, text);
}
std::size_t replaceAll(std::wstring_view pattern, std::wstring_view replacement, std::wstring& text) {
  return replaceAllT(pattern, replacement, text);
}

bool startsWith(std::string_view text, std::string_view prefix, bool ignoreCase) {
  return startsWithT(text, prefix, ignoreCase);
}
bool startsWith(std::wstring_view text, std::wstring_view prefix, bool ignoreCase) {
  return startsWithT(text, prefix, ignoreCase);
}
bool endsWith(std::string_view text, std::string_view suffix, bool ignoreCase) {
  return endsWithT(text, suffix, ignoreCase);
}
bool endsWith(std::wstring_view text, std::wstring_view suffix, bool ignoreCase) {
  return endsWithT(text, suffix, ignoreCase);
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void writeHex(const void* bytes, std::size_t length, char* out, bool upperCase) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  const char* digits = upperCase ? kUpper : kLower;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < length; ++i) {
    out[2 * i] = digits[p[i] >> 4];
    out[2 * i + 1] = digits[p[i] & 0x0F];
  }
}

std::string toHex(const void* bytes, std::size_t length, bool upperCase) {
  std::string out;
  if (!bytes) return out;
  out.resize(length * 2);
  writeHex(bytes, length, out.data(), upperCase);
  return out;
}

std::string toHex(std::string_view bytes) { return toHex(bytes.data(), bytes.size()); }
void toHex(std::string_view bytes, std::string& out) { out = toHex(bytes.data(), bytes.size()); }

std::size_t fromHex(std::string_view text, std::string& out) { return fromHexT(text, out); }
std::size_t fromHex(std::string_view text, std::vector<unsigned char>& out) { return fromHexT(text, out); }

bool stringToWide(const std::string& text, std::wstring& out, unsigned codePage) {
  out = codecFor(codePage)->toUnicode(text.data(), static_cast<int>(text.size())).toStdWString();
  return true;
}

bool multiByteToWide(const char* text, std::wstring& out, unsigned codePage) {
  if (!text) return false;
  stringToWide(std::string(text), out, codePage);
  return !out.empty();
}

bool wstringToMultiByte(const std::wstring& text, std::string& out, unsigned codePage) {
  out = codecFor(codePage)->fromUnicode(QString::fromStdWString(text)).toStdString();
  return true;
}

bool wideToMultiByte(const wchar_t* text, std::string& out, unsigned codePage) {
  if (!text) return false;
  wstringToMultiByte(std::wstring(text), out, codePage);
  return !out.empty();
}

std::wstring utf8ToWide(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
}

std::string wideToUtf8(std::wstring_view text) {
  return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

int strCopy(char* destination, std::size_t size, const char* source, std::size_t start, int maxCount) {
  return strCopyT(destination, size, source, start, maxCount);
}
int strCopy(wchar_t* destination, std::size_t size, const wchar_t* source, std::size_t start, int maxCount) {
  return strCopyT(destination, size, source, start, maxCount);
}

std::string int64ToString(std::int64_t value) { return std::to_string(value); }

namespace {
std::string executablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

std::string moduleFolder() {
  const std::string path = executablePath();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string moduleFileName(bool withExtension) {
  const std::string path = executablePath();
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!withExtension) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
  }
  return name;
}

}  // namespace zyr
