#pragma once

#include <string>

#include "SimDevice.h"

// The device's named-command API, whatever carries it (the HTTP front end now; the framed
// protocol carries the same commands). Answers from the device's own state and changes it.
class SimCommandHandler {
 public:
  // command: the name as addressed, e.g. "GetImageConfigEx/1"; post: whether a body came.
  static SimReply handle(SimDevice& device, const std::string& command, bool post, const std::string& body);

  // Commands a device answers without credentials (activation of a new device).
  static bool isOpenCommand(const std::string& command);

  // A short reply document with a status text.
  static std::string statusDocument(const std::string& status);
  // Overlays the values of a request document on a stored one: elements are matched by name
  // (and by their id attribute where they have one); missing ones are added.
  static bool mergeDocument(std::string& stored, const std::string& request);
};
