#pragma once

#include <string>

// A daylight-saving transition "M<month>.<week>.<weekday>/<hour>" (week 5: the month's last;
// weekday 0: Sunday). Reads the fields in order into the four integers; a field the text does
// not reach, or one that is no number or does not fit an int, ends the reading, and it and the
// fields after it keep their values. Returns how many fields were read. Any thread.
int parseDstRule(const std::string& rule, int& month, int& week, int& weekday, int& hour);
// The rule text of the four fields.
std::string formatDstRule(int month, int week, int weekday, int hour);
