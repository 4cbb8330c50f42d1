#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Every benchmark program prints its figures one a line as "name: value unit" and each
// goal as "name ratio: X" (ours over the baseline measured in the same run).
namespace benchsupport {

struct Result {
  double realTimeNs = 0;      // per iteration
  double itemsPerSecond = 0;  // when the benchmark sets items processed
  double bytesPerSecond = 0;  // when the benchmark sets bytes processed
  std::map<std::string, double> counters;
};
using Runs = std::map<std::string, Result>;

inline void figure(const std::string& name, double value, const char* unit) {
  std::printf("%s: %.6g %s\n", name.c_str(), value, unit);
}

inline void ratio(const std::string& name, double ours, double baseline) {
  std::printf("%s ratio: %.4f\n", name.c_str(), baseline != 0 ? ours / baseline : 0.0);
}

// The one-minute load average of the machine, printed beside the figures: other work on a
// shared machine moves every absolute figure, so only ratios measured side by side count.
inline void printLoad(const char* when) {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  if (in >> load) std::printf("load average %s: %.2f runnable\n", when, load);
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs each contender once per block, in an order that rotates from block to block, so that
// a change of machine load falls on all of them alike; returns every contender's figures, block
// by block. A block returns the contender's figure for that run (a rate, or a time).
inline std::vector<std::vector<double>> interleaveRuns(const std::vector<std::function<double()>>& contenders,
                                                       int blocks) {
  std::vector<std::vector<double>> figures(contenders.size());
  for (int block = 0; block < blocks; ++block)
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      const std::size_t which = (i + static_cast<std::size_t>(block)) % contenders.size();
      figures[which].push_back(contenders[which]());
    }
  return figures;
}

// As interleaveRuns, but each contender's median.
inline std::vector<double> interleave(const std::vector<std::function<double()>>& contenders, int blocks) {
  std::vector<double> medians;
  for (auto& runs : interleaveRuns(contenders, blocks)) medians.push_back(median(runs));
  return medians;
}

// The median of the blocks' own ratios: two contenders that ran in the same block saw the same
// machine, so a drift of load between blocks moves neither.
inline double pairedRatio(const std::vector<double>& ours, const std::vector<double>& base) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size() && i < base.size(); ++i)
    if (base[i] > 0) ratios.push_back(ours[i] / base[i]);
  return median(ratios);
}

// One round of two contenders, in the order that alternates from round to round.
inline void alternate(int round, const std::function<void()>& first, const std::function<void()>& second) {
  if (round % 2) {
    second();
    first();
  } else {
    first();
    second();
  }
}

class CaptureReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred) {
        std::printf("%s: error %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
        continue;
      }
      Result& out = runs_[r.benchmark_name()];
      out.realTimeNs = r.GetAdjustedRealTime() * multiplier(r.time_unit);
      for (const auto& [key, counter] : r.counters) {
        if (key == "items_per_second")
          out.itemsPerSecond = counter.value;
        else if (key == "bytes_per_second")
          out.bytesPerSecond = counter.value;
        else
          out.counters[key] = counter.value;
      }
    }
  }
  const Runs& runs() const { return runs_; }

 private:
  static double multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
  Runs runs_;
};

// Runs the registered benchmarks quietly, then lets the program print its figures.
inline int runAndSummarize(int argc, char** argv, const std::function<void(const Runs&)>& summarize) {
  benchmark::Initialize(&argc, argv);
  CaptureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summarize(reporter.runs());
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchsupport
