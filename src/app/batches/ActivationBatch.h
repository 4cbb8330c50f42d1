#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/batches/BatchHost.h"
#include "app/batches/SecurityQuestionRun.h"
#include "core/crypto/Wiped.h"
#include "core/threads/Closure.h"
#include "core/threads/ThreadPool.h"
#include "device/search/DeviceInfo.h"

class CDeviceActivateDlg;

// The activation batch: every ticked device that is not activated yet gets the page's password
// (and, when chosen, the same ONVIF password), then the devices that took it get their security
// questions. Activations and the devices' question requests run on a small pool of workers, never
// on the GUI thread and never one thread per device; the pool is stopped and its workers joined
// at shut-down. The password is taken from the page, whose fields are emptied, and lives only in
// the wiped type. Construction, run and stop on the GUI thread.
class ActivationBatch {
 public:
  static constexpr unsigned kMaxWorkers = 4;
  static constexpr unsigned kWorkerIdleMs = 2000;
  static constexpr int kMinPasswordLength = 8;
  static constexpr int kMaxPasswordLength = 16;
  static constexpr int kActivated = 4;

  ActivationBatch(BatchHost& host, CDeviceActivateDlg& page);
  ~ActivationBatch();
  ActivationBatch(const ActivationBatch&) = delete;
  ActivationBatch& operator=(const ActivationBatch&) = delete;

  // The batch slot's work; refused, the user told, while an earlier one still activates or asks
  // its questions.
  void run();
  bool isRunning() const { return pendingActivations() > 0 || questionsRunning(); }
  // The security questions of the devices activated with user and password; the follow-up of
  // run. GUI thread.
  void runSecurityQuestions(const std::vector<zyr::DeviceInfoPtr>& devices, const std::string& user,
                            const zyr::SecretText& password);
  // Waits for the device work under way, drops what is queued and ends the workers; nothing
  // starts afterwards. GUI thread (shut-down).
  void stop();

  // Replaces the question dialog (tests answer for the user).
  void setAnswerSource(SecurityQuestionRun::AnswerSource source) { answerSource_ = std::move(source); }
  // Activations and question runs not yet finished.
  int pendingActivations() const { return pendingActivations_.load(); }
  bool questionsRunning() const { return questions_ && !questions_->finished(); }
  int workerCount() const { return pool_.workerCount(); }

 private:
  struct Run;
  bool post(const Closure& task);
  void activateOne(const std::shared_ptr<Run>& run, std::size_t index);

  BatchHost::Pointer host_;
  CDeviceActivateDlg& page_;
  zyr::ThreadPool pool_;
  std::atomic<bool> stopped_{false};
  std::atomic<int> pendingActivations_{0};
  SecurityQuestionRun::AnswerSource answerSource_;
  std::shared_ptr<SecurityQuestionRun> questions_;
};
