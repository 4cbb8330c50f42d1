/*
 * Formats debug text and writes it to standard error as a line ending in a newline. The public
 * functions differ in how they take arguments and in whether they ask for a file and line prefix;
 * narrow ones go through printNarrow, wide ones through printWide, which encodes UTF-8 itself.
 * Each line is built completely in local storage before writeLine sends it, so calls share no
 * buffer.
 */
#include "core/system/DebugPrint.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zyr {

namespace {

void writeLine(const char* text, std::size_t length) {
  // Continues after partial or interrupted writes; any other error silently drops the rest of the
  // line.
  while (length > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

// UTF-8 of wide text, whatever the process locale; invalid code points become U+FFFD.
void appendUtf8(std::string& out, const wchar_t* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // The cast turns a negative wchar_t into a huge value, which the range check then replaces as
    // well.
    auto c = static_cast<std::uint32_t>(text[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // For example, U+20AC becomes the three bytes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

// Formats prefix and text into one buffer of limit characters; the length, or a negative result.
int formatNarrow(char (&buffer)[kDebugTextLimit + 2], const char* file, int line, const char* format, va_list args) {
  int used = 0;
  if (file) {
    used = std::snprintf(buffer, kDebugTextLimit + 1, "[%s:%d] ", file, line);
    if (used < 0) return used;
    // snprintf returns the length the full text would have had, so a cut prefix must be clamped
    // before used serves as an offset.
    if (used > kDebugTextLimit) used = kDebugTextLimit;
  }
  if (!format) return -1;
  const int text = std::vsnprintf(buffer + used, static_cast<std::size_t>(kDebugTextLimit - used + 1), format, args);
  if (text < 0) return text;
  // Clamped for the same reason: the result is the number of characters really in the buffer.
  return std::min(used + text, kDebugTextLimit);
}

int printNarrow(const char* file, int line, const char* format, va_list args) {
  char buffer[kDebugTextLimit + 2];
  const int length = formatNarrow(buffer, file, line, format, args);
  if (length < 0) return length;
  // Replaces the terminating zero. As length is at most kDebugTextLimit, the index stays inside
  // the buffer.
  buffer[length] = '\n';
  writeLine(buffer, static_cast<std::size_t>(length) + 1);
  return 0;
}

void printWide(const char* file, int line, int limit, const wchar_t* format, va_list args) {
  if (!format) return;
  std::string out;
  if (file) {
    out = "[" + std::string(file) + ":" + std::to_string(line) + "] ";
  }
  wchar_t text[kDebugTextLimit + 1];
  // vswprintf fails (-1) when the text does not fit; retry is pointless, the cut text is kept.
  const int n = std::vswprintf(text, sizeof text / sizeof text[0], format, args);
  std::size_t length = 0;
  if (n >= 0) {
    length = static_cast<std::size_t>(n);
  } else {
    text[kDebugTextLimit] = L'\0';
    length = std::wcslen(text);
    if (length == 0) return;
  }
  // The limit counts characters: the prefix's bytes are ASCII for ASCII file names.
  const std::size_t room = out.size() < static_cast<std::size_t>(limit) ? limit - out.size() : 0;
  // With a limit of 100 and a 20-byte prefix, 80 characters of text remain. A prefix longer than
  // the limit leaves no room for text but is itself printed whole.
  if (length > room) length = room;
  appendUtf8(out, text, length);
  out += '\n';
  writeLine(out.data(), out.size());
}

}  // namespace

void debugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  printNarrow(nullptr, 0, format, args);
  va_end(args);
}

// The list is used up by the call; the caller still has to end it with va_end.
void debugPrintV(const char* format, va_list args) { printNarrow(nullptr, 0, format, args); }

int debugPrintAt(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = printNarrow(file ? file : "", line, format, args);
  va_end(args);
  return result;
}

int debugPrintAtV(const char* file, int line, const char* format, va_list args) {
  return printNarrow(file ? file : "", line, format, args);
}

void debugPrintW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  printWide(nullptr, 0, kDebugTextLimit, format, args);
  va_end(args);
}

void debugPrintWV(const wchar_t* format, va_list args) { printWide(nullptr, 0, kDebugTextLimit, format, args); }

void debugPrintAtW(const char* file, int line, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  printWide(file ? file : "", line, kDebugWideAtTextLimit, format, args);
  va_end(args);
}

void debugPrintAtWV(const char* file, int line, const wchar_t* format, va_list args) {
  printWide(file ? file : "", line, kDebugWideAtTextLimit, format, args);
}

}  // namespace zyr
