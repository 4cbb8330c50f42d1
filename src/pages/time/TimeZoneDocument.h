#pragma once

#include <optional>
#include <string>

#include "core/text/CMarkupSTL.h"

// The time-zone reply as the time-zone page reads it: config/time/timezoneInfo with the zone, the
// two daylight-saving rules (DstRule), the offset and the daylight-saving switch. Any thread; no
// widgets.
struct TimeZoneDocument {
  // Each element's text, when the reply has the element.
  std::optional<std::string> timeZone;
  std::optional<std::string> startTime;
  std::optional<std::string> endTime;
  std::optional<std::string> offSet;
  std::optional<std::string> daylightSwitch;

  // False without config/time/timezoneInfo; nothing is read then. The zone and the two rules
  // are read in their document order, each lookup going on after the last one found; the offset
  // and the switch wherever they stand.
  bool read(CMarkupSTL& reply);
  // The daylight-saving mode the switch names: its number (blanks around it allowed), 0 when
  // there is no switch or it is no number.
  int daylightMode() const;
};
