#pragma once

#include <string_view>

// What the search library takes from a device's RESULT body before it keeps it and hands it to
// the callback: the check that it is a whole "multicastSearchResult" document of sane depth, and
// the comparison that tells a changed device from one whose running time alone moved. Both look
// at the text only, without parsing it: the receiver parses the document anyway, and a burst of
// answers must not cost two parses each. Any thread.
class DrelixSearchResult {
 public:
  // A device's document is a few levels deep; one nested deeper only costs every parser after us.
  static constexpr int kMaxDepth = 32;

  // The root element is "multicastSearchResult", no element lies deeper than kMaxDepth, and the
  // text ends (white space aside) with the root's end tag, so a truncated answer is refused.
  static bool accepts(std::string_view document);
  // Equal apart from the text between "<runningTime" and its "</runningTime>".
  static bool sameApartFromRunningTime(std::string_view a, std::string_view b);
};
