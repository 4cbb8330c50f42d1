/*
 * Clicks, presses and hovers a ToolButton 120 pixels wide and checks whether a click goes to the
 * button or opens its menu, where the menu appears, and when the separator bar is drawn. The
 * fixture supplies a shown window and a button with two menu entries. Tests about opening the menu
 * set up a MenuWatcher before they touch the button, since an open menu holds the caller in its
 * own event loop until something closes it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "WidgetTestSupport.h"
#include "widgets/buttons/ToolButton.h"
#include "widgets/controls/ZYRMenu.h"

namespace {

const QColor kSeparator(61, 64, 69);

// Notes where the menu was each time it opened, and closes it again, so that the menu's own event loop ends. A
// menu still open after the time limit is closed too: a hang fails instead of stalling.
class MenuWatcher : public QObject {
 public:
  explicit MenuWatcher(QMenu* menu) : menu_(menu) {
    // The watcher is not the menu's child; as a local of the test it goes first, and Qt then drops
    // the filter.
    menu->installEventFilter(this);
    limit_.setSingleShot(true);
    limit_.setInterval(5000);
    QObject::connect(&limit_, &QTimer::timeout, menu, &QMenu::close);
  }

  int opened = 0;
  QPoint position;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      limit_.start();
      // Queued, because the Show event comes before the menu's loop is running; the zero timer
      // fires inside that loop, where closing the menu ends it.
      QTimer::singleShot(0, menu_, [this] {
        ++opened;
        position = menu_->geometry().topLeft();
        menu_->close();
      });
    }
    // False lets the menu handle the event itself.
    return false;
  }

 private:
  QMenu* menu_;
  QTimer limit_;
};

class ToolButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(400, 300);
    button = new ToolButton(QStringLiteral("Refresh"), true, &window);
    button->setGeometry(30, 40, 120, 30);
    button->menu()->addAction(QStringLiteral("5 s"));
    button->menu()->addAction(QStringLiteral("10 s"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  QWidget window;
  ToolButton* button = nullptr;
};

TEST_F(ToolButtonTest, ArrowStripOpensTheMenuBelowTheButton) {
  MenuWatcher watcher(button->menu());
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  // Returns once the menu is closed again, so the count can be read straight away.
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(110, 15));
  EXPECT_EQ(watcher.opened, 1);
  // Left edge 24 pixels in from the button's right edge, just under it.
  EXPECT_EQ(watcher.position, button->mapToGlobal(QPoint(96, 30)));
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_FALSE(button->isDown());
}

TEST_F(ToolButtonTest, BodyClicksWithoutOpeningTheMenu) {
  MenuWatcher watcher(button->menu());
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  // 96 is where the menu's left edge would be (120 - 24), and it still belongs to the body.
  for (int x : {5, 50, 96}) QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(x, 15));
  EXPECT_EQ(clicked.count(), 3);
  EXPECT_EQ(watcher.opened, 0);
}

TEST_F(ToolButtonTest, ShowMenuPlacesTheMenuLikeTheArrow) {
  MenuWatcher watcher(button->menu());
  button->showMenu();
  EXPECT_EQ(watcher.opened, 1);
  EXPECT_EQ(watcher.position, button->mapToGlobal(QPoint(96, 30)));
}

TEST_F(ToolButtonTest, HoverAndPressShowTheSeparatorBeforeTheArrow) {
  // The 2-pixel bar sits 26 pixels in from the right edge.
  const QRect bar(120 - 26, 0, 2, 30);
  // Checked before the hover too, or a bar that is always drawn would pass.
  EXPECT_FALSE(widgettest::hasPixel(widgettest::picture(button), kSeparator, bar));
  widgettest::hover(button, QPoint(50, 15));
  EXPECT_TRUE(widgettest::hasPixel(widgettest::picture(button), kSeparator, bar));

  ToolButton plain(QStringLiteral("Refresh"), false, &window);
  // The same size as the fixture's button, so the same bar rectangle applies.
  plain.setGeometry(30, 100, 120, 30);
  plain.show();
  EXPECT_EQ(plain.menu(), nullptr);
  widgettest::hover(&plain, QPoint(50, 15));
  QTest::mousePress(&plain, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
  EXPECT_FALSE(widgettest::hasPixel(widgettest::picture(&plain), kSeparator, bar));
  QTest::mouseRelease(&plain, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
}

TEST_F(ToolButtonTest, PressedBodyShowsTheSeparatorUntilReleased) {
  const QRect bar(120 - 26, 0, 2, 30);
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
  EXPECT_TRUE(widgettest::hasPixel(widgettest::picture(button), kSeparator, bar));
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
  // The mouse may still count as over the button, and hovering alone draws the bar. Clearing the
  // attribute leaves the released state to be judged by itself.
  button->setAttribute(Qt::WA_UnderMouse, false);
  EXPECT_FALSE(widgettest::hasPixel(widgettest::picture(button), kSeparator, bar));
}

}  // namespace
