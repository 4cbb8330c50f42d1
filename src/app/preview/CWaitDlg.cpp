#include "app/preview/CWaitDlg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMovie>

#include "widgets/controls/ZYRLabel.h"

namespace {

// What a user does to a window; a modal spinner lets none of it through.
bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

CWaitDlg::CWaitDlg(QWidget* parent) : QDialog(parent), label_(new ZYRLabel(this)), movie_(new QMovie(this)) {
  // QDialog makes itself a window; the spinner is drawn inside the window it covers.
  setWindowFlags(Qt::Widget);
  // Showing must not hand focus around in the covered window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kSize, kSize);
  label_->setGeometry(0, 0, kSize, kSize);
  movie_->setFileName(QString::fromLatin1(kAnimationPath));
  label_->setMovie(movie_);
  movie_->start();
  hide();
}

CWaitDlg::~CWaitDlg() { setBlocking(false); }

void CWaitDlg::setVisible(bool visible) {
  QDialog::setVisible(visible);
  setBlocking(!isHidden());
}

void CWaitDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  label_->setGeometry(0, 0, kSize, kSize);
}

bool CWaitDlg::eventFilter(QObject* watched, QEvent* event) {
  if (blocking_ && watched->isWidgetType() && isUserInput(event->type()) &&
      static_cast<QWidget*>(watched)->window() == window()) {
    // Claimed, so the key comes as a key press (dropped here too) instead of firing a shortcut.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CWaitDlg::setBlocking(bool blocking) {
  if (blocking == blocking_) return;
  blocking_ = blocking;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (blocking)
      app->installEventFilter(this);
    else
      app->removeEventFilter(this);
  }
}
