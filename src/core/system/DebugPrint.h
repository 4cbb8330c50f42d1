#pragma once

// Debug lines on stderr: the text, cut to the limit, and a line feed, written with one call so
// that lines of different threads do not mix. Any thread; no state.

#include <cstdarg>
#include <cwchar>

namespace zyr {

// Characters of formatted text a line may hold (prefix included for the "At" forms).
constexpr int kDebugTextLimit = 4094;
constexpr int kDebugWideAtTextLimit = 4093;

void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugPrintV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// "[file:line] text"; 0 when the line was written, the formatter's negative result when it failed.
int debugPrintAt(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
int debugPrintAtV(const char* file, int line, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// Wide forms: the text is written as UTF-8.
void debugPrintW(const wchar_t* format, ...);
void debugPrintWV(const wchar_t* format, va_list args);
void debugPrintAtW(const char* file, int line, const wchar_t* format, ...);
void debugPrintAtWV(const char* file, int line, const wchar_t* format, va_list args);

}  // namespace zyr

#define ZYR_DEBUG(...) ::zyr::debugPrintAt(__FILE__, __LINE__, __VA_ARGS__)
