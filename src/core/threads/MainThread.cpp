#include "core/threads/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "log/LogObject.h"

namespace zyr {

MainThread::MainThread() : QObject(nullptr) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    moveToThread(app->thread());
  } else {
    ZYR_LOG(3, "GUI-thread delivery made before the application object; closures run on this thread");
  }
  registerClosureMetaType();
  connect(this, &MainThread::sig_doClosureTask, this, &MainThread::slot_doClosureTask, Qt::AutoConnection);
}

MainThread* MainThread::instance() {
  // Made once even when two threads ask at the same moment; destroyed at process exit.
  static MainThread object;
  return &object;
}

void MainThread::registerClosureMetaType() { qRegisterMetaType<Closure>("Closure"); }

void MainThread::doClosureTask(const Closure& closure) { emit sig_doClosureTask(closure); }

void MainThread::postClosureTask(const Closure& closure) {
  QMetaObject::invokeMethod(this, "slot_doClosureTask", Qt::QueuedConnection, Q_ARG(Closure, closure));
}

void MainThread::slot_doClosureTask(const Closure& closure) {
  if (closure) closure();
}

}  // namespace zyr
