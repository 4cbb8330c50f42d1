#pragma once

#include <QObject>
#include <QRect>
#include <memory>

class QWidget;
struct FramelessSettings;

// Where a point lies on the border of a window's frame. Each edge test looks at one coordinate only.
struct EdgeHitTest {
  bool onEdges = false;
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
  bool topLeft = false;
  bool bottomLeft = false;
  bool topRight = false;
  bool bottomRight = false;

  void reset() { *this = EdgeHitTest(); }
  // The edges the point lies on, for the window system's own resizing.
  Qt::Edges edges() const;
  bool operator==(const EdgeHitTest&) const = default;

  // All comparisons inclusive: the left edge spans x to x + border, the right edge x + width - border to x + width.
  static EdgeHitTest test(const QPoint& globalPos, const QRect& frame, int border);
};

// Gives frameless top-level widgets the behaviour of a system frame: moving by dragging a strip at the top,
// resizing by dragging a border on any edge or corner, resize cursors over that border, and optionally a rubber band
// that is applied only when the button is released. One helper serves any number of widgets; a widget destroyed
// while attached is forgotten. Where the window system places windows itself (Wayland), moving and resizing are
// handed to it. GUI thread only.
class NcFramelessHelper : public QObject {
 public:
  explicit NcFramelessHelper(QObject* parent = nullptr);
  // Restores every attached widget as detachWidget does.
  ~NcFramelessHelper() override;

  NcFramelessHelper(const NcFramelessHelper&) = delete;
  NcFramelessHelper& operator=(const NcFramelessHelper&) = delete;

  // Makes the widget frameless (it keeps its window type) and starts serving it; nothing when attached already.
  void attachWidget(QWidget* widget);
  // Gives the widget back its window flags; nothing when it is not attached.
  void detachWidget(QWidget* widget);
  bool isAttached(const QWidget* widget) const;

  void setMovable(bool movable);
  bool isMovable() const;
  void setResizable(bool resizable);
  bool isResizable() const;
  void setRubberBandOnMove(bool on);
  bool isRubberBandOnMove() const;
  void setRubberBandOnResize(bool on);
  bool isRubberBandOnResize() const;

  // The border width of every helper in the process, 5 at first; a negative value is ignored.
  static void setBorderWidth(int width);
  static int borderWidth();

  // The strip that moves the window, in widget coordinates: 50 pixels high, 5 pixels from the top and the sides.
  static QRect titleStrip(QSize widgetSize);
  // The frame a drag of the pressed border to globalPos gives. The dragged edge stops where it was rather than
  // shrinking the window below its minimum; null when the new frame has no positive width and height.
  static QRect resizedGeometry(const QRect& start, const EdgeHitTest& pressed, const QPoint& globalPos, QSize minimum);
  // Whether the window system must move and resize windows itself: a Wayland client cannot place its windows.
  static bool systemMovesWindows();

  static constexpr int kDefaultBorderWidth = 5;
  static constexpr int kTitleStripInset = 5;
  static constexpr int kTitleStripHeight = 50;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void forget(QObject* widget);

  std::unique_ptr<FramelessSettings> d;
};
