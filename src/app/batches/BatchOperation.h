#pragma once

#include <QString>

#include "app/batches/BatchTally.h"

struct _update_Info;

// One batch as the common frame runs it: what its page checks, which devices it
// takes, and the request it sends for each of them. The configuration pages provide these; the
// frame (BatchFrame::run) does the rest. Called on the GUI thread.
class BatchOperation {
 public:
  virtual ~BatchOperation() = default;

  // The kind the batch list is built for: 0 firmware (rows marked "ready"); 1 to 8 settings
  // (recorders left out, rows marked "setting"); any other value: no mark, nobody left out.
  virtual int kind() const = 0;
  // Whether the credentials are checked before the page's checks (most batches) or after them.
  virtual bool checksCredentialsFirst() const { return true; }
  // The page's own checks; empty when they pass, else the language key of the error shown.
  virtual QString pageCheck() { return QString(); }
  // The batch's last word after the checks and the credentials, before the batch list is built
  // for that many ticked rows; false stops the batch, the batch having told the user why.
  virtual bool prepare(int tickedCount) {
    (void)tickedCount;
    return true;
  }
  // Whether an entry must pass the activation rule (firmware older than "5.1." or activated).
  virtual bool needsActivation() const { return true; }
  // Whether the window stays busy until every ticked device has reported its step.
  virtual bool holdsBusy() const { return false; }
  // Sends the request of one eligible device; its outcome reaches the row later, through
  // BatchHost::setResult or a session result, and, for a batch that names itself in the log, its
  // tally.
  virtual void send(const _update_Info& entry) = 0;
  // The batch's kind as its start and end lines in the log name it; null: the batch writes its
  // own lines.
  virtual const char* logName() const { return nullptr; }

  // The tally of the batch's devices, given by the frame before the first send when the batch
  // has a log name; each device's outcome is recorded in it once.
  void setTally(BatchTallyPtr tally) { tally_ = std::move(tally); }
  const BatchTallyPtr& tally() const { return tally_; }
  // Records one device's outcome when the batch has a tally.
  void recordOutcome(BatchTally::Outcome outcome) const {
    if (tally_) tally_->record(outcome);
  }

 private:
  BatchTallyPtr tally_;
};
