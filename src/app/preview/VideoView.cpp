#include "app/preview/VideoView.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOption>

#include "app/preview/CWaitDlg.h"
#include "app/preview/PlayWindowSink.h"
#include "platform/log/LogObject.h"

VideoView::VideoView(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  label_->setStyleSheet(QStringLiteral("color:white;"));
  label_->hide();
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

void VideoView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (waitDlg_ && !waitDlg_->isHidden()) placeWaitDlg();
}

void VideoView::paintEvent(QPaintEvent*) {
  // Only the style sheet's background: the renderer draws the picture into the native window.
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void VideoView::placeWaitDlg() {
  // In the spinner's parent's coordinates; through the screen only when the parent does not hold
  // the view (both sides then move with the same window, so its place on screen cancels out).
  QWidget* host = waitDlg_->parentWidget();
  QPoint origin = mapToGlobal(QPoint(0, 0));
  if (host) origin = host->isAncestorOf(this) ? mapTo(host, QPoint(0, 0)) : host->mapFromGlobal(origin);
  waitDlg_->move(origin + QPoint((width() - waitDlg_->width()) / 2, (height() - waitDlg_->height()) / 2));
}
