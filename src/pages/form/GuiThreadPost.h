#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <utility>

#include "core/threads/MainThread.h"

// For a page operation that a device reply may trigger on a worker thread: on the GUI thread it
// returns false and the caller goes on; elsewhere it queues call to run on the GUI thread (in
// posting order) while receiver still exists, and returns true. Called on any thread.
template <typename Receiver, typename Call>
bool postToGuiThread(Receiver* receiver, Call call) {
  QObject* application = QCoreApplication::instance();
  if (!application || QThread::currentThread() == application->thread()) return false;
  zyr::MainThread::instance()->doClosureTask(receiver,
                                             [receiver, call = std::move(call)]() mutable { call(*receiver); });
  return true;
}
