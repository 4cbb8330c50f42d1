#pragma once

#include <QDateTime>
#include <optional>
#include <string>

#include "core/text/CMarkupSTL.h"

// The "GetDateAndTime" reply as the date and time page reads it: config/time/synchronizeInfo
// with the synchronisation type, the time server, its interval and the device's current time,
// each looked up wherever it stands among its siblings. Any thread; no widgets.
struct DateTimeDocument {
  // The form of currentTime in the reply and in the page's requests.
  static constexpr const char* kTimeFormat = "yyyy-MM-dd hh:mm:ss";

  // Each element's text, when the reply has the element.
  std::optional<std::string> type;
  std::optional<std::string> ntpServer;
  std::optional<std::string> ntpSyncInterval;
  std::optional<std::string> currentTime;

  // False without config/time/synchronizeInfo; nothing is read then.
  bool read(CMarkupSTL& reply);
  // currentTime read in kTimeFormat; invalid when it is absent or of another form.
  QDateTime deviceTime() const;
};
