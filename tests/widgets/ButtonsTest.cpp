/*
 * Drives the button widgets with synthetic Qt events and reads back what a user would notice:
 * cursor, style sheet, rendered picture, child label geometry and emitted signals. The hover
 * helpers deliver their events synchronously, so a check can follow on the next line without
 * running the event loop. The two label buttons share one parameterised fixture, which builds and
 * shows a new widget for a test before its body starts. Layout checks compute their expected
 * positions from the label's real font metrics, because text width and height differ between
 * platforms.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "WidgetTestSupport.h"
#include "widgets/buttons/BoardButton.h"
#include "widgets/buttons/HeaderButton.h"
#include "widgets/buttons/IconButton.h"
#include "widgets/buttons/LinkButton.h"
#include "widgets/buttons/TextBesideIconButton.h"
#include "widgets/buttons/TextUnderIconButton.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/buttons/ZYRLinkButton.h"

namespace {

// Delivers the event straight to the widget, so the real mouse pointer stays where it is. The
// global position is mapped from the local point (2, 2) to keep both consistent.
void enter(QWidget* widget) {
  QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
}

// The two buttons match in text, size and style sheet, so focus is the one intended difference
// between their pictures. Equal pictures therefore mean that no focus mark is drawn.
TEST(ZYRButtonTest, FocusDoesNotShow) {
  QWidget window;
  auto* focused = new ZYRButton(QStringLiteral("OK"), &window);
  auto* other = new ZYRButton(QStringLiteral("OK"), &window);
  for (ZYRButton* b : {focused, other}) b->setStyleSheet(QStringLiteral("ZYRButton { background: rgb(157,167,180); }"));
  focused->setGeometry(0, 0, 84, 30);
  other->setGeometry(0, 40, 84, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A widget reports keyboard focus only while its window is active, so without this the
  // hasFocus() precondition could fail.
  QApplication::setActiveWindow(&window);
  focused->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(focused->hasFocus());
  EXPECT_EQ(widgettest::picture(focused), widgettest::picture(other));
}

TEST(HeaderButtonTest, FixedSizeAndArrowCursorOnEntry) {
  HeaderButton button;
  EXPECT_EQ(button.size(), QSize(32, 33));
  // An arrow is also the default cursor. Setting a different shape first makes the check prove
  // that entering changes it.
  button.setCursor(Qt::SplitHCursor);
  enter(&button);
  EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
}

TEST(CommandButtons, ShowTheHandWhileTheMouseIsOver) {
  LinkButton link(QStringLiteral("restore"));
  BoardButton board(QStringLiteral("image"));
  ZYRLinkButton zyrLink(QStringLiteral("web"));
  // The list type is spelled out because the three pointers have different types, from which a
  // braced list can't deduce a common one.
  for (QWidget* button : std::initializer_list<QWidget*>{&link, &board, &zyrLink}) {
    enter(button);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << button->metaObject()->className();
    leave(button);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor) << button->metaObject()->className();
  }
}

// The signals differ in what they carry: LinkButton sends a pointer to itself, the other two send
// the id string given as second constructor argument.
TEST(CommandButtons, SendTheirIdWhenClicked) {
  LinkButton link(QStringLiteral("Restore"), QStringLiteral("restore"));
  BoardButton board(QStringLiteral("Image"), QStringLiteral("image"));
  ZYRLinkButton zyrLink(QStringLiteral("Web"), QStringLiteral("web"));
  QSignalSpy linkSpy(&link, &LinkButton::sig_CMDIDSel);
  QSignalSpy boardSpy(&board, &BoardButton::sig_CMDIDSel);
  QSignalSpy zyrLinkSpy(&zyrLink, &ZYRLinkButton::sig_CMDIDSel);
  link.click();
  board.click();
  zyrLink.click();
  // The count is asserted, not merely expected, because front() on an empty spy is undefined
  // behaviour.
  ASSERT_EQ(linkSpy.count(), 1);
  EXPECT_EQ(linkSpy.front().front().value<LinkButton*>(), &link);
  ASSERT_EQ(boardSpy.count(), 1);
  EXPECT_EQ(boardSpy.front().front().toString(), QStringLiteral("image"));
  ASSERT_EQ(zyrLinkSpy.count(), 1);
  EXPECT_EQ(zyrLinkSpy.front().front().toString(), QStringLiteral("web"));
}

TEST(BoardButtonTest, HoverSheetWaitsForTheMouse) {
  BoardButton board(QStringLiteral("image"));
  board.setHoverStyleSheet(QStringLiteral("BoardButton { color: white; }"));
  // Setting the hover sheet while the mouse is outside must leave the current sheet alone, whereas
  // the normal sheet set next takes effect at once.
  EXPECT_TRUE(board.styleSheet().isEmpty());
  board.setNormalStyleSheet(QStringLiteral("BoardButton { color: grey; }"));
  EXPECT_EQ(board.styleSheet(), QStringLiteral("BoardButton { color: grey; }"));
  enter(&board);
  EXPECT_EQ(board.styleSheet(), QStringLiteral("BoardButton { color: white; }"));
  leave(&board);
  EXPECT_EQ(board.styleSheet(), QStringLiteral("BoardButton { color: grey; }"));
}

TEST(ZYRLinkButtonTest, IsExactlyAsLargeAsItsText) {
  QWidget window;
  auto* button = new ZYRLinkButton(QStringLiteral("Open"), QStringLiteral("web"), &window);
  button->setStyleSheet(QStringLiteral("ZYRLinkButton { font: 20px; }"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Font and text are read at call time, so the same lambda serves before and after setText().
  auto fits = [button] {
    const QFontMetrics metrics(button->font());
    return button->size() == QSize(metrics.horizontalAdvance(button->text()), metrics.height());
  };
  // Confirms that the 20 pixel font from the sheet has arrived; otherwise the size check could
  // pass with the default font.
  EXPECT_EQ(button->font().pixelSize(), 20);
  EXPECT_TRUE(fits());
  const int before = button->width();
  button->setText(QStringLiteral("Open the device's web page"));
  EXPECT_TRUE(fits());
  EXPECT_GT(button->width(), before);

  // Built without a text, it keeps the size it is given.
  ZYRLinkButton bare(QStringLiteral("id"));
  bare.resize(50, 20);
  bare.show();
  EXPECT_EQ(bare.size(), QSize(50, 20));
}

TEST(IconButtonTest, CentresItsEighteenPixelIcon) {
  IconButton button(QStringLiteral(":/skin/info.png"));
  button.resize(40, 30);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  auto* icon = button.findChild<QLabel*>();
  ASSERT_NE(icon, nullptr);
  // The icon is centred in the 40 by 30 button: (40 - 18) / 2 = 11 and (30 - 18) / 2 = 6.
  EXPECT_EQ(icon->geometry(), QRect(11, 6, 18, 18));
  EXPECT_EQ(button.iconPath(), QStringLiteral(":/skin/info.png"));
}

// ---- label buttons ----

using MakeLabelButton = std::function<std::unique_ptr<LabelButton>()>;

// The parameter is a factory instead of a widget, since the suite keeps its parameters across
// tests while each test needs a fresh button in its initial look.
class LabelButtonTest : public ::testing::TestWithParam<MakeLabelButton> {
 protected:
  void SetUp() override {
    // The first call fetches the factory, the second runs it.
    button = GetParam()();
    // The size matters to the click test: (10, 10) lies inside 150 by 60, while x = 300 lies
    // outside.
    button->resize(150, 60);
    button->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button.get()));
    // The window may open under the cursor.
    leave(button.get());
  }
  std::unique_ptr<LabelButton> button;
};

TEST_P(LabelButtonTest, ClicksOnlyWhenReleasedInside) {
  QSignalSpy clicked(button.get(), &LabelButton::clicked);
  EXPECT_EQ(button->look(), LabelButton::Look::Normal);
  enter(button.get());
  EXPECT_EQ(button->look(), LabelButton::Look::Hover);
  QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(button->look(), LabelButton::Look::Pressed);
  QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
  EXPECT_EQ(clicked.count(), 0);
  // Releasing outside sends no click and leaves the look at Pressed. The next press starts from
  // that state and must still give a normal click.
  EXPECT_EQ(button->look(), LabelButton::Look::Pressed);
  QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(button->look(), LabelButton::Look::Hover);
  leave(button.get());
  EXPECT_EQ(button->look(), LabelButton::Look::Normal);
}

TEST_P(LabelButtonTest, DisabledKeepsItsLookAndSendsNothing) {
  QSignalSpy clicked(button.get(), &LabelButton::clicked);
  button->setEnabled(false);
  EXPECT_EQ(button->look(), LabelButton::Look::Disabled);
  // Qt hands a disabled widget no mouse presses; entering, leaving and losing focus still arrive.
  enter(button.get());
  EXPECT_EQ(button->look(), LabelButton::Look::Disabled);
  leave(button.get());
  // Focus loss is sent by hand, as a further event that might reset the look to Normal while the
  // button is disabled.
  QFocusEvent focusOut(QEvent::FocusOut);
  QApplication::sendEvent(button.get(), &focusOut);
  EXPECT_EQ(button->look(), LabelButton::Look::Disabled);
  EXPECT_EQ(clicked.count(), 0);
  button->setEnabled(true);
  EXPECT_EQ(button->look(), LabelButton::Look::Normal);
}

TEST_P(LabelButtonTest, ReapplyingTheLookInForceChangesNoSheet) {
  enter(button.get());
  // The sheet is compared as text, so a repeated enter that appended to it would be caught.
  const QString sheet = button->styleSheet();
  enter(button.get());
  EXPECT_EQ(button->styleSheet(), sheet);
}

// Runs the whole fixture for both classes. The explicit wrapper gives the two lambdas, whose types
// differ, one common parameter type.
INSTANTIATE_TEST_SUITE_P(BesideAndUnder, LabelButtonTest,
                         ::testing::Values(MakeLabelButton([] {
                                             return std::make_unique<TextBesideIconButton>(
                                                 QStringLiteral(":/skin/divide_open.png"), QStringLiteral("Preview"));
                                           }),
                                           MakeLabelButton([] {
                                             return std::make_unique<TextUnderIconButton>(
                                                 QStringLiteral(":/skin/update.png"), QStringLiteral("Upgrade"));
                                           })));

TEST(LabelButtonLayout, BesideCentresIconAndTextAsOneGroup) {
  TextBesideIconButton button(QStringLiteral(":/skin/divide_open.png"), QStringLiteral("Preview"));
  button.resize(200, 50);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  // Children are listed in the order they were added to the parent, so the indexes below require
  // the icon label to come before the text label.
  const auto labels = button.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(labels.size(), 2);
  QLabel* icon = labels[0];
  QLabel* text = labels[1];
  const QFontMetrics metrics(text->font());
  const int tw = metrics.horizontalAdvance(QStringLiteral("Preview"));
  // Icon, 14 pixel gap and text are centred as a block. With a text width of 50, the icon starts
  // at (200 - 32 - 50 - 14) / 2 = 52 and the text at 52 + 32 + 14 = 98, leaving 52 pixels on the
  // right too.
  EXPECT_EQ(icon->geometry(), QRect((200 - 32 - tw - 14) / 2, (50 - 32) / 2, 32, 32));
  EXPECT_EQ(text->pos(), QPoint((200 - 32 - tw - 14) / 2 + 32 + 14, (50 - metrics.height()) / 2));
}

TEST(LabelButtonLayout, UnderPutsTheIconOverTheText) {
  TextUnderIconButton button(QStringLiteral(":/skin/update.png"), QStringLiteral("Upgrade"));
  button.resize(100, 80);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  const auto labels = button.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(labels.size(), 2);
  const QFontMetrics metrics(labels[1]->font());
  const int th = metrics.height();
  const int tw = metrics.horizontalAdvance(QStringLiteral("Upgrade"));
  // Vertically the two labels form one block with a 6 pixel gap; horizontally each is centred by
  // itself. With a text height of 16, top is (80 - 22 - 16 - 6) / 2 = 18 and the text starts at 18
  // + 22 + 6 = 46.
  const int top = (80 - 22 - th - 6) / 2;
  EXPECT_EQ(labels[0]->geometry(), QRect((100 - 22) / 2, top, 22, 22));
  EXPECT_EQ(labels[1]->pos(), QPoint((100 - tw) / 2, top + 22 + 6));
}

}  // namespace
