// A QApplication with the program's skin for every widget test, and a message handler that turns each Qt warning
// into a test failure: a style sheet that does not parse only ever shows up as such a warning.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QTest>
#include <QWidget>
#include <memory>

#include "WidgetTestSupport.h"
#include "widgets/style/Skin.h"

namespace {

// Guards the list below, as Qt may call the message handler from any thread.
QMutex warningsLock;
QStringList warnings;

// Messages of the test platform itself, not of the code under test.
bool isPlatformNoise(const QString& message) {
  // Matched by the start of the text only, so a change of wording there brings the failures back.
  return message.startsWith(QLatin1String("This plugin does not support")) ||
         message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"));
}

void failOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || isPlatformNoise(message)) return;
  {
    // Held for the append alone. QMutex is not recursive, so a Qt message raised on this thread
    // under the lock would block it.
    QMutexLocker locker(&warningsLock);
    warnings << message;
  }
  ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

class WidgetEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Installed before the application exists, so warnings from its start and from the skin count
    // too. TearDown() keeps the reverse order for the same reason.
    qInstallMessageHandler(failOnWarning);
    // Static because QApplication keeps using argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "test_widgets";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    zyr::applySkin(*app_);
  }
  void TearDown() override {
    app_.reset();
    qInstallMessageHandler(nullptr);
  }

 private:
  std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation, before the tests run; the framework takes ownership.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

}  // namespace

namespace widgettest {

QStringList takeQtWarnings() {
  QMutexLocker locker(&warningsLock);
  QStringList taken;
  // The swap empties the list under the lock, so each warning is handed out once. Those of earlier
  // tests stay until someone takes them.
  taken.swap(warnings);
  return taken;
}

void hover(QWidget* widget, QPoint pos) {
  // Sent events do not set this flag, and styles read it for the mouse-over state.
  widget->setAttribute(Qt::WA_UnderMouse);
  const QPointF local(pos);
  const QPointF global = widget->mapToGlobal(local);
  QEnterEvent enter(local, local, global);
  QApplication::sendEvent(widget, &enter);
  QHoverEvent hoverEnter(QEvent::HoverEnter, local, global, QPointF(-1, -1));
  QApplication::sendEvent(widget, &hoverEnter);
  QHoverEvent hoverMove(QEvent::HoverMove, local, global, local);
  QApplication::sendEvent(widget, &hoverMove);
  QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

QImage picture(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool processUntil(const std::function<bool()>& condition, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    // Checked after the condition, so one that already holds succeeds even with a limit of 0.
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

bool hasPixel(const QImage& image, const QColor& colour, QRect area) {
  // A null area means the whole picture, but one lying outside it is clipped to nothing and gives
  // false.
  if (area.isNull()) area = image.rect();
  area &= image.rect();
  const QRgb wanted = colour.rgb();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((image.pixel(x, y) | 0xff000000u) == (wanted | 0xff000000u)) return true;
    }
  }
  return false;
}

}  // namespace widgettest
