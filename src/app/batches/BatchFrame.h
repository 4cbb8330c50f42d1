#pragma once

#include <QString>
#include <string>
#include <vector>

#include "app/model/BusyState.h"
#include "core/crypto/Wiped.h"

class BatchHost;
class BatchOperation;
struct _update_Info;

// The frame every batch of the tabs runs in: it clears the rows' results, makes the checks every
// batch shares, builds the batch list from the ticked rows, applies the eligibility rule and hands
// each eligible device to the batch; it counts the devices that have reported a step against the
// ticked ones and holds the busy state for a batch that waits for them. It reaches the window only
// through its host. GUI thread.
class BatchFrame {
 public:
  explicit BatchFrame(BatchHost& host) : host_(host) {}
  BatchFrame(const BatchFrame&) = delete;
  BatchFrame& operator=(const BatchFrame&) = delete;

  BatchHost& host() const { return host_; }

  // The translated texts of a session result code, a login result and the HTTP status of a
  // settings reply.
  static QString resultText(int code);
  static QString loginResultText(int code);
  static QString setResultText(int status);
  static QString activationResultText(int code);

  // Runs a batch through the frame: clear results, the pre-checks, the batch list, the
  // eligibility rule, then the batch's request for each eligible device. False when a check
  // stopped it.
  bool run(BatchOperation& batch);
  // The first checks of a batch that walks the ticked devices itself: the results cleared, the
  // counts started, the credentials taken; false, the user told why, when nothing is ticked or a
  // credential is missing.
  bool precheck(std::string& user, zyr::SecretText& password);

  // A device of the batch has reported its step: the last one ends the batch's busy state.
  void onStepDone();
  // Gives the batch's busy state back, if it holds it: a lost answer never keeps the window locked.
  void leaveBusy();
  int doneCount() const { return doneCount_; }
  int expectedCount() const { return expectedCount_; }

 private:
  // The ticked shown rows; also starts the done and expected counts of a batch.
  int countCheckedDevices();
  bool startChecks();
  bool takeCredentials(std::string& user, zyr::SecretText& password);
  // The entries of the ticked devices the batch kind takes, each row marked for the kind.
  std::vector<_update_Info> prepareUpdateList(const QString& user, const QString& password, int kind);

  BatchHost& host_;
  int doneCount_ = 0;
  int expectedCount_ = 0;
  BusyState::Token batchToken_ = BusyState::kNoToken;
};
