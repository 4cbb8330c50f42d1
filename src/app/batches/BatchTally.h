#pragma once

#include <atomic>
#include <memory>

// What one batch did, for the program's log: its start names its kind and the devices it took;
// once each of them has an outcome, its end says how many succeeded, failed and gave no answer.
// Neither line holds a credential or a request body. Made on the GUI thread; the outcomes come on
// any thread.
class BatchTally {
 public:
  enum class Outcome { kSucceeded, kFailed, kNoAnswer };

  // Logs the start; a batch of no device ends at once.
  static std::shared_ptr<BatchTally> start(const char* kind, int devices);

  BatchTally(const char* kind, int devices) : kind_(kind), expected_(devices) {}
  BatchTally(const BatchTally&) = delete;
  BatchTally& operator=(const BatchTally&) = delete;

  // One device's outcome; the last one expected logs the end. Any thread.
  void record(Outcome outcome);

  // The outcome of a settings reply's HTTP status (none, or not positive: nothing came back) and
  // of a session manager's setting result (4 set, 5 not reached).
  static Outcome ofHttpStatus(int status);
  static Outcome ofSessionResult(int code);

  int succeeded() const { return succeeded_.load(); }
  int failed() const { return failed_.load(); }
  int noAnswer() const { return noAnswer_.load(); }

 private:
  void logEnd() const;

  const char* const kind_;
  const int expected_;
  std::atomic<int> succeeded_{0};
  std::atomic<int> failed_{0};
  std::atomic<int> noAnswer_{0};
  std::atomic<int> reported_{0};
};

using BatchTallyPtr = std::shared_ptr<BatchTally>;
