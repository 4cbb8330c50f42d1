#include "pages/time/DstRule.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>

namespace {

// One decimal field as the rule writes it: blanks, an optional sign, digits. False, and nothing
// consumed, when the text holds no number there or one that does not fit an int: a device's text
// never decides how far a conversion runs.
bool readField(std::string_view& text, int& value) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == at) return false;
  // Read as the negative of its magnitude, so that the smallest int fits as well.
  long long magnitude = 0;
  const auto [ptr, error] = std::from_chars(text.data() + at, text.data() + end, magnitude);
  if (error != std::errc() || ptr != text.data() + end) return false;
  const long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue < INT_MIN || signedValue > INT_MAX) return false;
  value = static_cast<int>(signedValue);
  text.remove_prefix(end);
  return true;
}

bool readMark(std::string_view& text, char mark) {
  if (text.empty() || text.front() != mark) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

int parseDstRule(const std::string& rule, int& month, int& week, int& weekday, int& hour) {
  std::string_view text(rule);
  int* const out[4] = {&month, &week, &weekday, &hour};
  const char marks[4] = {'M', '.', '.', '/'};
  int count = 0;
  // Fields are stored one by one, so that a text cut short leaves the later ones alone.
  for (; count < 4; ++count) {
    int value = 0;
    if (!readMark(text, marks[count]) || !readField(text, value)) break;
    *out[count] = value;
  }
  return count;
}

std::string formatDstRule(int month, int week, int weekday, int hour) {
  char text[64] = {};
  std::snprintf(text, sizeof text, "M%d.%d.%d/%d", month, week, weekday, hour);
  return text;
}
