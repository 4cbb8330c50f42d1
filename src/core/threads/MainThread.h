#pragma once

#include <QMetaType>
#include <QObject>

#include "core/threads/Closure.h"

Q_DECLARE_METATYPE(Closure)

class QEvent;

namespace zyr {

// Runs closures on the GUI thread (the thread of the application object), inside its event
// loop: the one way from any thread to the GUI thread. Closures handed over run in the order
// they were handed over, also in order with the queued signals of other objects of the GUI
// thread; those still queued when the event loop has ended do not run. A closure must not throw.
class MainThread : public QObject {
  Q_OBJECT

 public:
  // The one object, made on the first call, which needs the application object to exist.
  // Callable from any thread.
  static MainThread* instance();

  // From another thread the closure is queued and runs later on the GUI thread; on the GUI
  // thread it runs at once, before this returns. An empty closure is ignored. Called on any
  // thread.
  void doClosureTask(const Closure& closure);
  // Always queued: also on the GUI thread the closure runs only after the current slot (or
  // closure) has returned, in order with the closures handed over before it. Called on any
  // thread.
  void postClosureTask(const Closure& closure);
  // As the two above, for a closure that works on receiver, an object of the GUI thread: a
  // queued closure is dropped when receiver has been destroyed before its turn. Called on any
  // thread.
  void doClosureTask(const QObject* receiver, const Closure& closure);
  void postClosureTask(const QObject* receiver, const Closure& closure);

  // Registers "Closure" with Qt's meta types (done by instance(); callable again).
  static void registerClosureMetaType();

 signals:
  void sig_doClosureTask(const Closure& closure);

 protected:
  void customEvent(QEvent* event) override;

 private slots:
  void slot_doClosureTask(const Closure& closure);

 private:
  MainThread();
  bool onGuiThread() const;
  void queue(const Closure& closure);
};

}  // namespace zyr
