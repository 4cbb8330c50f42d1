#pragma once

#include <QString>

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
  // BatchHost::setResult or a session result.
  virtual void send(const _update_Info& entry) = 0;
};
