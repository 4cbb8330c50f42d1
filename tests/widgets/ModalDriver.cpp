/*
 * Polls for the active modal widget on one timer and keeps a second, single-shot timer as the
 * deadline. next_ records the progress: tick() raises it when it queues a step, before the step
 * has run, and giveUp() sets it to the end so that done() holds from then on.
 */
#include "ModalDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace widgettest {

namespace {
constexpr int kTickMs = 10;
}

ModalDriver::ModalDriver(std::vector<Step> steps, std::chrono::milliseconds limit) : steps_(std::move(steps)) {
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  timer_.start(kTickMs);
  limit_.setSingleShot(true);
  QObject::connect(&limit_, &QTimer::timeout, [this] { giveUp(); });
  limit_.start(limit);
}

ModalDriver::~ModalDriver() {
  timer_.stop();
  limit_.stop();
}

void ModalDriver::tick() {
  if (done()) {
    timer_.stop();
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return;
  if (modal == lastTarget_) return;
  lastTarget_ = nullptr;
  const Step& step = steps_[next_];
  // inherits() accepts derived classes too, so a step for QDialog takes any dialog.
  if (!modal->inherits(step.className)) return;
  ++next_;
  lastTarget_ = modal;
  // Copied, because the queued call may run after the driver and its steps are gone.
  std::function<void(QWidget*)> act = step.act;
  QPointer<QWidget> target = modal;
  // With the window as context, the call is dropped if the window is destroyed first.
  QTimer::singleShot(0, modal, [act, target] {
    if (target) act(target);
  });
}

void ModalDriver::giveUp() {
  if (done()) return;
  ADD_FAILURE() << "modal steps not done in time: " << next_ << " of " << steps_.size() << " (next waits for "
                << steps_[next_].className << ")";
  next_ = steps_.size();
  timer_.stop();
  // Ends every open modal loop, innermost first, so the test goes on to report.
  QTimer::singleShot(0, [] {
    // The cap ends the loop even if a dialog stays the active one after reject() and hide().
    for (int i = 0; i < 10; ++i) {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) break;
      dialog->reject();
      dialog->hide();
    }
  });
}

void clickChild(QWidget* window, const char* objectName) {
  auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(objectName));
  // A failed ASSERT leaves this helper, not the calling test, which goes on without the click.
  ASSERT_NE(button, nullptr) << objectName;
  ASSERT_TRUE(button->isVisible()) << objectName;
  button->click();
}

}  // namespace widgettest
