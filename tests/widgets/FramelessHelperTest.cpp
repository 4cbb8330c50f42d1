/*
 * Tests frameless window handling at two levels. Tables first check the static calculations for
 * edge hits, resized rectangles and the title strip without any window. Then synthetic mouse and
 * hover events go to attached windows, and geometry, cursor and window flags are read back. Mouse
 * positions are kept in global coordinates, because a window may move under the pointer between
 * two events. The border width is shared by the whole class, so a test that changes it has to
 * restore it for the others. The last tests cover attaching, detaching and either side being
 * destroyed first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTest>
#include <memory>

#include "widgets/frames/NcFramelessHelper.h"

namespace {

// ---- Hit test ----

EdgeHitTest hit(std::initializer_list<const char*> parts) {
  EdgeHitTest h;
  for (const char* part : parts) {
    // Copying into a std::string makes the comparisons below compare text, not pointers.
    const std::string p(part);
    if (p == "l") h.left = true;
    if (p == "r") h.right = true;
    if (p == "t") h.top = true;
    if (p == "b") h.bottom = true;
  }
  // Corners and onEdges follow from the four sides, so a table row names sides only: {"t", "l"}
  // also gives topLeft and onEdges.
  h.topLeft = h.top && h.left;
  h.bottomLeft = h.bottom && h.left;
  h.topRight = h.top && h.right;
  h.bottomRight = h.bottom && h.right;
  h.onEdges = h.left || h.right || h.top || h.bottom;
  return h;
}

// Turns the flags into words, so a failed comparison shows which flags differ. Every flag is
// written separately, which means a corner flag that disagrees with its two sides is noticed as
// well.
std::string describe(const EdgeHitTest& h) {
  std::string s;
  if (h.onEdges) s += "edge ";
  if (h.left) s += "left ";
  if (h.right) s += "right ";
  if (h.top) s += "top ";
  if (h.bottom) s += "bottom ";
  if (h.topLeft) s += "top-left ";
  if (h.bottomLeft) s += "bottom-left ";
  if (h.topRight) s += "top-right ";
  if (h.bottomRight) s += "bottom-right ";
  return s.empty() ? "none" : s;
}

TEST(EdgeHitTestTest, Table) {
  // The far edges are measured from left + width and top + height, here 500, although
  // QRect::right() and bottom() give 499. Both ends of a band count: border 5 covers x from 100 to
  // 105 and from 495 to 500. With border 0 just 100 and 500 remain, so 499 is no hit.
  const QRect frame(100, 200, 400, 300);
  const struct {
    QPoint point;
    int border;
    EdgeHitTest expected;
  } rows[] = {
      {{300, 350}, 5, hit({})},
      {{100, 350}, 5, hit({"l"})},
      {{105, 350}, 5, hit({"l"})},
      {{106, 350}, 5, hit({})},
      {{99, 350}, 5, hit({})},
      {{494, 350}, 5, hit({})},
      {{495, 350}, 5, hit({"r"})},
      {{500, 350}, 5, hit({"r"})},
      {{501, 350}, 5, hit({})},
      {{300, 200}, 5, hit({"t"})},
      {{300, 205}, 5, hit({"t"})},
      {{300, 206}, 5, hit({})},
      {{300, 495}, 5, hit({"b"})},
      {{300, 500}, 5, hit({"b"})},
      {{100, 200}, 5, hit({"t", "l"})},
      {{105, 500}, 5, hit({"b", "l"})},
      {{497, 203}, 5, hit({"t", "r"})},
      {{500, 500}, 5, hit({"b", "r"})},
      // Each edge test looks at one coordinate only.
      {{103, 900}, 5, hit({"l"})},
      {{20, 202}, 5, hit({"t"})},
      {{100, 350}, 0, hit({"l"})},
      {{101, 350}, 0, hit({})},
      {{499, 350}, 0, hit({})},
      {{500, 350}, 0, hit({"r"})},
      {{300, 500}, 0, hit({"b"})},
      {{300, 499}, 0, hit({})},
  };
  for (const auto& row : rows) {
    const EdgeHitTest got = EdgeHitTest::test(row.point, frame, row.border);
    EXPECT_EQ(describe(got), describe(row.expected))
        << "point " << row.point.x() << "," << row.point.y() << " border " << row.border;
  }
}

// A negative width is ignored and keeps the previous value, whereas zero is accepted.
TEST(NcFramelessHelperTest, BorderWidthIgnoresNegativeValues) {
  EXPECT_EQ(NcFramelessHelper::borderWidth(), 5);
  NcFramelessHelper::setBorderWidth(-1);
  EXPECT_EQ(NcFramelessHelper::borderWidth(), 5);
  NcFramelessHelper::setBorderWidth(0);
  EXPECT_EQ(NcFramelessHelper::borderWidth(), 0);
  // The width outlives this test, and the title strip and drag tests calculate with 5.
  NcFramelessHelper::setBorderWidth(NcFramelessHelper::kDefaultBorderWidth);
}

// ---- Resize rectangle ----

TEST(NcFramelessHelperTest, ResizedGeometryTable) {
  // Left 100, top 200, right 499, bottom 499.
  const QRect start(100, 200, 400, 300);
  // The minimum applies to width and height separately. In the corner case, x = 150 would give a
  // width of 51, so the right edge stays at 499 while the bottom edge still goes to 800.
  const QSize minimum(200, 150);
  const struct {
    const char* name;
    EdgeHitTest pressed;
    // The mouse position, of which just the coordinates belonging to the pressed edges count. That
    // is why the 0 in {600, 0} doesn't disturb the top edge.
    QPoint to;
    QRect expected;
  } rows[] = {
      {"right edge out", hit({"r"}), {600, 0}, QRect(QPoint(100, 200), QPoint(600, 499))},
      {"right edge in", hit({"r"}), {350, 0}, QRect(QPoint(100, 200), QPoint(350, 499))},
      {"left edge out", hit({"l"}), {50, 0}, QRect(QPoint(50, 200), QPoint(499, 499))},
      {"left edge past the minimum stays", hit({"l"}), {450, 0}, start},
      {"right edge past the minimum stays", hit({"r"}), {150, 0}, start},
      {"top edge up", hit({"t"}), {0, 100}, QRect(QPoint(100, 100), QPoint(499, 499))},
      {"bottom edge past the minimum stays", hit({"b"}), {0, 250}, start},
      {"top-left corner", hit({"t", "l"}), {50, 100}, QRect(QPoint(50, 100), QPoint(499, 499))},
      {"bottom-left corner", hit({"b", "l"}), {50, 700}, QRect(QPoint(50, 200), QPoint(499, 700))},
      {"top-right corner", hit({"t", "r"}), {700, 150}, QRect(QPoint(100, 150), QPoint(700, 499))},
      {"bottom-right corner", hit({"b", "r"}), {700, 800}, QRect(QPoint(100, 200), QPoint(700, 800))},
      {"corner with the width below the minimum",
       hit({"b", "r"}),
       {150, 800},
       QRect(QPoint(100, 200), QPoint(499, 800))},
      {"left edge beyond the right one", hit({"l"}), {600, 0}, QRect()},
      {"top edge beyond the bottom one", hit({"t"}), {0, 600}, QRect()},
  };
  for (const auto& row : rows) {
    // Two refusals must be told apart: a size below the minimum keeps the start value on that
    // axis, but an edge dragged beyond its opposite, such as left 600 against right 499, gives a
    // null rectangle.
    EXPECT_EQ(NcFramelessHelper::resizedGeometry(start, row.pressed, row.to, minimum), row.expected) << row.name;
  }
}

TEST(NcFramelessHelperTest, TitleStrip) {
  // The strip starts inside the 5 pixel border and is 400 - 2 * 5 = 390 wide. It covers columns 5
  // to 394 and rows 5 to 54, limits which the drag table below probes.
  EXPECT_EQ(NcFramelessHelper::titleStrip(QSize(400, 300)), QRect(5, 5, 390, 50));
}

// ---- Attached widgets ----

void sendMouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
  // The local position is worked out anew for each event, since an earlier event may have moved or
  // resized the widget.
  const QPointF local = widget->mapFromGlobal(QPointF(global));
  QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// A left drag from a point of the widget by an offset.
void drag(QWidget* widget, QPoint local, QPoint by, Qt::MouseButton button = Qt::LeftButton) {
  // Mapped once, before the press. Mapping again after a move would add the window's own shift to
  // the pointer's path.
  const QPoint global = widget->mapToGlobal(local);
  sendMouse(widget, QEvent::MouseButtonPress, global, button, button);
  // The halfway stop shows that distances from the press aren't added up: for an offset of 40 in
  // x, adding both moves would end at 60 instead of 40. As in real Qt moves, no button is named as
  // the cause, but the held one is passed as the button state.
  sendMouse(widget, QEvent::MouseMove, global + by / 2, Qt::NoButton, button);
  sendMouse(widget, QEvent::MouseMove, global + by, Qt::NoButton, button);
  sendMouse(widget, QEvent::MouseButtonRelease, global + by, button, Qt::NoButton);
}

void hoverAt(QWidget* widget, QPoint local) {
  QHoverEvent event(QEvent::HoverMove, QPointF(local), widget->mapToGlobal(QPointF(local)), QPointF(local));
  QApplication::sendEvent(widget, &event);
}

class AttachedWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->setMinimumSize(200, 150);
    window->setGeometry(100, 100, 400, 300);
    helper.attachWidget(window.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Read back after the window is exposed, so later comparisons use the geometry it really has.
    start = window->geometry();
  }

  // Declared before the window and so destroyed after it: the attached widget goes away while the
  // helper still exists.
  NcFramelessHelper helper;
  std::unique_ptr<QWidget> window;
  QRect start;
};

TEST_F(AttachedWidgetTest, DragOnTheTitleStripMovesTheWindow) {
  const struct {
    const char* name;
    QPoint press;
    Qt::MouseButton button;
    bool moves;
  } rows[] = {
      {"title strip", {200, 30}, Qt::LeftButton, true},
      {"title strip's lowest row", {200, 54}, Qt::LeftButton, true},
      {"title strip's last column", {394, 30}, Qt::LeftButton, true},
      {"below the strip", {200, 55}, Qt::LeftButton, false},
      {"body", {200, 200}, Qt::LeftButton, false},
      {"right button on the strip", {200, 30}, Qt::RightButton, false},
  };
  for (const auto& row : rows) {
    // Each row starts from the same place, because a row that moves the window would otherwise
    // shift the next one.
    window->setGeometry(start);
    drag(window.get(), row.press, QPoint(40, 25), row.button);
    EXPECT_EQ(window->geometry(), row.moves ? start.translated(40, 25) : start) << row.name;
  }
}

TEST_F(AttachedWidgetTest, DragOnTheBorderResizes) {
  // The dragged edge goes to the mouse: the window starts at (100, 100), its last pixel is (499, 399).
  const struct {
    const char* name;
    QPoint press;
    QPoint by;
    // The edge takes the pointer's coordinate instead of moving by the offset. Pressing at x = 397
    // is global 497, and 50 further is 547, not 499 + 50 = 549. The offset's y of 30 has no effect
    // on a right edge.
    QRect expected;
  } rows[] = {
      {"right edge", {397, 100}, {50, 30}, QRect(QPoint(100, 100), QPoint(547, 399))},
      // Row 5 also lies in the title strip; the border wins.
      {"top edge in the strip", {200, 5}, {30, -20}, QRect(QPoint(100, 85), QPoint(499, 399))},
      {"left edge in the strip", {5, 30}, {-10, 0}, QRect(QPoint(95, 100), QPoint(499, 399))},
      {"left edge past the minimum", {2, 100}, {300, 0}, QRect(QPoint(100, 100), QPoint(499, 399))},
      {"bottom-right corner", {399, 299}, {20, 10}, QRect(QPoint(100, 100), QPoint(519, 409))},
  };
  for (const auto& row : rows) {
    window->setGeometry(start);
    const QPoint global = window->mapToGlobal(row.press);
    sendMouse(window.get(), QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window.get(), QEvent::MouseMove, global + row.by, Qt::NoButton, Qt::LeftButton);
    sendMouse(window.get(), QEvent::MouseButtonRelease, global + row.by, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(window->geometry(), row.expected) << row.name;
  }
  // Dragged on past the minimum, the left edge stops where the last allowed move left it.
  window->setGeometry(start);
  const QPoint global = window->mapToGlobal(QPoint(2, 100));
  sendMouse(window.get(), QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
  // The press is at global x = 102. This move brings the left edge to 252, leaving a width of 499
  // - 252 + 1 = 248, above the minimum of 200. The next would bring it to 402 and a width of 98,
  // so it is refused and 252 remains.
  sendMouse(window.get(), QEvent::MouseMove, global + QPoint(150, 0), Qt::NoButton, Qt::LeftButton);
  sendMouse(window.get(), QEvent::MouseMove, global + QPoint(300, 0), Qt::NoButton, Qt::LeftButton);
  sendMouse(window.get(), QEvent::MouseButtonRelease, global + QPoint(300, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window->geometry(), QRect(QPoint(252, 100), QPoint(499, 399)));
}

TEST_F(AttachedWidgetTest, NothingMovesWhenSwitchedOff) {
  helper.setMovable(false);
  helper.setResizable(false);
  drag(window.get(), QPoint(200, 30), QPoint(40, 25));
  drag(window.get(), QPoint(397, 100), QPoint(50, 0));
  EXPECT_EQ(window->geometry(), start);
  // Switching resizing off must also suppress the resize cursor, not just the drag.
  hoverAt(window.get(), QPoint(397, 100));
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AttachedWidgetTest, CursorsOverTheBorder) {
  const struct {
    QPoint at;
    Qt::CursorShape shape;
  } rows[] = {
      {{397, 100}, Qt::SizeHorCursor}, {{2, 100}, Qt::SizeHorCursor},   {{200, 2}, Qt::SizeVerCursor},
      {{200, 298}, Qt::SizeVerCursor}, {{1, 1}, Qt::SizeFDiagCursor},   {{398, 298}, Qt::SizeFDiagCursor},
      {{398, 1}, Qt::SizeBDiagCursor}, {{1, 298}, Qt::SizeBDiagCursor}, {{200, 150}, Qt::ArrowCursor},
  };
  // The rows share one window without a reset. The last row lies in the middle, so it also checks
  // that the preceding diagonal cursor is taken back while the pointer is still inside.
  for (const auto& row : rows) {
    hoverAt(window.get(), row.at);
    EXPECT_EQ(window->cursor().shape(), row.shape) << row.at.x() << "," << row.at.y();
  }
  // A plain mouse move does the same, and leaving the window takes the cursor back.
  sendMouse(window.get(), QEvent::MouseMove, window->mapToGlobal(QPoint(397, 100)), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(window->cursor().shape(), Qt::SizeHorCursor);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(window.get(), &leave);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AttachedWidgetTest, NoResizeCursorWhileMaximised) {
  hoverAt(window.get(), QPoint(397, 100));
  // Requires the resize cursor to be set first, so the arrow expected later means it was taken
  // back and not that it was missing from the start.
  ASSERT_EQ(window->cursor().shape(), Qt::SizeHorCursor);
  window->setWindowState(Qt::WindowMaximized);
  hoverAt(window.get(), QPoint(2, 100));
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AttachedWidgetTest, RubberBandAppliesOnRelease) {
  helper.setRubberBandOnResize(true);
  const QPoint global = window->mapToGlobal(QPoint(397, 100));
  sendMouse(window.get(), QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
  sendMouse(window.get(), QEvent::MouseMove, global + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
  // With the band on, moves leave the window alone and the release applies the result: 100 + 397 +
  // 60 = 557 for the right edge.
  EXPECT_EQ(window->geometry(), start);
  sendMouse(window.get(), QEvent::MouseButtonRelease, global + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window->geometry(), QRect(QPoint(100, 100), QPoint(557, 399)));
  // Moving is not banded unless asked.
  drag(window.get(), QPoint(200, 30), QPoint(10, 10));
  EXPECT_EQ(window->pos(), QPoint(110, 110));
  // The two band settings are independent. Turning this one off leaves the move band alone
  // responsible for the delay checked next.
  helper.setRubberBandOnResize(false);
  helper.setRubberBandOnMove(true);
  const QRect before = window->geometry();
  const QPoint title = window->mapToGlobal(QPoint(200, 30));
  sendMouse(window.get(), QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
  sendMouse(window.get(), QEvent::MouseMove, title + QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(window->geometry(), before);
  sendMouse(window.get(), QEvent::MouseButtonRelease, title + QPoint(30, 30), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window->geometry(), before.translated(30, 30));
}

TEST(NcFramelessHelperTest, AttachKeepsTheWindowTypeAndDetachRestoresTheFlags) {
  QDialog dialog;
  const Qt::WindowFlags before = dialog.windowFlags();
  ASSERT_EQ(dialog.windowType(), Qt::Dialog);
  // Shown before attaching on purpose: changing window flags hides a widget in Qt, so the
  // visibility checks require it to be shown again after both attach and detach.
  dialog.show();
  NcFramelessHelper helper;
  helper.attachWidget(&dialog);
  EXPECT_TRUE(helper.isAttached(&dialog));
  EXPECT_EQ(dialog.windowType(), Qt::Dialog);
  EXPECT_EQ(dialog.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(dialog.hasMouseTracking());
  EXPECT_TRUE(dialog.testAttribute(Qt::WA_Hover));
  EXPECT_TRUE(dialog.isVisible());
  // A second attach must not record the frameless flags as the original ones, or the detach below
  // would fail to restore the flags saved in before.
  helper.attachWidget(&dialog);
  EXPECT_EQ(dialog.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
  helper.detachWidget(&dialog);
  EXPECT_FALSE(helper.isAttached(&dialog));
  EXPECT_EQ(dialog.windowFlags(), before);
  EXPECT_FALSE(dialog.hasMouseTracking());
  EXPECT_FALSE(dialog.testAttribute(Qt::WA_Hover));
  EXPECT_TRUE(dialog.isVisible());
  // Detaching a widget that is no longer attached has to be harmless.
  helper.detachWidget(&dialog);

  QWidget plain;
  helper.attachWidget(&plain);
  EXPECT_EQ(plain.windowType(), Qt::Window);
  // A widget that was hidden when attached must stay hidden.
  EXPECT_FALSE(plain.isVisible());
}

TEST(NcFramelessHelperTest, DetachedWidgetIsLeftAlone) {
  QWidget window;
  window.setGeometry(100, 100, 400, 300);
  NcFramelessHelper helper;
  helper.attachWidget(&window);
  helper.detachWidget(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect start = window.geometry();
  drag(&window, QPoint(200, 30), QPoint(40, 25));
  EXPECT_EQ(window.geometry(), start);
}

TEST(NcFramelessHelperTest, ForgetsADestroyedWidget) {
  auto helper = std::make_unique<NcFramelessHelper>();
  helper->setRubberBandOnResize(true);
  auto first = std::make_unique<QWidget>();
  auto second = std::make_unique<QWidget>();
  helper->attachWidget(first.get());
  helper->attachWidget(second.get());
  first->show();
  // After the reset this pointer dangles. It serves purely as a key for the lookup and must not be
  // dereferenced.
  QWidget* gone = first.get();
  first.reset();
  EXPECT_FALSE(helper->isAttached(gone));
  EXPECT_TRUE(helper->isAttached(second.get()));
  // A new widget at a reused address is a new attachment.
  auto third = std::make_unique<QWidget>();
  helper->attachWidget(third.get());
  EXPECT_TRUE(helper->isAttached(third.get()));
  // Destroying the helper detaches the widgets still attached, which shows in the frameless flag
  // being gone from both.
  helper.reset();
  EXPECT_FALSE(second->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(third->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(NcFramelessHelperTest, HelperDestroyedFirstLeavesTheWidgetWorking) {
  QWidget window;
  window.setGeometry(100, 100, 400, 300);
  {
    // The inner scope ends the helper's life while the window is shown and attached. Afterwards
    // the window must still become exposed, have its frame flags back and ignore a drag on the
    // former title strip.
    NcFramelessHelper helper;
    helper.attachWidget(&window);
    window.show();
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect start = window.geometry();
  drag(&window, QPoint(200, 30), QPoint(40, 25));
  EXPECT_EQ(window.geometry(), start);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
