#pragma once

#include <optional>
#include <string>

#include "core/text/CMarkupSTL.h"

// The on-screen text reply as its page reads it: config/imageOsd with the time stamp
// (time/switch, time/dateFormat) and the channel name (channelName/switch, channelName/name),
// each element looked up wherever it stands among its siblings. Any thread; no widgets.
struct OsdDocument {
  // A switch is on only for the text "true".
  std::optional<bool> timeSwitch;
  std::optional<std::string> dateFormat;
  std::optional<bool> nameSwitch;
  std::optional<std::string> name;

  // False without config/imageOsd; nothing is read then.
  bool read(CMarkupSTL& reply);
};
