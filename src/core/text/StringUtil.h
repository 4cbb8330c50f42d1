#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the whole program. Narrow texts are 8-bit (UTF-8 unless a code
// page says otherwise); wide texts are std::wstring. Every operation has a narrow and a
// wide twin with the same behaviour.
namespace zyr {

// Code pages of the conversions.
enum CodePage : unsigned {
  kCodePageAnsi = 0,  // the local 8-bit code page
  kCodePageGbk = 936,
  kCodePageUtf8 = 65001,
};

// ASCII case change: only A-Z / a-z change.
void toLower(std::string& text);
void toLower(std::wstring& text);
void toUpper(std::string& text);
void toUpper(std::wstring& text);
std::string toLowerCopy(std::string_view text);
std::wstring toLowerCopy(std::wstring_view text);
std::string toUpperCopy(std::string_view text);
std::wstring toUpperCopy(std::wstring_view text);

// Trimming removes blanks and control codes below 30 (30 and 31 stay; bytes from 0x80 stay).
void trimLeft(std::string& text);
void trimLeft(std::wstring& text);
void trimRight(std::string& text);
void trimRight(std::wstring& text);
void trim(std::string& text);
void trim(std::wstring& text);
std::string trimCopy(std::string_view text);
std::wstring trimCopy(std::wstring_view text);

// printf-style formatting of texts of any length (up to 33,554,431 characters). A text that
// cannot be formatted (too long, or a wide format whose argument cannot be converted) gives
// nothing; the latter is logged.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formatV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
std::wstring format(const wchar_t* fmt, ...);
std::wstring formatV(const wchar_t* fmt, va_list args);
void assignFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendFormatV(std::string& out, const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));
void assignFormat(std::wstring& out, const wchar_t* fmt, ...);
void appendFormat(std::wstring& out, const wchar_t* fmt, ...);
void appendFormatV(std::wstring& out, const wchar_t* fmt, va_list args);

// Splits at any of the delimiter characters; empty pieces never occur; the output is emptied first.
void split(std::string_view text, std::string_view delimiters, std::list<std::string>& out);
std::size_t split(std::string_view text, std::string_view delimiters, std::vector<std::string>& out);
void split(std::wstring_view text, std::wstring_view delimiters, std::list<std::wstring>& out);
std::size_t split(std::wstring_view text, std::wstring_view delimiters, std::vector<std::wstring>& out);
std::list<std::string> tokenize(const char* text, const char* delimiters);
std::list<std::wstring> tokenize(const wchar_t* text, const wchar_t* delimiters);

// Replaces every occurrence, left to right, without searching replaced text again.
// Returns the number of replacements; an empty pattern or text changes nothing.
std::size_t replaceAll(std::string_view pattern, std::string_view replacement, std::string& text);
std::size_t replaceAll(std::wstring_view pattern, std::wstring_view replacement, std::wstring& text);

bool startsWith(std::string_view text, std::string_view prefix, bool ignoreCase = false);
bool startsWith(std::wstring_view text, std::wstring_view prefix, bool ignoreCase = false);
bool endsWith(std::string_view text, std::string_view suffix, bool ignoreCase = false);
bool endsWith(std::wstring_view text, std::wstring_view suffix, bool ignoreCase = false);

// Two hexadecimal digits per byte, high half first (lower case unless asked otherwise).
std::string toHex(const void* bytes, std::size_t length, bool upperCase = false);
// Writes exactly 2 * length digits to out (no terminating zero).
void writeHex(const void* bytes, std::size_t length, char* out, bool upperCase = false);
// The value of one hexadecimal digit, or -1.
int hexDigitValue(char c);
std::string toHex(std::string_view bytes);
void toHex(std::string_view bytes, std::string& out);
// Decodes pairs of hexadecimal digits until the first pair that is not one; an odd last
// character is ignored. The output holds exactly the decoded bytes; returns their count.
std::size_t fromHex(std::string_view text, std::string& out);
std::size_t fromHex(std::string_view text, std::vector<unsigned char>& out);

// Code-page conversion. The pointer forms return false when nothing comes out.
bool multiByteToWide(const char* text, std::wstring& out, unsigned codePage = kCodePageAnsi);
bool stringToWide(const std::string& text, std::wstring& out, unsigned codePage = kCodePageAnsi);
bool wideToMultiByte(const wchar_t* text, std::string& out, unsigned codePage = kCodePageAnsi);
bool wstringToMultiByte(const std::wstring& text, std::string& out, unsigned codePage = kCodePageAnsi);
std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);

// Copies at most maxCount characters (all when maxCount <= 0) starting at the 1-based
// position start (0 also means the first), never more than size - 1, and always ends the
// destination with a zero. Returns the count copied, or -1 when destination or source is
// null or size is 0.
int strCopy(char* destination, std::size_t size, const char* source, std::size_t start = 0, int maxCount = 0);
int strCopy(wchar_t* destination, std::size_t size, const wchar_t* source, std::size_t start = 0, int maxCount = 0);

std::string int64ToString(std::int64_t value);

// The program file's folder with its final slash, and its file name (optionally without
// the part from the last dot on).
std::string moduleFolder();
std::string moduleFileName(bool withExtension = true);

}  // namespace zyr
