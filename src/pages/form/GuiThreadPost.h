#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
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
  QPointer<Receiver> guard(receiver);
  zyr::MainThread::instance()->doClosureTask([guard, call = std::move(call)]() mutable {
    if (Receiver* alive = guard.data()) call(*alive);
  });
  return true;
}
