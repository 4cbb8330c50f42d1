#include "core/threads/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include "log/LogObject.h"

#if defined(__SANITIZE_THREAD__)
#define MOVANTA_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOVANTA_TSAN_HANDOFF 1
#endif
#endif

#ifdef MOVANTA_TSAN_HANDOFF
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace zyr {

namespace {

// A queued closure. Qt's event queue synchronises through code built without ThreadSanitizer,
// so the hand-over is told to it here: everything the posting thread did before the event was
// complete happens before the closure runs. The event is posted whole, made by this file,
// because Qt copies a queued signal's arguments after any point this code could mark.
class ClosureEvent : public QEvent {
 public:
  explicit ClosureEvent(const Closure& closure) : QEvent(eventType()), closure_(closure) {
#ifdef MOVANTA_TSAN_HANDOFF
    __tsan_release(this);
#endif
  }

  static QEvent::Type eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  // On the GUI thread, before anything of the event is read: the posting thread made all of it.
  static void takeOver(QEvent* event) {
#ifdef MOVANTA_TSAN_HANDOFF
    __tsan_acquire(event);
#else
    (void)event;
#endif
  }

  const Closure& closure() const { return closure_; }

 private:
  const Closure closure_;
};

// The closure for receiver, or nothing once receiver has gone (checked on the GUI thread, where
// receiver is destroyed).
Closure whileAlive(const QObject* receiver, const Closure& closure) {
  if (!closure) return Closure();
  return [guard = QPointer<const QObject>(receiver), closure] {
    if (guard) closure();
  };
}

}  // namespace

MainThread::MainThread() : QObject(nullptr) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    moveToThread(app->thread());
  } else {
    ZYR_LOG(3, "GUI-thread delivery made before the application object; closures run on this thread");
  }
  registerClosureMetaType();
  // On the GUI thread the signal runs the slot at once; from elsewhere closures go by queue().
  connect(this, &MainThread::sig_doClosureTask, this, &MainThread::slot_doClosureTask, Qt::AutoConnection);
}

MainThread* MainThread::instance() {
  // Made once even when two threads ask at the same moment; destroyed at process exit.
  static MainThread object;
  return &object;
}

void MainThread::registerClosureMetaType() { qRegisterMetaType<Closure>("Closure"); }

bool MainThread::onGuiThread() const { return QThread::currentThread() == thread(); }

void MainThread::doClosureTask(const Closure& closure) {
  if (onGuiThread()) {
    emit sig_doClosureTask(closure);
    return;
  }
  queue(closure);
}

void MainThread::postClosureTask(const Closure& closure) { queue(closure); }

void MainThread::doClosureTask(const QObject* receiver, const Closure& closure) {
  // Run at once, the receiver is known to be there.
  if (onGuiThread()) {
    doClosureTask(closure);
    return;
  }
  queue(whileAlive(receiver, closure));
}

void MainThread::postClosureTask(const QObject* receiver, const Closure& closure) {
  queue(whileAlive(receiver, closure));
}

void MainThread::queue(const Closure& closure) {
  if (!closure) return;
  // Qt owns a posted event: it deletes it once delivered, or with the queue.
  QCoreApplication::postEvent(this, new ClosureEvent(closure));
}

void MainThread::customEvent(QEvent* event) {
  ClosureEvent::takeOver(event);
  if (event->type() != ClosureEvent::eventType()) {
    QObject::customEvent(event);
    return;
  }
  slot_doClosureTask(static_cast<ClosureEvent*>(event)->closure());
}

void MainThread::slot_doClosureTask(const Closure& closure) {
  if (closure) closure();
}

}  // namespace zyr
