#include "widgets/controls/ZYRElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

ZYRElidedLabel::ZYRElidedLabel(QWidget* parent, Qt::WindowFlags flags) : ZYRLabel(parent, flags) {}

ZYRElidedLabel::ZYRElidedLabel(const QString& text, QWidget* parent, Qt::WindowFlags flags)
    : ZYRLabel(text, parent, flags) {}

void ZYRElidedLabel::setElideMode(qint32 mode) {
  if (elideMode_ == mode) return;
  elideMode_ = mode;
  update();
}

int ZYRElidedLabel::availableTextWidth() const { return contentsRect().width() - 2 * margin(); }

QString ZYRElidedLabel::displayedText() const {
  const QString full = text();
  // Rich text and multi-line text are laid out by QLabel itself; shortening them by width is meaningless.
  if (full.isEmpty() || textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(full)) ||
      full.contains(QLatin1Char('\n')) || wordWrap()) {
    return full;
  }
  const QFontMetrics metrics = fontMetrics();
  const int available = availableTextWidth();
  if (metrics.horizontalAdvance(full) <= available) return full;
  return metrics.elidedText(full, static_cast<Qt::TextElideMode>(elideMode_), qMax(0, available));
}

bool ZYRElidedLabel::event(QEvent* event) {
  // While shortened, the tooltip is the only place the whole text can be read.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && displayedText() != text()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
  }
  return ZYRLabel::event(event);
}

void ZYRElidedLabel::paintEvent(QPaintEvent* event) {
  const QString shown = displayedText();
  if (shown == text()) {
    ZYRLabel::paintEvent(event);
    return;
  }
  // Paint the shortened text the way QLabel paints plain text, without replacing the label's text.
  QPainter painter(this);
  drawFrame(&painter);
  QRect area = contentsRect();
  area.adjust(margin(), margin(), -margin(), -margin());
  const int align = QStyle::visualAlignment(layoutDirection(), alignment());
  QStyleOption option;
  option.initFrom(this);
  style()->drawItemText(&painter, area, align, option.palette, isEnabled(), shown, foregroundRole());
}
