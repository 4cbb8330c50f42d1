#include "app/preview/VideoView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>

#include "app/preview/CWaitDlg.h"
#include "app/preview/PlayWindowSink.h"
#include "core/threads/MainThread.h"
#include "log/LogObject.h"
#include "preview/render/VideoWindowRegistry.h"

VideoView::VideoView(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  label_->setStyleSheet(QStringLiteral("color:white;"));
  label_->hide();
}

VideoView::~VideoView() {
  // No present reaches the view once this returns.
  if (registeredWindow_) VideoWindowRegistry::detach(registeredWindow_, this);
}

// A null picture comes when the preview stopped: the view then shows no picture rather than a
// frozen last one.
void VideoView::presentFrame(const QImage& picture, const PresentInfo& info) {
  {
    std::lock_guard guard(pictureMutex_);
    picture_ = picture;
    pictureInfo_ = info;
    picturePainted_ = false;
  }
  if (repaintPosted_.exchange(true)) return;
  zyr::MainThread::instance()->postClosureTask(this, [this] {
    repaintPosted_ = false;
    repaint();
  });
}

void VideoView::clearPicture() {
  {
    std::lock_guard guard(pictureMutex_);
    picture_ = QImage();
    picturePainted_ = true;
  }
  update();
}

void VideoView::createWaitDlg(QWidget* parent) {
  if (!parent) {
    ZYR_LOG(2, "no parent for the wait spinner");
    return;
  }
  delete waitDlg_.data();
  waitDlg_ = new CWaitDlg(parent);
}

void VideoView::showWaitDlg(bool show) {
  if (!waitDlg_) return;
  if (!show) {
    waitDlg_->hide();
    return;
  }
  // A native renderer window would cover a spinner drawn by its parent; a native spinner is stacked
  // above it.
  if (internalWinId()) waitDlg_->setAttribute(Qt::WA_NativeWindow);
  placeWaitDlg();
  waitDlg_->show();
  waitDlg_->raise();
  label_->hide();
}

void VideoView::setText(const QString& text) {
  label_->setText(text);
  label_->setVisible(!text.isEmpty());
  if (!text.isEmpty()) showWaitDlg(false);
}

void VideoView::hideText() { label_->hide(); }

void VideoView::setPlayWindowSink(PlayWindowSink* sink) { sink_ = sink; }

void VideoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  label_->setGeometry(0, 0, width(), height());
  if (sink_) sink_->SetPlayWindow(static_cast<quintptr>(winId()), 0, 0, width(), height());
  if (waitDlg_ && !waitDlg_->isHidden()) placeWaitDlg();
}

bool VideoView::event(QEvent* event) {
  // The picture is presented for the native window, whoever made it (the sink asks for it).
  if (event->type() == QEvent::WinIdChange) {
    const auto window = static_cast<std::uintptr_t>(internalWinId());
    if (window != registeredWindow_) {
      if (registeredWindow_) VideoWindowRegistry::detach(registeredWindow_, this);
      if (window) VideoWindowRegistry::attach(window, this);
      registeredWindow_ = window;
    }
  }
  return QWidget::event(event);
}

void VideoView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (waitDlg_ && !waitDlg_->isHidden()) placeWaitDlg();
}

void VideoView::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
  QImage picture;
  PresentInfo info;
  bool fresh = false;
  {
    std::lock_guard guard(pictureMutex_);
    picture = picture_;
    info = pictureInfo_;
    fresh = !picturePainted_;
    picturePainted_ = true;
  }
  if (picture.isNull()) return;
  // The renderer composed it at the view's size; a picture of another size (the stream's own, or
  // one from before a resize) keeps its shape, with black bars beside or above it.
  if (picture.size() == size()) {
    painter.drawImage(0, 0, picture);
  } else {
    const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(target, picture);
  }
  if (fresh) emit framePainted(info);
}

void VideoView::placeWaitDlg() {
  // In the spinner's parent's coordinates; through the screen only when the parent does not hold
  // the view (both sides then move with the same window, so its place on screen cancels out).
  QWidget* host = waitDlg_->parentWidget();
  QPoint origin = mapToGlobal(QPoint(0, 0));
  if (host) origin = host->isAncestorOf(this) ? mapTo(host, QPoint(0, 0)) : host->mapFromGlobal(origin);
  waitDlg_->move(origin + QPoint((width() - waitDlg_->width()) / 2, (height() - waitDlg_->height()) / 2));
}
