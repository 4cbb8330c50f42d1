// The limiter behind repeated failure lines: one line an interval, with the count held back.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "log/LogRateLimiter.h"

namespace {

using namespace std::chrono_literals;
using Clock = LogRateLimiter::Clock;

struct AdmitStep {
  std::chrono::milliseconds at;  // since the first line
  bool admitted;
  std::size_t held;  // what an admitted line reports as held back before it
};

struct AdmitRow {
  const char* name;
  std::vector<AdmitStep> steps;
};

class LogRateLimiterRows : public ::testing::TestWithParam<AdmitRow> {};

TEST_P(LogRateLimiterRows, OneLineAnIntervalWithTheCountHeldBack) {
  LogRateLimiter limiter(1000ms);
  const Clock::time_point start{};
  for (const AdmitStep& step : GetParam().steps) {
    std::size_t held = 12345;
    EXPECT_EQ(limiter.admit(held, start + step.at), step.admitted) << "at " << step.at.count() << " ms";
    if (step.admitted) {
      EXPECT_EQ(held, step.held) << "at " << step.at.count() << " ms";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LogRateLimiterRows,
    ::testing::Values(
        // The first line always goes, with nothing held back.
        AdmitRow{"first", {{0ms, true, 0}}},
        // Lines inside the interval are held; the first one after it reports them.
        AdmitRow{"burst", {{0ms, true, 0}, {1ms, false, 0}, {500ms, false, 0}, {999ms, false, 0}, {1000ms, true, 3}}},
        // The interval runs from the last admitted line, not from the held ones.
        AdmitRow{"from the last admitted",
                 {{0ms, true, 0}, {900ms, false, 0}, {1000ms, true, 1}, {1900ms, false, 0}, {2000ms, true, 1}}},
        // A quiet spell: the next line goes at once and reports nothing held.
        AdmitRow{"quiet", {{0ms, true, 0}, {5000ms, true, 0}, {5001ms, false, 0}, {9000ms, true, 1}}}),
    [](const auto& row) {
      std::string name = row.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace
