#include "pages/time/DstRule.h"

#include <cstdio>

int parseDstRule(const std::string& rule, int& month, int& week, int& weekday, int& hour) {
  // Fields are copied out one by one, so that a text cut short leaves the later ones alone.
  int fields[4] = {month, week, weekday, hour};
  const int read = std::sscanf(rule.c_str(), "M%d.%d.%d/%d", &fields[0], &fields[1], &fields[2], &fields[3]);
  const int count = read < 0 ? 0 : read;
  int* const out[4] = {&month, &week, &weekday, &hour};
  for (int i = 0; i < count; ++i) *out[i] = fields[i];
  return count;
}

std::string formatDstRule(int month, int week, int weekday, int hour) {
  char text[64] = {};
  std::snprintf(text, sizeof text, "M%d.%d.%d/%d", month, week, weekday, hour);
  return text;
}
