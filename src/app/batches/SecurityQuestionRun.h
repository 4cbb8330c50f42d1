#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/batches/BatchHost.h"
#include "core/crypto/Wiped.h"
#include "core/text/CMarkupSTL.h"
#include "core/threads/Closure.h"
#include "device/search/DeviceInfo.h"
#include "pages/SecurityAnswer.h"
#include "pages/SecurityQuestionItem.h"

// Sets the security questions of freshly activated devices, one device after the other: the
// device requests run on a worker, the question dialog and the summary on the GUI thread. The
// answers are asked once for each new list of questions and reused while the lists stay the
// same; a dialog closed without OK ends the run without a summary. The answers and the password
// live in the wiped type and go with the run.
class SecurityQuestionRun : public std::enable_shared_from_this<SecurityQuestionRun> {
 public:
  // Hands a task to a worker; false when none takes it any more (shut-down). Any thread.
  using WorkerPost = std::function<bool(const Closure& task)>;
  // Asks the user for the answers to a list of questions; false when the dialog was closed
  // without OK. GUI thread.
  using AnswerSource = std::function<bool(const SecurityQuestionList& questions, SecurityAnswerList& answers)>;

  static constexpr unsigned kAnswerRows = 3;

  SecurityQuestionRun(BatchHost& host, std::vector<zyr::DeviceInfoPtr> devices, std::string user,
                      zyr::SecretText password, WorkerPost toWorker, AnswerSource answers);

  // Begins with the first device. GUI thread.
  void start();
  bool finished() const { return finished_; }

 private:
  // Worker: whether the device supports the questions, then its question document.
  void fetch(std::size_t index);
  // GUI thread: the answers for the device's questions (asked or reused).
  void answer(std::size_t index, const std::shared_ptr<CMarkupSTL>& reply, const SecurityQuestionList& questions);
  // Worker: the request from the device's own document, then the next device.
  void send(std::size_t index, const std::shared_ptr<CMarkupSTL>& reply);
  void next(std::size_t index);
  void toGui(std::function<void(SecurityQuestionRun&)> step);
  void toWorker(std::function<void(SecurityQuestionRun&)> step);
  // GUI thread.
  void finish();

  BatchHost::Pointer host_;
  const std::vector<zyr::DeviceInfoPtr> devices_;
  const std::string user_;
  const zyr::SecretText password_;
  WorkerPost workerPost_;
  AnswerSource answerSource_;
  // Touched by one step at a time: the steps of a run follow each other, never overlap.
  SecurityQuestionList lastQuestions_;
  SecurityAnswerList lastAnswers_;
  int tried_ = 0;
  int failed_ = 0;
  bool finished_ = false;
};
