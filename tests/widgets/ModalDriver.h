#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

namespace widgettest {

// Works the modal dialogs of a test from a timer while the test sits in exec(): each step waits for a modal window
// of its class to become the active modal widget and then acts on it. A step runs outside the timer's own call, so
// a step that opens another modal dialog (a message from a dialog's OK) does not stall the rest. Bounded: when the
// steps are not all done within the limit, every modal window is closed and the test fails.
class ModalDriver {
 public:
  struct Step {
    const char* className;
    std::function<void(QWidget*)> act;
  };

  explicit ModalDriver(std::vector<Step> steps, std::chrono::milliseconds limit = std::chrono::seconds(10));
  ~ModalDriver();

  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  bool done() const { return next_ == steps_.size(); }
  // The steps carried out so far.
  std::size_t stepsDone() const { return next_; }

 private:
  void tick();
  void giveUp();

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  // The window the last step acted on; the next step waits until it is no longer the active modal widget, so one
  // window never takes two steps in a row.
  QPointer<QWidget> lastTarget_;
  QTimer timer_;
  QTimer limit_;
};

// Clicks the named child button of a window.
void clickChild(QWidget* window, const char* objectName);

}  // namespace widgettest
