/*
 * Checks the XML body of a settings request and stops at the first field out of range, leaving a
 * short reason for the caller. validate() parses the body and picks the checks by command:
 * on-screen text for SetImageOsdConfig, time zone and then synchronisation for the rest. The
 * helpers keep no state between calls, and the reason is written only on a refusal, so it means
 * nothing after a success.
 */
#include "SimTimeSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <set>

namespace {

// Returns false in every case so that a check can refuse and give its reason in one statement; why
// may be null.
bool fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

bool inRange(const char* text, long low, long high) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The whole text must be a number: end == text refuses an empty one, and the check for the
  // terminator refuses "30x". A value too large for long is clamped by strtol and then fails the
  // upper limit.
  return end != text && *end == '\0' && value >= low && value <= high;
}

bool validDateTime(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The seventh conversion catches anything after the seconds: "2024-05-01 12:00:00" gives 6 and
  // passes, while a Z at its end gives 7 and is refused.
  return std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) == 6 && mo >= 1 &&
         mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

bool validateTimeZone(pugi::xml_node zone, std::string* why) {
  const std::string tz = zone.child("timeZone").text().get();
  // pugixml gives an empty text for a missing element, so the zone is required, unlike the fields
  // below, which are checked only when present.
  if (tz.empty() || tz.size() > 127) return fail(why, "time zone");
  for (const char* rule : {"startTime", "endTime"}) {
    const pugi::xml_node node = zone.child(rule);
    // The element's name doubles as the reason.
    if (node && !SimTimeSettings::validRule(node.text().get())) return fail(why, rule);
  }
  const pugi::xml_node offset = zone.child("offSet");
  if (offset && !inRange(offset.text().get(), 30, 120)) return fail(why, "offset");
  const pugi::xml_node daylight = zone.child("daylightSwitch");
  if (daylight && !inRange(daylight.text().get(), 0, 2)) return fail(why, "daylight switch");
  return true;
}

bool validateSynchronize(pugi::xml_node sync, std::string* why) {
  const std::string type = sync.child("type").text().get();
  if (type != "NTP" && type != "PC" && type != "manually") return fail(why, "synchronize type");
  // NTP needs a server and an interval from 30 to 10080; the other two types need a current time
  // instead.
  if (type == "NTP") {
    if (std::strlen(sync.child("ntpServer").text().get()) == 0) return fail(why, "time server");
    if (!inRange(sync.child("ntpSyncInterval").text().get(), 30, 10080)) return fail(why, "interval");
  } else if (!validDateTime(sync.child("currentTime").text().get())) {
    return fail(why, "current time");
  }
  return true;
}

bool validateOsd(pugi::xml_node osd, std::string* why) {
  static const std::set<std::string> formats = {"year-month-day", "month-day-year", "day-month-year"};
  const pugi::xml_node time = osd.child("time");
  const std::string timeSwitch = time.child("switch").text().get();
  // A missing switch reads as empty and is refused too; what it governs is checked only when it is
  // on.
  if (timeSwitch != "true" && timeSwitch != "false") return fail(why, "time switch");
  if (timeSwitch == "true" && !formats.count(time.child("dateFormat").text().get())) return fail(why, "date format");
  const pugi::xml_node name = osd.child("channelName");
  const std::string nameSwitch = name.child("switch").text().get();
  if (nameSwitch != "true" && nameSwitch != "false") return fail(why, "name switch");
  if (nameSwitch == "true" && std::strlen(name.child("name").text().get()) == 0) return fail(why, "name");
  return true;
}

}  // namespace

bool SimTimeSettings::validRule(const std::string& rule) {
  int month = 0, week = 0, weekday = 0, hour = 0;
  char tail = 0;
  // "M3.5.0/2" gives exactly 4. "M1.1.0" gives 3 for want of an hour, and "M1.1.0/0x" gives 5
  // because tail takes the x.
  if (std::sscanf(rule.c_str(), "M%d.%d.%d/%d%c", &month, &week, &weekday, &hour, &tail) != 4) return false;
  return month >= 1 && month <= 12 && week >= 1 && week <= 5 && weekday >= 0 && weekday <= 6 && hour >= 0 && hour <= 23;
}

bool SimTimeSettings::validate(const std::string& command, const std::string& body, std::string* why) {
  pugi::xml_document doc;
  if (!doc.load_buffer(body.data(), body.size()) || !doc.child("config")) return fail(why, "not a document");
  const pugi::xml_node config = doc.child("config");
  // Only the parts a request carries are checked; an absent part changes nothing.
  if (command == "SetImageOsdConfig") {
    const pugi::xml_node osd = config.child("imageOsd");
    return !osd || validateOsd(osd, why);
  }
  const pugi::xml_node time = config.child("time");
  // The zone goes first, so its reason is the one reported when both parts are bad.
  if (const pugi::xml_node zone = time.child("timezoneInfo"); zone && !validateTimeZone(zone, why)) return false;
  if (const pugi::xml_node sync = time.child("synchronizeInfo"); sync && !validateSynchronize(sync, why)) return false;
  return true;
}
