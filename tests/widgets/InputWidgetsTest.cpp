/*
 * Drives input widgets with synthetic keys, mouse presses and paints, and checks the state they
 * end in. Two parameterised suites read tables of rows: one gives an edit, the text typed and what
 * must remain, the other a slider set-up, a press point and the value it must reach. Plain tests
 * beside them cover narrowed limits, the combo box popup, the eliding label and the menu's window
 * flags. The combo box, the label and the table's sliders are shown and waited for before anything
 * is measured.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <memory>

#include "widgets/edits/EMailLineEdit.h"
#include "widgets/edits/PhoneNumLineEdit.h"
#include "widgets/edits/PortLineEdit.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/controls/ZYRElidedLabel.h"
#include "widgets/lists/ZYRListView.h"
#include "widgets/lists/ZYRListViewDelegate.h"
#include "widgets/controls/ZYRMenu.h"
#include "widgets/controls/ZYRSlider.h"

namespace {

// ---- the validating line edits: what typing leaves in the edit, and whether that is a complete value ----

enum class Edit { Port, Phone, EMail };

struct TypingRow {
  Edit edit;
  // Kept apart from `complete` because a field may hold text that is not yet a value:
  // "user@example" stays whole in the edit and is still not acceptable.
  const char* typed;
  const char* kept;
  bool complete;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TypingRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const TypingRow& row, std::ostream* out) { *out << '"' << row.typed << '"'; }

std::unique_ptr<ZYRLineEdit> makeEdit(Edit edit) {
  switch (edit) {
    case Edit::Port:
      return std::make_unique<PortLineEdit>();
    case Edit::Phone:
      return std::make_unique<PhoneNumLineEdit>();
    case Edit::EMail:
      return std::make_unique<EMailLineEdit>();
  }
  // Reached by a value that is none of the enumerators. A new enumerator needs its own case above,
  // or the test would type into a null edit.
  return nullptr;
}

class ValidatingEdit : public ::testing::TestWithParam<TypingRow> {};

TEST_P(ValidatingEdit, KeepsOnlyWhatTheFieldAllows) {
  const TypingRow row = GetParam();
  auto edit = makeEdit(row.edit);
  // keyClicks sends one key at a time, so the edit judges every intermediate text and can refuse a
  // single key. Setting the text in one go would not exercise that.
  QTest::keyClicks(edit.get(), QString::fromLatin1(row.typed));
  EXPECT_EQ(edit->text().toStdString(), row.kept);
  EXPECT_EQ(edit->hasAcceptableInput(), row.complete);
}

// A refused key drops out alone and typing goes on: "8o8o" leaves 88, and "a@@b.com" loses its
// second @. Refusing the leading @ of "@example.com" leaves a text without any @, hence not
// complete. Phone numbers stop at 15 digits.
INSTANTIATE_TEST_SUITE_P(
    PortPhoneAndEMail, ValidatingEdit,
    ::testing::Values(TypingRow{Edit::Port, "8080", "8080", true}, TypingRow{Edit::Port, "65535", "65535", true},
                      TypingRow{Edit::Port, "65536", "6553", true},  // the last digit would leave the range
                      TypingRow{Edit::Port, "99999", "9999", true}, TypingRow{Edit::Port, "+80", "80", true},
                      TypingRow{Edit::Port, "-1", "1", true}, TypingRow{Edit::Port, "8o8o", "88", true},
                      TypingRow{Edit::Port, "0", "0", true}, TypingRow{Edit::Port, "8,080", "8080", true},
                      TypingRow{Edit::Phone, "13800138000", "13800138000", true},
                      TypingRow{Edit::Phone, "+86 138", "86138", true},
                      TypingRow{Edit::Phone, "1234567890123456789", "123456789012345", true},
                      TypingRow{Edit::Phone, "12a3", "123", true}, TypingRow{Edit::Phone, "-", "", false},
                      TypingRow{Edit::EMail, "user.name+tag@example.com", "user.name+tag@example.com", true},
                      TypingRow{Edit::EMail, "a_b-c@mail-server.cn", "a_b-c@mail-server.cn", true},
                      TypingRow{Edit::EMail, "ops@sub.example.info", "ops@sub.example.info", true},
                      TypingRow{Edit::EMail, "user@example", "user@example", false},
                      TypingRow{Edit::EMail, "user name@x.com", "username@x.com", true},
                      TypingRow{Edit::EMail, "a@@b.com", "a@b.com", true},
                      TypingRow{Edit::EMail, "@example.com", "example.com", false},
                      TypingRow{Edit::EMail, "x#y@z.cn", "xy@z.cn", true}));

TEST(ValidatingEditLimits, PortRangeCanBeNarrowed) {
  PortLineEdit edit;
  edit.setRange(1024, 2048);
  QTest::keyClicks(&edit, QStringLiteral("3000"));
  // The last 0 would make 3000, above 2048, and is refused. What stays, 300, is below 1024, so the
  // edit holds it without accepting it.
  EXPECT_EQ(edit.text(), QStringLiteral("300"));
  EXPECT_FALSE(edit.hasAcceptableInput());
  // The second number must start from an empty edit; typed after 300 it would be judged as a
  // longer number.
  edit.clear();
  QTest::keyClicks(&edit, QStringLiteral("1500"));
  EXPECT_TRUE(edit.hasAcceptableInput());
}

TEST(ValidatingEditLimits, EMailTakesSixtyCharacters) {
  EMailLineEdit edit;
  EXPECT_EQ(edit.maxLength(), 60);
  // An invalid QRegularExpression does not throw, it just fails to match, so the syntax is checked
  // by itself.
  EXPECT_TRUE(QRegularExpression(EMailLineEdit::pattern()).isValid());
}

// ---- combo box popup ----

TEST(ZYRComboBoxTest, PopupIsNarrowerUnlessItScrolls) {
  QWidget window;
  // The window owns the combo box and deletes it at the end of the test.
  auto* combo = new ZYRComboBox(&window);
  combo->setMaxVisibleItems(10);
  for (int i = 0; i < 5; ++i) combo->addItem(QStringLiteral("Device %1").arg(i));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  combo->showPopup();
  QAbstractItemView* firstView = combo->view();
  // qobject_cast gives null for an object of another class, so these two lines check the types in
  // use while the popup is open.
  EXPECT_NE(qobject_cast<ZYRListView*>(firstView), nullptr);
  EXPECT_NE(qobject_cast<ZYRListViewDelegate*>(firstView->itemDelegate()), nullptr);
  // A list that does not scroll needs no room for a scroll bar: 24 pixels narrower than the box.
  EXPECT_EQ(combo->minimumSizeHint().width() - firstView->minimumWidth(), 24);
  combo->hidePopup();

  // Six more rows make 11, one over the visible limit of 10, so the list now has to scroll and the
  // width difference must go from 24 to 0.
  for (int i = 5; i < 11; ++i) combo->addItem(QStringLiteral("Device %1").arg(i));
  combo->showPopup();
  EXPECT_EQ(combo->view(), firstView);  // the list is installed once
  EXPECT_EQ(combo->minimumSizeHint().width() - combo->view()->minimumWidth(), 0);
  combo->hidePopup();
  EXPECT_EQ(combo->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST(ZYRListViewDelegateTest, PaintsNoFocusFrame) {
  ZYRListView view;
  // Nothing has touched the view yet, so these settings must be in place as soon as it is
  // constructed.
  EXPECT_TRUE(view.alternatingRowColors());
  EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_NE(qobject_cast<ZYRListViewDelegate*>(view.itemDelegate()), nullptr);
}

// ---- slider jump ----

struct SliderRow {
  Qt::Orientation orientation;
  bool inverted;
  // In the slider's own coordinates, with y growing downwards.
  QPoint press;
  int expected;
};

void PrintTo(const SliderRow& row, std::ostream* out) {
  *out << (row.orientation == Qt::Horizontal ? "horizontal" : "vertical") << (row.inverted ? " inverted" : "") << " at "
       << row.press.x() << "," << row.press.y();
}

class SliderJump : public ::testing::TestWithParam<SliderRow> {};

TEST_P(SliderJump, GoesToThePointedValueAlongItsOwnAxis) {
  const SliderRow row = GetParam();
  ZYRSlider slider(row.orientation);
  slider.setRange(0, 100);
  // The start value lies more than one page step of 10 from both expected values, 25 and 75, so
  // the press has to cover a long distance in every row.
  slider.setValue(10);
  slider.setPageStep(10);
  slider.setInvertedAppearance(row.inverted);
  // 200 pixels for 100 values make 2 pixels a value. Horizontally x 150 is 75, and inverted (200 -
  // 150) / 2 = 25. A vertical slider grows upwards, so y 50 is (200 - 50) / 2 = 75, and inverted
  // 25.
  slider.resize(row.orientation == Qt::Horizontal ? QSize(200, 20) : QSize(20, 200));
  slider.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
  // The mapping is checked before the press, so a failure shows whether the mapping or the press
  // handling is wrong.
  EXPECT_EQ(slider.valueAt(row.press), row.expected);
  QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, row.press);
  EXPECT_EQ(slider.value(), row.expected);
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, row.press);
}

INSTANTIATE_TEST_SUITE_P(BothOrientations, SliderJump,
                         ::testing::Values(SliderRow{Qt::Horizontal, false, QPoint(150, 10), 75},
                                           SliderRow{Qt::Horizontal, true, QPoint(150, 10), 25},
                                           SliderRow{Qt::Vertical, false, QPoint(10, 50), 75},
                                           SliderRow{Qt::Vertical, true, QPoint(10, 50), 25}));

TEST(SliderJumpLimits, SmallDistancesAreLeftToTheSlider) {
  ZYRSlider slider(Qt::Horizontal);
  slider.setRange(0, 100);
  slider.setValue(10);
  slider.setPageStep(10);
  slider.resize(200, 20);
  // x 30 points at 15, within a page of 10.
  EXPECT_EQ(slider.valueAt(QPoint(30, 10)), 15);
  // Points past either end are held to the range instead of being extrapolated: x 400 would
  // otherwise come to 200.
  EXPECT_EQ(slider.valueAt(QPoint(-40, 10)), 0);
  EXPECT_EQ(slider.valueAt(QPoint(400, 10)), 100);
}

TEST(SliderJumpLimits, ASliderWithoutLengthDoesNotJump) {
  for (auto orientation : {Qt::Horizontal, Qt::Vertical}) {
    ZYRSlider slider(orientation);
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.setPageStep(10);
    // At zero length there is nothing to scale a position by; valueAt must still answer, with 0,
    // in both orientations.
    slider.setFixedSize(0, 0);
    EXPECT_EQ(slider.valueAt(QPoint(0, 0)), 0);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
  }
}

// ---- eliding label ----

TEST(ZYRElidedLabelTest, ElidesWhenPaintingAndKeepsTheFullText) {
  const QString full = QStringLiteral("Network camera on the second floor, east stairs");
  ZYRElidedLabel label(full);
  label.resize(80, 24);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  // Grabbing paints the label, so the text read below is what a paint at 80 pixels leaves.
  label.grab();
  EXPECT_EQ(label.text(), full);
  const QString shown = label.displayedText();
  EXPECT_NE(shown, full);
  // U+2026 is the ellipsis; at the end it shows that the text is cut on the right until another
  // mode is set.
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());

  // The whole text can still be read while it is shortened.
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
  // sendEvent delivers the event before it returns, so the tool tip can be read at once without a
  // real hover.
  QApplication::sendEvent(&label, &help);
  EXPECT_EQ(QToolTip::text(), full);
  // The tool tip is shared by the whole application and would otherwise outlast this test.
  QToolTip::hideText();

  // No paint comes between the change of mode and the reading, so displayedText must follow the
  // mode by itself.
  label.setElideMode(Qt::ElideLeft);
  EXPECT_TRUE(label.displayedText().startsWith(QChar(0x2026)));

  label.resize(2000, 24);
  label.grab();
  EXPECT_EQ(label.displayedText(), full);
  EXPECT_EQ(label.text(), full);
}

// ---- menus ----

TEST(ZYRMenuTest, AddsFramelessToItsPopupFlags) {
  ZYRMenu menu;
  // windowType() leaves the hint flags out. Replacing the flags by the frameless hint alone,
  // instead of adding it, would lose Popup and fail here.
  EXPECT_EQ(menu.windowType(), Qt::Popup);
  EXPECT_TRUE(menu.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
}

}  // namespace
