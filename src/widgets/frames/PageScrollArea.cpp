#include "widgets/frames/PageScrollArea.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <algorithm>

namespace {

// Room kept below and beside the furthest control, as the pages keep at their natural size.
constexpr int kEdgeRoom = 6;

}  // namespace

PageScrollArea::PageScrollArea(QWidget* page, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setObjectName(page->objectName() + QStringLiteral("Area"));
  setWidget(page);
  // The page paints its own background; the area shows it, not a frame colour of its own.
  viewport()->setAutoFillBackground(false);
}

QSize PageScrollArea::pageSizeFor(QSize viewportSize) const {
  QWidget* content = widget();
  if (content == nullptr) return viewportSize;
  // The page places its controls in its own resize handling: lay it out at the viewport first,
  // then see how far its controls reach. One pass: a page that spreads its controls by its width
  // only moves them further out when widened, and has them all in reach at the reached size.
  content->resize(viewportSize);
  // A page in a tab not shown gets its resize only when it shows: lay it out now all the same.
  if (!content->isVisible()) {
    QResizeEvent resized(content->size(), QSize());
    QCoreApplication::sendEvent(content, &resized);
  }
  int right = viewportSize.width();
  int bottom = viewportSize.height();
  for (QObject* object : content->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child == nullptr || child->isHidden() || child->isWindow()) continue;
    // A control inside the viewport needs nothing; one beyond it gets the edge room as well.
    const QRect at = child->geometry();
    if (at.right() + 1 > viewportSize.width()) right = std::max(right, at.right() + 1 + kEdgeRoom);
    if (at.bottom() + 1 > viewportSize.height()) bottom = std::max(bottom, at.bottom() + 1 + kEdgeRoom);
  }
  return QSize(right, bottom);
}

void PageScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitPage();
}

void PageScrollArea::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  // The page may have shown or hidden controls while its tab was not current.
  fitPage();
}

void PageScrollArea::fitPage() {
  if (widget() == nullptr) return;
  // Sized against the whole area first; where it needs more, the scroll bars take their room.
  QSize size = pageSizeFor(QScrollArea::size());
  if (size.width() > width() || size.height() > height()) {
    size = pageSizeFor(viewport()->size()).expandedTo(viewport()->size());
  }
  widget()->resize(size);
}
