#include "app/batches/ActivationBatch.h"

#include "core/crypto/PasswordRules.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "log/LogObject.h"
#include "pages/CDeviceActivateDlg.h"
#include "pages/SecurityQuestionDlg.h"
#include "preview/session/CDeviceManager.h"

namespace {

QString text(const char* key) { return zyr::Language::instance().text(key); }

// The question dialog with the window as parent, modal.
bool askAnswers(QWidget* parent, const SecurityQuestionList& questions, SecurityAnswerList& answers) {
  SecurityQuestionDlg dialog(parent);
  dialog.setQuestions(questions, SecurityQuestionRun::kAnswerRows);
  if (dialog.exec() != QDialog::Accepted) return false;
  answers = dialog.takeAnswers();
  return true;
}

}  // namespace

// One activation batch as its workers share it.
struct ActivationBatch::Run {
  std::vector<zyr::DeviceInfoPtr> devices;
  std::vector<int> results;  // one per device, each written by its own task
  std::atomic<int> remaining{0};
  std::string user;
  zyr::SecretText password;
  bool onvif = false;
};

ActivationBatch::ActivationBatch(BatchHost& host, CDeviceActivateDlg& page)
    : host_(host), page_(page), pool_(0, kMaxWorkers, kWorkerIdleMs, true) {
  answerSource_ = [this](const SecurityQuestionList& questions, SecurityAnswerList& answers) {
    return askAnswers(host_ ? host_->hostWidget() : nullptr, questions, answers);
  };
}

ActivationBatch::~ActivationBatch() { stop(); }

bool ActivationBatch::post(const Closure& task) {
  if (stopped_) return false;
  pool_.addTask(task);
  return true;
}

void ActivationBatch::stop() {
  stopped_ = true;
  // From here no queued activation starts; those under way are waited for.
  ZYR_LOG(1, "activation stops, %d under way", workerCount());
  pool_.stop();
}

void ActivationBatch::run() {
  if (!host_) return;
  BatchHost& host = *host_.get();
  // The rows of the activations under way keep their state, and a device is never given two
  // first passwords at once.
  if (isRunning()) {
    host.showErrorMessage(text("IDCS_ACTIVATION_BUSY"));
    return;
  }
  host.clearItemStates();
  auto batch = std::make_shared<Run>();
  int ticked = 0;
  host.forEachCheckedDevice([&](const zyr::DeviceInfoPtr& device, QTreeWidgetItem* row) {
    ++ticked;
    if (device->activated != 0)
      host.setItemResultFail(row, text("IDCS_DEVICE_YES_ACTIVATED"));
    else
      batch->devices.push_back(device);
    return true;
  });
  if (ticked == 0) {
    host.showErrorMessage(text("IDCS_CHOOSE_DEVICE"));
    return;
  }
  if (!host.getCurrentUserPassword(batch->user, batch->password)) {
    host.showErrorMessage(text("IDCS_USER_PWD_EMPTY"));
    return;
  }
  const int check = page_.checkPassword();
  if (check == CDeviceActivateDlg::kPasswordEmpty) {
    host.showErrorMessage(text("IDCS_INCOMPLETE_INFO"));
    return;
  }
  if (check == CDeviceActivateDlg::kPasswordsDiffer) {
    host.showErrorMessage(text("IDCS_PWD_NOT_EQUAL"));
    return;
  }
  // The rule applies to the password the devices receive, which also logs in for their
  // questions afterwards.
  int onvifState = 0;
  batch->password = page_.getPassword(&onvifState);
  batch->onvif = onvifState == Qt::Checked;
  if (!zyr::checkPasswordStrong(batch->password.get(), kMinPasswordLength, kMaxPasswordLength)) {
    host.showErrorMessage(text("IDCS_PWD_NOT_ERROR"));
    return;
  }
  // The batch holds its own copy now: nothing of the password stays on the page.
  page_.clearPasswords();

  batch->results.assign(batch->devices.size(), 0);
  batch->remaining = static_cast<int>(batch->devices.size());
  ZYR_LOG(1, "activation of %zu devices, onvif: %d", batch->devices.size(), batch->onvif ? 1 : 0);
  if (batch->devices.empty()) return;
  pendingActivations_ += static_cast<int>(batch->devices.size());
  for (std::size_t i = 0; i < batch->devices.size(); ++i) {
    if (!post([this, batch, i] { activateOne(batch, i); })) {
      pendingActivations_ -= static_cast<int>(batch->devices.size() - i);
      break;
    }
  }
}

void ActivationBatch::activateOne(const std::shared_ptr<Run>& run, std::size_t index) {
  // Each call waits for the device's answer; its kind-5 notice marks the row.
  run->results[index] =
      CDeviceManager::GetInstance()->activateDevice(run->devices[index], run->password.get(), run->onvif);
  --pendingActivations_;
  if (--run->remaining != 0) return;
  // The last one: the devices that took the password get their questions, queued to the GUI
  // thread after the activation notices.
  std::vector<zyr::DeviceInfoPtr> activated;
  for (std::size_t i = 0; i < run->devices.size(); ++i)
    if (run->results[i] == kActivated) activated.push_back(run->devices[i]);
  const BatchHost::Pointer host = host_;
  if (!host || stopped_) return;
  zyr::MainThread::instance()->doClosureTask([this, host, activated, run] {
    if (host && !host->isStopping()) runSecurityQuestions(activated, run->user, run->password);
  });
}

void ActivationBatch::runSecurityQuestions(const std::vector<zyr::DeviceInfoPtr>& devices, const std::string& user,
                                           const zyr::SecretText& password) {
  if (!host_ || stopped_ || devices.empty()) return;
  questions_ = std::make_shared<SecurityQuestionRun>(
      *host_.get(), devices, user, password, [this](const Closure& task) { return post(task); }, answerSource_);
  questions_->start();
}
