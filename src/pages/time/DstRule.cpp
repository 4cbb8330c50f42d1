#include "pages/time/DstRule.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// One "%d" of the pattern as the standard scan reads it (blanks before it, a sign, decimal
// digits), but defined for any text: a number beyond the int range, which the scan may not be
// given, is held at the range's end. Moves p past what it read; false when there are no digits.
bool scanInt(const char*& p, int& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(p, &end, 10);
  if (end == p) return false;
  p = end;
  out = value > INT_MAX || (errno == ERANGE && value > 0)   ? INT_MAX
        : value < INT_MIN || (errno == ERANGE && value < 0) ? INT_MIN
                                                            : static_cast<int>(value);
  return true;
}

}  // namespace

int parseDstRule(const std::string& rule, int& month, int& week, int& weekday, int& hour) {
  // "M%d.%d.%d/%d": each field follows its own mark; a text cut short leaves the later fields alone.
  constexpr char kMarks[4] = {'M', '.', '.', '/'};
  int* const out[4] = {&month, &week, &weekday, &hour};
  const char* p = rule.c_str();
  int count = 0;
  for (; count < 4; ++count) {
    if (*p != kMarks[count]) break;
    ++p;
    int value = 0;
    if (!scanInt(p, value)) break;
    *out[count] = value;
  }
  return count;
}

std::string formatDstRule(int month, int week, int weekday, int hour) {
  char text[64] = {};
  std::snprintf(text, sizeof text, "M%d.%d.%d/%d", month, week, weekday, hour);
  return text;
}
