// libFuzzer target: the daylight-saving rule text of a time-zone reply ("M3.2.0/2"). Where every
// number of the text fits an int, the rule reads exactly as the standard scan of its pattern
// reads it; any text reads without undefined behaviour, fields it does not reach keep their
// values, and four fields written as a rule read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pages/time/DstRule.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

// Runs of digits no longer than nine always fit an int, so the scan is defined for the text.
bool numbersFit(const std::string& text) {
  std::size_t run = 0;
  for (const char c : text) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    if (run > 9) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string rule(reinterpret_cast<const char*>(data), size);
  constexpr int kKept[4] = {-11, -22, -33, -44};
  int fields[4] = {kKept[0], kKept[1], kKept[2], kKept[3]};
  const int read = parseDstRule(rule, fields[0], fields[1], fields[2], fields[3]);
  check(read >= 0 && read <= 4);
  for (int i = read; i < 4; ++i) check(fields[i] == kKept[i]);

  if (numbersFit(rule)) {
    int scanned[4] = {kKept[0], kKept[1], kKept[2], kKept[3]};
    const int count = std::sscanf(rule.c_str(), "M%d.%d.%d/%d", &scanned[0], &scanned[1], &scanned[2], &scanned[3]);
    check(read == (count < 0 ? 0 : count));
    for (int i = 0; i < 4; ++i) check(fields[i] == scanned[i]);
  }

  if (read == 4) {
    int again[4] = {};
    check(parseDstRule(formatDstRule(fields[0], fields[1], fields[2], fields[3]), again[0], again[1], again[2],
                       again[3]) == 4);
    for (int i = 0; i < 4; ++i) check(again[i] == fields[i]);
  }
  return 0;
}
