#include "app/batches/BatchTally.h"

#include "log/LogObject.h"

namespace {

constexpr int kHttpOk = 200;
constexpr int kSessionSet = 4;
constexpr int kSessionNotReached = 5;

}  // namespace

std::shared_ptr<BatchTally> BatchTally::start(const char* kind, int devices) {
  ZYR_LOG(1, "%s batch started: %d devices", kind, devices);
  auto tally = std::make_shared<BatchTally>(kind, devices);
  if (devices <= 0) tally->logEnd();
  return tally;
}

void BatchTally::record(Outcome outcome) {
  switch (outcome) {
    case Outcome::kSucceeded:
      ++succeeded_;
      break;
    case Outcome::kFailed:
      ++failed_;
      break;
    case Outcome::kNoAnswer:
      ++noAnswer_;
      break;
  }
  if (++reported_ == expected_) logEnd();
}

void BatchTally::logEnd() const {
  ZYR_LOG(1, "%s batch ended: %d succeeded, %d failed, %d gave no answer", kind_, succeeded_.load(), failed_.load(),
          noAnswer_.load());
}

BatchTally::Outcome BatchTally::ofHttpStatus(int status) {
  if (status == kHttpOk) return Outcome::kSucceeded;
  return status <= 0 ? Outcome::kNoAnswer : Outcome::kFailed;
}

BatchTally::Outcome BatchTally::ofSessionResult(int code) {
  if (code == kSessionSet) return Outcome::kSucceeded;
  return code == kSessionNotReached ? Outcome::kNoAnswer : Outcome::kFailed;
}
