#include "app/batches/SecurityQuestionRun.h"

#include <QString>

#include "app/batches/SecurityQuestionDocument.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/manager/DeviceManager.h"
#include "log/LogObject.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

constexpr int kHttpOk = 200;

QString text(const char* key) { return zyr::Language::instance().text(key); }

bool supportsSecurityQuestions(CMarkupSTL& loadInfo) {
  loadInfo.ResetPos();
  if (!loadInfo.FindElem("config") || !loadInfo.IntoElem() || !loadInfo.FindElem("loadInfo") || !loadInfo.IntoElem() ||
      !loadInfo.FindElem("supportSecurityQuestion"))
    return false;
  return QString::fromStdString(loadInfo.GetData()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace

SecurityQuestionRun::SecurityQuestionRun(BatchHost& host, std::vector<zyr::DeviceInfoPtr> devices, std::string user,
                                         zyr::SecretText password, WorkerPost toWorker, AnswerSource answers)
    : host_(host),
      devices_(std::move(devices)),
      user_(std::move(user)),
      password_(std::move(password)),
      workerPost_(std::move(toWorker)),
      answerSource_(std::move(answers)) {}

void SecurityQuestionRun::start() { next(0); }

void SecurityQuestionRun::next(std::size_t index) {
  if (index >= devices_.size()) {
    finish();
    return;
  }
  toWorker([index](SecurityQuestionRun& run) { run.fetch(index); });
}

void SecurityQuestionRun::toWorker(std::function<void(SecurityQuestionRun&)> step) {
  auto self = shared_from_this();
  if (!workerPost_ || !workerPost_([self, step = std::move(step)] { step(*self); })) {
    // The workers are gone: the window is closing, and nobody waits for a summary.
    finished_ = true;
  }
}

void SecurityQuestionRun::toGui(std::function<void(SecurityQuestionRun&)> step) {
  auto self = shared_from_this();
  const BatchHost::Pointer host = host_;
  zyr::MainThread::instance()->doClosureTask([self, host, step = std::move(step)] {
    if (host && !host->isStopping()) step(*self);
  });
}

void SecurityQuestionRun::fetch(std::size_t index) {
  const zyr::DeviceInfoPtr& device = devices_[index];
  CMarkupSTL loadInfo;
  const int loadStatus = zyr::DeviceManager::instance().getLoadInfo(device->mac, user_, password_.get(), loadInfo);
  if (loadStatus != kHttpOk || !supportsSecurityQuestions(loadInfo)) {
    toGui([index](SecurityQuestionRun& run) { run.next(index + 1); });
    return;
  }
  auto reply = std::make_shared<CMarkupSTL>();
  const int status = CDeviceManager::GetInstance()->GetSecurityQuestion(device, user_, password_.get(), *reply);
  if (status != kHttpOk) {
    ZYR_LOG(2, "security questions of %s not read: %d", device->mac.c_str(), status);
    toGui([index](SecurityQuestionRun& run) { run.next(index + 1); });
    return;
  }
  SecurityQuestionList questions = SecurityQuestionDocument::parseQuestions(*reply);
  if (questions.empty()) {
    ZYR_LOG(2, "no security question, mac: %s", device->mac.c_str());
    toGui([index](SecurityQuestionRun& run) { run.next(index + 1); });
    return;
  }
  toGui([index, reply, questions = std::move(questions)](SecurityQuestionRun& run) {
    run.answer(index, reply, questions);
  });
}

void SecurityQuestionRun::answer(std::size_t index, const std::shared_ptr<CMarkupSTL>& reply,
                                 const SecurityQuestionList& questions) {
  if (questions != lastQuestions_) {
    SecurityAnswerList answers;
    if (!answerSource_ || !answerSource_(questions, answers)) {
      // The user declined: the run ends here, without a summary.
      finished_ = true;
      return;
    }
    lastAnswers_ = std::move(answers);
    if (lastAnswers_.empty()) {
      next(index + 1);
      return;
    }
    lastQuestions_ = questions;
  }
  toWorker([index, reply](SecurityQuestionRun& run) { run.send(index, reply); });
}

void SecurityQuestionRun::send(std::size_t index, const std::shared_ptr<CMarkupSTL>& reply) {
  const zyr::DeviceInfoPtr& device = devices_[index];
  SecurityQuestionDocument::fillAnswers(*reply, lastAnswers_);
  ++tried_;
  CMarkupSTL answer;
  const int status =
      CDeviceManager::GetInstance()->SetSecurityQuestion(device, user_, password_.get(), reply->GetDoc(), answer);
  if (status != kHttpOk) {
    ++failed_;
    ZYR_LOG(2, "security questions of %s not set: %d", device->mac.c_str(), status);
  }
  toGui([index](SecurityQuestionRun& run) { run.next(index + 1); });
}

void SecurityQuestionRun::finish() {
  finished_ = true;
  BatchHost* const host = host_.get();
  if (!host || tried_ == 0) return;
  const QString title = text("IDCS_SECURITY_QUESTION");
  if (failed_ == tried_)
    host->showMessageBox(QLatin1String(kWarningIconPath), title, text("IDCS_SECURITY_QUESTION_SET_FAIL"), false);
  else if (failed_ == 0)
    host->showMessageBox(QLatin1String(kInformationIconPath), title, text("IDCS_SECURITY_QUESTION_SET_SUCCESS"), false);
  else
    host->showMessageBox(QLatin1String(kWarningIconPath), title, text("IDCS_SECURITY_QUESTION_SET_PARTIAL_FAIL"),
                         false);
}
