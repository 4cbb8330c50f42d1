#include "ModalDriver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace widgettest {

namespace {
constexpr int kTickMs = 10;
}

ModalDriver::ModalDriver(std::vector<Step> steps, std::chrono::milliseconds limit) : m_steps(std::move(steps)) {
  QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
  m_timer.start(kTickMs);
  m_limit.setSingleShot(true);
  QObject::connect(&m_limit, &QTimer::timeout, [this] { giveUp(); });
  m_limit.start(limit);
}

ModalDriver::~ModalDriver() {
  m_timer.stop();
  m_limit.stop();
}

void ModalDriver::tick() {
  if (done()) {
    m_timer.stop();
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return;
  if (modal == m_lastTarget) return;
  m_lastTarget = nullptr;
  const Step& step = m_steps[m_next];
  if (!modal->inherits(step.className)) return;
  ++m_next;
  m_lastTarget = modal;
  std::function<void(QWidget*)> act = step.act;
  QPointer<QWidget> target = modal;
  QTimer::singleShot(0, modal, [act, target] {
    if (target) act(target);
  });
}

void ModalDriver::giveUp() {
  if (done()) return;
  ADD_FAILURE() << "modal steps not done in time: " << m_next << " of " << m_steps.size() << " (next waits for "
                << m_steps[m_next].className << ")";
  m_next = m_steps.size();
  m_timer.stop();
  // Ends every open modal loop, innermost first, so the test goes on to report.
  QTimer::singleShot(0, [] {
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
  ASSERT_NE(button, nullptr) << objectName;
  ASSERT_TRUE(button->isVisible()) << objectName;
  button->click();
}

}  // namespace widgettest
