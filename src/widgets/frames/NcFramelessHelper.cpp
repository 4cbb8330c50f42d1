/*
 * Runs window dragging, resizing and cursor changes from an event filter on each attached widget.
 * The filter looks up the widget's FramelessWidgetState, which keeps the drag in progress: a press
 * records the edge hit and the pointer's offset, moves apply them, and the release ends the drag
 * and applies a visible rubber band. All states of a helper read the same FramelessSettings, so a
 * changed option reaches them without reattaching, while the border width is shared by the whole
 * process. Hit testing and resize arithmetic are kept in static functions that touch no widget.
 */
#include "widgets/frames/NcFramelessHelper.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>
#include <QWindow>
#include <unordered_map>

namespace {

// Read at every hit test, so a new width applies from the next event on.
int g_borderWidth = NcFramelessHelper::kDefaultBorderWidth;

}  // namespace

class FramelessWidgetState;

// Owns the states, and each state points back to it, so that pointer stays valid for the state's
// whole life. The map is keyed by QObject because eventFilter() and destroyed() deliver that type.
struct FramelessSettings {
  std::unordered_map<QObject*, std::unique_ptr<FramelessWidgetState>> widgets;
  bool movable = true;
  bool resizable = true;
  bool rubberBandOnResize = false;
  bool rubberBandOnMove = false;
};

// What the helper knows of one attached widget.
class FramelessWidgetState {
 public:
  // The original flags are saved in the initialiser list, before the body replaces them; the
  // destructor puts them back.
  FramelessWidgetState(FramelessSettings* settings, QWidget* widget)
      : settings_(settings), widget_(widget), savedFlags_(widget->windowFlags()) {
    const bool visible = widget->isVisible();
    // Without tracking, mouse moves arrive only while a button is held, and the cursor could not
    // follow the border.
    widget->setMouseTracking(true);
    // The window type stays: a dialog attached here must still be a dialog to the window manager.
    widget->setWindowFlags(widget->windowType() | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    widget->setAttribute(Qt::WA_Hover, true);
    updateRubberBand();
    // Changing the flags hides a widget.
    if (visible) widget->show();
  }

  ~FramelessWidgetState() {
    // A destroyed widget has nothing left to restore.
    if (QWidget* widget = widget_) {
      const bool visible = widget->isVisible();
      widget->setMouseTracking(false);
      widget->setWindowFlags(savedFlags_);
      widget->setAttribute(Qt::WA_Hover, false);
      if (visible) widget->show();
      if (cursorChanged_) widget->unsetCursor();
    }
  }

  FramelessWidgetState(const FramelessWidgetState&) = delete;
  FramelessWidgetState& operator=(const FramelessWidgetState&) = delete;

  QWidget* widget() const { return widget_; }
  // Called while the widget is being destroyed: from now on the state must not touch it.
  void dropWidget() { widget_.clear(); }

  // One band serves both moving and resizing, so it is dropped only when both options are off.
  // Users of the band must check the pointer as well as their option.
  void updateRubberBand() {
    if (!settings_->rubberBandOnMove && !settings_->rubberBandOnResize) {
      rubberBand_.reset();
    } else if (!rubberBand_) {
      rubberBand_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
    }
  }

  void handleEvent(QEvent* event) {
    QWidget* widget = widget_;
    if (!widget) return;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        press(widget, static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) release(widget);
        break;
      case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // A pressed edge comes before the title strip. With a border of 5 the two overlap at
        // widget column 5, and a drag from there resizes; with resizing off it moves the window.
        if (leftButtonPressed_) {
          if (settings_->resizable && pressedHit_.onEdges) {
            resizeTo(widget, global);
          } else if (settings_->movable && dragStart_) {
            moveTo(widget, global);
          }
        } else if (settings_->resizable) {
          updateCursor(widget, global);
        }
        break;
      }
      case QEvent::HoverMove:
        if (settings_->resizable) {
          // Hover positions are relative to the widget, while the hit test compares global
          // coordinates.
          updateCursor(widget, widget->mapToGlobal(static_cast<QHoverEvent*>(event)->position().toPoint()));
        }
        break;
      case QEvent::Leave:
        // During a drag the pointer may run ahead of the window, and the resize cursor should stay
        // until the button is released.
        if (!leftButtonPressed_) widget->unsetCursor();
        break;
      default:
        break;
    }
  }

 private:
  // Records everything the later moves need. The edge test uses the frame in global coordinates,
  // the title strip the position inside the widget.
  void press(QWidget* widget, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint global = event->globalPosition().toPoint();
    const QRect frame = widget->frameGeometry();
    leftButtonPressed_ = true;
    pressedHit_ = EdgeHitTest::test(global, frame, g_borderWidth);
    // Kept for the whole drag: a press at (130, 220) on a frame at (100, 200) gives (30, 20), and
    // a pointer at (180, 250) then puts the frame at (150, 230).
    dragOffset_ = global - frame.topLeft();
    dragStart_ = NcFramelessHelper::titleStrip(widget->size()).contains(event->position().toPoint());
    // When the system does not take over the drag, the press goes on and is handled here like any
    // other.
    if (NcFramelessHelper::systemMovesWindows() && startSystemDrag(widget)) return;
    if (rubberBand_ && ((pressedHit_.onEdges && settings_->rubberBandOnResize) ||
                        (!pressedHit_.onEdges && settings_->rubberBandOnMove))) {
      // The band starts on the current frame, so a click without movement leaves it there.
      rubberBand_->setGeometry(frame);
      rubberBand_->show();
    }
  }

  // The window system drags the window from here on and the rest of the drag never reaches the widget.
  bool startSystemDrag(QWidget* widget) {
    QWindow* window = widget->windowHandle();
    // A widget without a native window of its own has no handle to start a system drag with.
    if (!window) return false;
    bool started = false;
    if (settings_->resizable && pressedHit_.onEdges) {
      started = window->startSystemResize(pressedHit_.edges());
    } else if (settings_->movable && dragStart_) {
      started = window->startSystemMove();
    }
    // The release may never arrive here, so the press is forgotten now; otherwise later moves
    // would still count as a drag.
    if (started) {
      leftButtonPressed_ = false;
      dragStart_ = false;
      pressedHit_.reset();
    }
    return started;
  }

  void release(QWidget* widget) {
    leftButtonPressed_ = false;
    dragStart_ = false;
    pressedHit_.reset();
    // The band is visible only if this press showed it, so a plain release leaves the geometry
    // alone.
    if (rubberBand_ && rubberBand_->isVisible()) {
      rubberBand_->hide();
      widget->setGeometry(rubberBand_->geometry());
    }
  }

  // Works step by step: each move starts from the geometry the previous one left, not from that at
  // the press.
  void resizeTo(QWidget* widget, const QPoint& global) {
    const bool onBand = settings_->rubberBandOnResize && rubberBand_;
    // The band is only ever given geometries; a frame the window system may put round it must not creep in.
    const QRect start = onBand ? rubberBand_->geometry() : widget->frameGeometry();
    const QRect next = NcFramelessHelper::resizedGeometry(start, pressedHit_, global, widget->minimumSize());
    // A null result means the pointer has crossed the opposite edge; this move is skipped and the
    // last geometry stays.
    if (next.isNull()) return;
    if (onBand) {
      rubberBand_->setGeometry(next);
    } else {
      widget->setGeometry(next);
    }
  }

  void moveTo(QWidget* widget, const QPoint& global) {
    if (settings_->rubberBandOnMove && rubberBand_) {
      rubberBand_->move(global - dragOffset_);
    } else {
      widget->move(global - dragOffset_);
    }
  }

  void updateCursor(QWidget* widget, const QPoint& global) {
    // A maximized or full-screen window offers no border to drag, so it gets no resize cursor.
    if (widget->isFullScreen() || widget->isMaximized()) {
      if (cursorChanged_) widget->unsetCursor();
      return;
    }
    movingHit_ = EdgeHitTest::test(global, widget->frameGeometry(), g_borderWidth);
    Qt::CursorShape shape;
    // Corners are tested first because a corner also sets both of its edge flags and would
    // otherwise get a straight cursor.
    if (movingHit_.topLeft || movingHit_.bottomRight) {
      shape = Qt::SizeFDiagCursor;
    } else if (movingHit_.topRight || movingHit_.bottomLeft) {
      shape = Qt::SizeBDiagCursor;
    } else if (movingHit_.left || movingHit_.right) {
      shape = Qt::SizeHorCursor;
    } else if (movingHit_.top || movingHit_.bottom) {
      shape = Qt::SizeVerCursor;
    } else {
      if (cursorChanged_) {
        widget->unsetCursor();
        cursorChanged_ = false;
      }
      return;
    }
    widget->setCursor(shape);
    cursorChanged_ = true;
  }

  FramelessSettings* settings_;
  std::unique_ptr<QRubberBand> rubberBand_;
  bool leftButtonPressed_ = false;
  QPointer<QWidget> widget_;
  QPoint dragOffset_;
  EdgeHitTest pressedHit_;
  EdgeHitTest movingHit_;
  bool cursorChanged_ = false;
  Qt::WindowFlags savedFlags_;
  bool dragStart_ = false;
};

// A corner yields two edges, for example left and top, which is how the window system is told to
// resize diagonally.
Qt::Edges EdgeHitTest::edges() const {
  Qt::Edges result;
  if (left) result |= Qt::LeftEdge;
  if (right) result |= Qt::RightEdge;
  if (top) result |= Qt::TopEdge;
  if (bottom) result |= Qt::BottomEdge;
  return result;
}

// With x 100, width 400 and border 5, the left edge covers 100 to 105 and the right edge 495 to
// 500. As each test looks at one coordinate, a point far above the frame can still count as left.
EdgeHitTest EdgeHitTest::test(const QPoint& globalPos, const QRect& frame, int border) {
  const int px = globalPos.x(), py = globalPos.y();
  const int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
  EdgeHitTest hit;
  hit.left = px >= x && px <= x + border;
  hit.right = px >= x + w - border && px <= x + w;
  hit.top = py >= y && py <= y + border;
  hit.bottom = py >= y + h - border && py <= y + h;
  hit.topLeft = hit.top && hit.left;
  hit.bottomLeft = hit.bottom && hit.left;
  hit.topRight = hit.top && hit.right;
  hit.bottomRight = hit.bottom && hit.right;
  hit.onEdges = hit.left || hit.right || hit.top || hit.bottom;
  return hit;
}

NcFramelessHelper::NcFramelessHelper(QObject* parent) : QObject(parent), d(std::make_unique<FramelessSettings>()) {}

// The filters go first, so the events caused by restoring the flags do not look up a map that is
// being cleared.
NcFramelessHelper::~NcFramelessHelper() {
  for (auto& [object, state] : d->widgets) {
    if (QWidget* widget = state->widget()) widget->removeEventFilter(this);
  }
  d->widgets.clear();
}

void NcFramelessHelper::attachWidget(QWidget* widget) {
  // A second state would save the frameless flags as the original ones, so an attached widget is
  // skipped.
  if (!widget || d->widgets.count(widget)) return;
  // The state changes the flags before the filter is installed, so the events of that change are
  // not handled here.
  d->widgets.emplace(widget, std::make_unique<FramelessWidgetState>(d.get(), widget));
  widget->installEventFilter(this);
  // Tied to the helper, so the connection ends with it.
  connect(widget, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
}

void NcFramelessHelper::detachWidget(QWidget* widget) {
  auto it = d->widgets.find(widget);
  if (it == d->widgets.end()) return;
  // Moved out of the map so that the state lives until the function returns; its destructor
  // restores the widget once the filter and the connection are gone.
  std::unique_ptr<FramelessWidgetState> state = std::move(it->second);
  d->widgets.erase(it);
  widget->removeEventFilter(this);
  disconnect(widget, &QObject::destroyed, this, nullptr);
}

void NcFramelessHelper::forget(QObject* widget) {
  auto it = d->widgets.find(widget);
  if (it == d->widgets.end()) return;
  // A widget emits destroyed() from its own destructor, while guarded pointers to it may still be set.
  it->second->dropWidget();
  d->widgets.erase(it);
}

bool NcFramelessHelper::isAttached(const QWidget* widget) const {
  // The cast only serves the lookup; the widget is not modified.
  return d->widgets.count(const_cast<QWidget*>(widget)) != 0;
}

void NcFramelessHelper::setMovable(bool movable) { d->movable = movable; }
bool NcFramelessHelper::isMovable() const { return d->movable; }
void NcFramelessHelper::setResizable(bool resizable) { d->resizable = resizable; }
bool NcFramelessHelper::isResizable() const { return d->resizable; }

void NcFramelessHelper::setRubberBandOnMove(bool on) {
  // Stored before the loop, because updateRubberBand() reads the option from the shared settings.
  d->rubberBandOnMove = on;
  for (auto& [object, state] : d->widgets) state->updateRubberBand();
}
bool NcFramelessHelper::isRubberBandOnMove() const { return d->rubberBandOnMove; }

void NcFramelessHelper::setRubberBandOnResize(bool on) {
  d->rubberBandOnResize = on;
  for (auto& [object, state] : d->widgets) state->updateRubberBand();
}
bool NcFramelessHelper::isRubberBandOnResize() const { return d->rubberBandOnResize; }

void NcFramelessHelper::setBorderWidth(int width) {
  if (width >= 0) g_borderWidth = width;
}
int NcFramelessHelper::borderWidth() { return g_borderWidth; }

QRect NcFramelessHelper::titleStrip(QSize widgetSize) {
  // For a widget of 800 by 600 this is x 5, y 5, width 790, height 50. The height stays 50 even in
  // a lower widget.
  return QRect(kTitleStripInset, kTitleStripInset, widgetSize.width() - 2 * kTitleStripInset, kTitleStripHeight);
}

// Moves only the pressed edges and leaves the opposite ones in place. QRect's right and bottom are
// inclusive, so left 100 and right 499 make a width of 400.
QRect NcFramelessHelper::resizedGeometry(const QRect& start, const EdgeHitTest& pressed, const QPoint& globalPos,
                                         QSize minimum) {
  int left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
  const int gx = globalPos.x(), gy = globalPos.y();
  if (pressed.topLeft) {
    left = gx;
    top = gy;
  } else if (pressed.bottomLeft) {
    left = gx;
    bottom = gy;
  } else if (pressed.topRight) {
    right = gx;
    top = gy;
  } else if (pressed.bottomRight) {
    right = gx;
    bottom = gy;
  } else if (pressed.left) {
    left = gx;
  } else if (pressed.right) {
    right = gx;
  } else if (pressed.top) {
    top = gy;
  } else if (pressed.bottom) {
    bottom = gy;
  }
  QRect next(QPoint(left, top), QPoint(right, bottom));
  // Checked before the minimum size, whose correction relies on an upright rectangle.
  if (!next.isValid()) return QRect();
  // The edge that differs from the start is the dragged one and goes back. From 100 to 499 with a
  // minimum of 300, dragging the left edge to 300 would leave 200, so left returns to 100 and the
  // width stays 400.
  if (next.width() < minimum.width()) {
    if (next.left() == start.left()) {
      next.setRight(start.right());
    } else {
      next.setLeft(start.left());
    }
  }
  // Height is corrected separately, so a corner drag blocked in one direction still follows the
  // pointer in the other.
  if (next.height() < minimum.height()) {
    if (next.top() == start.top()) {
      next.setBottom(start.bottom());
    } else {
      next.setTop(start.top());
    }
  }
  return next;
}

bool NcFramelessHelper::systemMovesWindows() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool NcFramelessHelper::eventFilter(QObject* watched, QEvent* event) {
  auto it = d->widgets.find(watched);
  if (it != d->widgets.end()) it->second->handleEvent(event);
  // Never consumed: the widget handles its own events as usual.
  return false;
}
