#pragma once

#include <string>

// What a device accepts in its date and time (synchronisation, time zone with its daylight-saving
// rule) and on-screen text requests: a request the device would refuse gets a reason, so that a
// client that sends out-of-range fields ("M0.-1.0/0", an unknown zone) is caught.
class SimTimeSettings {
 public:
  // True when the parts of a SetDateAndTime or SetImageOsdConfig body are acceptable; else why not.
  static bool validate(const std::string& command, const std::string& body, std::string* why);
  // A daylight-saving transition "Mm.w.d/h" with month 1-12, week 1-5, weekday 0-6, hour 0-23.
  static bool validRule(const std::string& rule);
};
