/*
 * Tests a delegate, a tree and a header view at three levels: events handed straight to the
 * delegate, mouse and key input sent to a shown tree, and the geometry of widgets laid over header
 * sections. The delegate tests need no window and compare with literal rectangles and a generated
 * table of outcomes. The tree and header tests start from fixtures that fill and show a fresh
 * tree, because cell rectangles and clicks depend on a laid-out viewport. Two paint tests grab the
 * viewport and look for exact colours of the skin images at places worked out from cell
 * rectangles.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>

#include "WidgetTestSupport.h"
#include "widgets/lists/CheckBoxHeaderView.h"
#include "widgets/buttons/HeaderButton.h"
#include "widgets/lists/VistaDelegate.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace {

// Whether the tooltip shows that text, within a bounded wait for it to come up.
bool waitForTip(const QString& text) {
  // Both the visibility and the text are needed: a tooltip left over from something else would
  // satisfy the first alone.
  return widgettest::processUntil([&] { return QToolTip::isVisible() && QToolTip::text() == text; }, 3000);
}

// ---- The delegate's editor events ----

// The delegate's protected entry point, as the view calls it.
class DelegateProbe : public VistaDelegate {
 public:
  // The using-declaration below makes the protected editorEvent() public, so that tests can call
  // it without a view.
  DelegateProbe() : VistaDelegate(nullptr) {}
  using VistaDelegate::editorEvent;
};

// Away from the origin on purpose, so a box computed without the cell's own x and y would miss.
// Its box starts at x 10 + 19 = 29 and y 40 + (31 - 13) / 2 - 2 = 47.
const QRect kCell(10, 40, 200, 31);

// One event and its expected outcome. The two results are independent: consumed is what
// editorEvent() returns, after is the item's state, and a right press on the box is consumed yet
// leaves the state as it was.
struct EditorRow {
  std::string name;
  QEvent::Type type;
  Qt::MouseButton button;
  QPoint point;
  Qt::CheckState before;
  bool consumed;
  Qt::CheckState after;
};

// Where the check box of a cell stands: 17 by 17 pixels, 19 pixels in from the cell's left, its top 2 pixels above
// that of a 13-pixel indicator centred in the cell's height.
QRect expectedBox(const QRect& cell) { return QRect(cell.x() + 19, cell.y() + (cell.height() - 13) / 2 - 2, 17, 17); }

// The boxes are written out as numbers, so the formula is checked against values that do not come
// from it. The 34-pixel cell covers the rounding: (34 - 13) / 2 is 10, which puts the box at 100 +
// 10 - 2 = 108. The cell at x -30 stands for one scrolled partly out of view.
TEST(VistaDelegateTest, CheckBoxStandsAtItsPlaceInTheCell) {
  EXPECT_EQ(VistaDelegate::kCheckBoxSize, 17);
  const struct {
    QRect cell;
    QRect box;
  } rows[] = {
      {kCell, QRect(29, 47, 17, 17)},
      {QRect(0, 0, 120, 31), QRect(19, 7, 17, 17)},
      {QRect(5, 100, 80, 34), QRect(24, 108, 17, 17)},
      {QRect(-30, 0, 200, 20), QRect(-11, 1, 17, 17)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(VistaDelegate::checkBoxRect(row.cell), row.box) << row.cell.x() << "," << row.cell.y();
    // The tree tests aim their clicks with expectedBox(), so it has to agree with the same numbers
    // as the delegate.
    EXPECT_EQ(expectedBox(row.cell), row.box);
  }
}

// Crosses 7 events, 6 points and 3 states into 126 rows. Hits are the extreme corners of the box
// and misses lie one pixel outside each side, so an edge that is off by one fails.
std::vector<EditorRow> editorRows() {
  // The box of kCell spans x 29..45 and y 47..63.
  const QRect box(29, 47, 17, 17);
  const struct {
    const char* name;
    QPoint point;
    bool inside;
  } points[] = {
      {"top-left of the box", box.topLeft(), true},
      {"bottom-right of the box", box.bottomRight(), true},
      {"left of the box", QPoint(box.left() - 1, box.center().y()), false},
      {"right of the box", QPoint(box.right() + 1, box.center().y()), false},
      {"above the box", QPoint(box.center().x(), box.top() - 1), false},
      {"below the box", QPoint(box.center().x(), box.bottom() + 1), false},
  };
  const struct {
    const char* name;
    QEvent::Type type;
    Qt::MouseButton button;
  } events[] = {
      {"left release", QEvent::MouseButtonRelease, Qt::LeftButton},
      {"right release", QEvent::MouseButtonRelease, Qt::RightButton},
      {"middle release", QEvent::MouseButtonRelease, Qt::MiddleButton},
      {"left press", QEvent::MouseButtonPress, Qt::LeftButton},
      {"right press", QEvent::MouseButtonPress, Qt::RightButton},
      {"left double click", QEvent::MouseButtonDblClick, Qt::LeftButton},
      {"move", QEvent::MouseMove, Qt::NoButton},
  };
  const Qt::CheckState states[] = {Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked};
  std::vector<EditorRow> rows;
  for (const auto& e : events) {
    for (const auto& p : points) {
      for (Qt::CheckState state : states) {
        // All three conditions must hold for a change of state, while consumption depends on the
        // point alone: every listed event inside the box is consumed, whatever its type or button.
        const bool toggles = p.inside && e.type == QEvent::MouseButtonRelease && e.button == Qt::LeftButton;
        // A partly checked item goes to checked, not to unchecked; only a checked one is cleared.
        // The cycle thus never leads back to the partial state.
        const Qt::CheckState after = !toggles ? state : state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        rows.push_back({std::string(e.name) + " at " + p.name + " from " + std::to_string(int(state)), e.type, e.button,
                        p.point, state, p.inside, after});
      }
    }
  }
  return rows;
}

// The enabled flag is required: without it the delegate refuses the event, which the "disabled
// view" case of IgnoresItemsThatCannotBeChecked relies on.
QStyleOptionViewItem cellOption() {
  QStyleOptionViewItem option;
  option.rect = kCell;
  option.state = QStyle::State_Enabled;
  return option;
}

// One delegate and one item serve all rows, so the state is set anew before each event; otherwise
// a toggle in one row would become the starting state of the next.
TEST(VistaDelegateTest, ToggleOnlyByLeftReleaseOnTheBox) {
  QStandardItemModel model(1, 1);
  auto* item = new QStandardItem(QStringLiteral("IPC"));
  item->setCheckable(true);
  model.setItem(0, 0, item);
  DelegateProbe delegate;
  for (const EditorRow& row : editorRows()) {
    item->setCheckState(row.before);
    QMouseEvent event(row.type, QPointF(row.point), QPointF(row.point), row.button,
                      row.type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(row.button), Qt::NoModifier);
    EXPECT_EQ(delegate.editorEvent(&event, &model, cellOption(), item->index()), row.consumed) << row.name;
    EXPECT_EQ(item->checkState(), row.after) << row.name;
  }
}

// Each case takes away one condition for toggling and aims a left release at the middle of the
// box, a spot that does toggle otherwise. The refusal can then only come from the change. Unlike a
// miss by button, it also shows in the return value, which is false even inside the box.
TEST(VistaDelegateTest, IgnoresItemsThatCannotBeChecked) {
  const struct {
    const char* name;
    std::function<void(QStandardItem*, QStyleOptionViewItem&)> change;
  } rows[] = {
      {"not checkable", [](QStandardItem* i, QStyleOptionViewItem&) { i->setCheckable(false); }},
      {"disabled item", [](QStandardItem* i, QStyleOptionViewItem&) { i->setEnabled(false); }},
      {"disabled view", [](QStandardItem*, QStyleOptionViewItem& o) { o.state &= ~QStyle::State_Enabled; }},
      {"no check state", [](QStandardItem* i, QStyleOptionViewItem&) { i->setData(QVariant(), Qt::CheckStateRole); }},
  };
  const QPoint inside = expectedBox(kCell).center();
  for (const auto& row : rows) {
    // A new model for each case keeps one change from leaking into the next.
    QStandardItemModel model(1, 1);
    auto* item = new QStandardItem(QStringLiteral("IPC"));
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    model.setItem(0, 0, item);
    QStyleOptionViewItem option = cellOption();
    row.change(item, option);
    // Read after the change, since the "no check state" case removes the value: the comparison
    // then also proves that the delegate does not put a state back.
    const QVariant before = item->data(Qt::CheckStateRole);
    DelegateProbe delegate;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inside), QPointF(inside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    EXPECT_FALSE(delegate.editorEvent(&release, &model, option, item->index())) << row.name;
    EXPECT_EQ(item->data(Qt::CheckStateRole), before) << row.name;
  }
}

// Qt's stock item delegates toggle a checkable item on Space and Select. The item here is
// checkable and enabled, so a fall-through to that behaviour would show as a changed state or a
// true result.
TEST(VistaDelegateTest, KeysNeverToggle) {
  QStandardItemModel model(1, 1);
  auto* item = new QStandardItem(QStringLiteral("IPC"));
  item->setCheckable(true);
  item->setCheckState(Qt::Unchecked);
  model.setItem(0, 0, item);
  DelegateProbe delegate;
  for (int key : {Qt::Key_Space, Qt::Key_Select, Qt::Key_Return}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    EXPECT_FALSE(delegate.editorEvent(&press, &model, cellOption(), item->index())) << key;
    EXPECT_FALSE(delegate.editorEvent(&release, &model, cellOption(), item->index())) << key;
    EXPECT_EQ(item->checkState(), Qt::Unchecked) << key;
  }
}

// ---- The tree ----

class VistaTreeTest : public ::testing::Test {
 protected:
  // Builds four checkable rows in three columns and waits until the window is exposed, as
  // visualRect() and the clicks need a finished layout. A failed ASSERT here makes the framework
  // skip the test body.
  void SetUp() override {
    tree.setColumnCount(3);
    tree.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("IP"), QStringLiteral("Status")});
    for (int r = 0; r < 4; ++r) {
      auto* item = new QTreeWidgetItem(
          &tree, {QStringLiteral("IPC %1").arg(r), QStringLiteral("192.168.1.%1").arg(r), QString()});
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // The state must be set, not just the flag: the delegate ignores items that have no check
      // state.
      item->setCheckState(0, Qt::Unchecked);
    }
    tree.resize(500, 260);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  }

  QTreeWidgetItem* row(int r) { return tree.topLevelItem(r); }
  // In viewport coordinates, which is why clicks go to tree.viewport() and not to the tree. The
  // result goes stale when a column is resized, hidden or scrolled.
  QRect cell(int r, int column) { return tree.visualRect(tree.model()->index(r, column)); }

  VistaTreeWidget tree;
};

TEST_F(VistaTreeTest, LooksAsTheDeviceListDoes) {
  EXPECT_EQ(tree.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(tree.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(tree.alternatingRowColors());
  // Without indentation the cells of column 0 begin at the section's left edge, and the check box
  // offset of 19 pixels counts from there.
  EXPECT_EQ(tree.indentation(), 0);
  EXPECT_EQ(tree.iconSize(), QSize(32, 32));
  EXPECT_TRUE(tree.uniformRowHeights());
  EXPECT_NE(qobject_cast<VistaDelegate*>(tree.itemDelegate()), nullptr);
  EXPECT_EQ(tree.palette().color(QPalette::Base), QColor(236, 243, 244));
  EXPECT_FALSE(tree.header()->stretchLastSection());
  EXPECT_FALSE(tree.header()->sectionsMovable());
}

// A cell the column cuts shows its whole text as its tooltip, through the tooltip event a user's
// hover makes; a cell that fits shows none, and a cell's own tooltip wins.
TEST_F(VistaTreeTest, ACutCellShowsItsWholeTextAsItsTooltip) {
  const QString long_ = QStringLiteral("Wrong user name or password");
  row(0)->setText(1, long_);
  row(1)->setText(1, QStringLiteral("ok"));
  row(2)->setToolTip(2, long_);
  // Half of the text's own width is sure to cut it, whatever font the platform supplies. The 40
  // pixels added further down leave room for the cell's margins.
  tree.setColumnWidth(1, tree.fontMetrics().horizontalAdvance(long_) / 2);
  const auto tipAt = [&](int r, int column) { return tree.cellToolTip(tree.model()->index(r, column)); };
  EXPECT_EQ(tipAt(0, 1), long_);
  EXPECT_EQ(tipAt(1, 1), QString());
  EXPECT_EQ(tipAt(2, 2), long_) << "an icon cell's own tooltip";
  tree.setColumnWidth(1, tree.fontMetrics().horizontalAdvance(long_) + 40);
  EXPECT_EQ(tipAt(0, 1), QString()) << "the whole text fits now";
  tree.setColumnWidth(1, 40);
  // Taken after the column became 40 pixels wide; a centre taken earlier could lie in the next
  // column.
  const QPoint at = cell(0, 1).center();
  QHelpEvent hover(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree.viewport(), &hover);
  // Showing a tooltip may take some turns of the event loop, hence the wait instead of a direct
  // check.
  EXPECT_TRUE(waitForTip(long_));
}

// Row 2 is made current first, so that a click on row 0 which also selected would be noticed.
TEST_F(VistaTreeTest, LeftClickOnTheBoxTogglesWithoutSelecting) {
  tree.setCurrentItem(row(2));
  const QPoint box = expectedBox(cell(0, 0)).center();
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, box);
  EXPECT_EQ(row(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(tree.currentItem(), row(2));
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, box);
  EXPECT_EQ(row(0)->checkState(0), Qt::Unchecked);

  // The same step from partly checked to checked as in editorRows(), this time through real input
  // to the tree.
  row(1)->setCheckState(0, Qt::PartiallyChecked);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, expectedBox(cell(1, 0)).center());
  EXPECT_EQ(row(1)->checkState(0), Qt::Checked);
}

TEST_F(VistaTreeTest, ClickBesideTheBoxSelectsTheRow) {
  const QRect box = expectedBox(cell(3, 0));
  // QRect::right() is the last pixel inside, so right() + 1 is the first one outside. For a cell
  // at x 0 the box spans 19 to 35 and the click lands on 36.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(box.right() + 1, box.center().y()));
  EXPECT_EQ(row(3)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(tree.currentItem(), row(3));
  EXPECT_TRUE(row(3)->isSelected());
}

TEST_F(VistaTreeTest, OtherButtonsNeitherSelectNorActivate) {
  // A current row other than the clicked one makes any change of the current item visible.
  tree.setCurrentItem(row(0));
  const QPoint onRow = cell(2, 1).center();
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    QTest::mouseClick(tree.viewport(), button, Qt::NoModifier, onRow);
    EXPECT_EQ(tree.currentItem(), row(0)) << button;
    EXPECT_FALSE(row(2)->isSelected()) << button;
  }
  // After a left press on the row a double click of another button would activate it, were it not filtered.
  QSignalSpy activated(&tree, &QTreeWidget::itemDoubleClicked);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
  ASSERT_EQ(tree.currentItem(), row(2));
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    QTest::mouseDClick(tree.viewport(), button, Qt::NoModifier, onRow);
  }
  EXPECT_EQ(activated.count(), 0);
  // The counterpart that gives the zero above its meaning: the same spot and the same spy do
  // report a left double click.
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
  EXPECT_EQ(activated.count(), 1);
}

// Row 1 is current and checkable and the tree has the focus, so the keys reach an item that could
// be toggled.
TEST_F(VistaTreeTest, SpaceDoesNotToggle) {
  tree.setFocus();
  tree.setCurrentItem(row(1));
  QTest::keyClick(&tree, Qt::Key_Space);
  QTest::keyClick(&tree, Qt::Key_Select);
  EXPECT_EQ(row(1)->checkState(0), Qt::Unchecked);
}

// The colour most frequent in an area.
QRgb dominant(const QImage& image, QRect area) {
  QHash<QRgb, int> counts;
  // Clipping keeps pixel() within the image. An area wholly outside leaves nothing to count, and
  // the result is 0.
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // The alpha is forced to opaque, so pixels that differ only in transparency count as one
    // colour and the result can be compared with a grabbed picture. Between equally frequent
    // colours the hash order decides, which is not fixed.
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
  }
  QRgb best = 0;
  int bestCount = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > bestCount) {
      best = it.key();
      bestCount = it.value();
    }
  }
  return best;
}

// Row 1 holds a resource path with the leading colon and must show the image; row 2 holds the same
// path without it and must show nothing.
TEST_F(VistaTreeTest, StatusImageIsCentredInItsCell) {
  const QImage success(QStringLiteral(":/skin/success.png"));
  // The search below reads 22 by 22 pixels, so the size must be certain before it starts.
  ASSERT_EQ(success.size(), QSize(22, 22));
  row(1)->setData(2, Qt::UserRole, QStringLiteral(":/skin/success.png"));
  row(2)->setData(2, Qt::UserRole, QStringLiteral("/skin/success.png"));
  tree.viewport()->update();
  QApplication::processEvents();
  const QImage shot = widgettest::picture(tree.viewport());
  // An opaque pixel of the image, found where the image is drawn and only there.
  QPoint opaque(-1, -1);
  for (int y = 0; y < 22 && opaque.x() < 0; ++y) {
    for (int x = 0; x < 22; ++x) {
      // Only a fully opaque pixel keeps its exact colour once drawn; a translucent one would blend
      // with the row's background.
      if (qAlpha(success.pixel(x, y)) == 255) {
        opaque = QPoint(x, y);
        break;
      }
    }
  }
  ASSERT_GE(opaque.x(), 0);
  const QRect shown = VistaDelegate::statusImageRect(cell(1, 2));
  const QRect cell1 = cell(1, 2);
  // In a cell 100 by 31 pixels the image starts 39 to the right and 4 down: (100 - 22) / 2 and (31
  // - 22) / 2, rounded down.
  EXPECT_EQ(shown, QRect(cell1.x() + (cell1.width() - 22) / 2, cell1.y() + (cell1.height() - 22) / 2, 22, 22));
  EXPECT_EQ(shot.pixel(shown.topLeft() + opaque) | 0xff000000u, success.pixel(opaque) | 0xff000000u);
  const QRect notShown = VistaDelegate::statusImageRect(cell(2, 2));
  EXPECT_FALSE(widgettest::hasPixel(shot, QColor(success.pixel(opaque)), notShown));
}

TEST_F(VistaTreeTest, SelectedRowShowsTheCapsOnTheOuterVisibleColumns) {
  const QImage left(QStringLiteral(":/skin/tree_selected_l.png"));
  const QImage right(QStringLiteral(":/skin/tree_selected_r.png"));
  ASSERT_FALSE(left.isNull());
  // The second round hides column 0, so the left cap has to move to column 1 rather than vanish
  // with its column.
  for (bool hideFirst : {false, true}) {
    tree.setColumnHidden(0, hideFirst);
    tree.setCurrentItem(row(1));
    tree.viewport()->update();
    QApplication::processEvents();
    const QImage shot = widgettest::picture(tree.viewport());
    const QRect first = cell(1, hideFirst ? 1 : 0);
    const QRect last = cell(1, 2);
    // The colours to look for come from the images themselves, so the test needs no fixed values
    // for them.
    const QRgb leftColour = dominant(left, left.rect());
    const QRgb rightColour = dominant(right, right.rect());
    // The left cap sits 7 pixels into the first visible column, the right cap 17 pixels before the row's end.
    const QRect leftCap(first.x() + 7, first.y() + 1, 10, first.height() - 2);
    // right() is the last pixel, so right() - 16 lies 17 before the end. For a cell from x 200 to
    // 299 the area covers 283 to 292 and leaves the last 7 pixels out.
    const QRect rightCap(last.right() - 16, last.y() + 1, 10, last.height() - 2);
    EXPECT_TRUE(widgettest::hasPixel(shot, QColor(leftColour), leftCap)) << hideFirst;
    EXPECT_TRUE(widgettest::hasPixel(shot, QColor(rightColour), rightCap)) << hideFirst;
    // The 7 pixels at the row's ends stay the row's own.
    EXPECT_FALSE(widgettest::hasPixel(shot, QColor(leftColour), QRect(first.x(), first.y() + 4, 6, 4))) << hideFirst;
  }
}

// ---- The header ----

class CheckBoxHeaderTest : public ::testing::Test {
 protected:
  // Twelve sections of 120 pixels make 1440 in a tree 600 wide, and 40 rows exceed its height, so
  // both scroll bars have room to move. The columns must exist before the buttons are registered,
  // since a section number out of range is refused.
  void SetUp() override {
    tree.setColumnCount(12);
    QStringList labels;
    for (int c = 0; c < 12; ++c) labels << QStringLiteral("Column %1").arg(c);
    header = new CheckBoxHeaderView(Qt::Horizontal, &tree, &tree);
    tree.setHeader(header);
    tree.setHeaderLabels(labels);
    // A stretched last section would not keep its 120 pixels, and the sums for section 11 would
    // fail.
    header->setStretchLastSection(false);
    for (int r = 0; r < 40; ++r) new QTreeWidgetItem(&tree, {QStringLiteral("row %1").arg(r)});
    for (int c = 0; c < 12; ++c) tree.setColumnWidth(c, 120);
    for (int section : {1, 2, 4, 11}) {
      auto* button = new HeaderButton(header);
      buttons[section] = button;
      header->setSectionWidget(section, button, CheckBoxHeaderView::kAlignRight);
      // Registering hides the widget, as AlignmentsAndHiding checks, so show() has to follow
      // setSectionWidget().
      button->show();
    }
    tree.resize(600, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  }

  // The place of a right-aligned button by the rule, from the header's own numbers.
  QRect expected(int section) const {
    // Right-aligned means one pixel short of the section's right edge, centred in height. The
    // position is relative to the viewport, so scrolling is already included.
    const QSize size(HeaderButton::kWidth, HeaderButton::kHeight);
    return QRect(header->sectionViewportPosition(section) + header->sectionSize(section) - size.width() - 1,
                 (header->height() - size.height()) / 2, size.width(), size.height());
  }

  void expectPlaced(const char* when) {
    // Reads every button left in the map; one that a test deletes must be taken out first.
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
      EXPECT_EQ(it.value()->geometry(), expected(it.key())) << when << ", section " << it.key();
    }
  }

  VistaTreeWidget tree;
  CheckBoxHeaderView* header = nullptr;
  QMap<int, HeaderButton*> buttons;
};

TEST_F(CheckBoxHeaderTest, PlacesItsWidgetsOnShow) {
  EXPECT_EQ(header->minimumSectionSize(), 52);
  expectPlaced("shown");
  // A fixed number beside the rule: section 1 starts at 120, so the button stands at 207.
  EXPECT_EQ(buttons[1]->x(), 120 + 120 - 32 - 1);
}

TEST_F(CheckBoxHeaderTest, FollowsResizedSections) {
  const QMap<int, int> before{{1, buttons[1]->x()}, {2, buttons[2]->x()}, {4, buttons[4]->x()}};
  header->resizeSection(1, 160);
  expectPlaced("section 1 resized");
  // Section 1 grows from 120 to 160: its right edge moves by 40 and pushes the later sections
  // along, so all three buttons shift alike.
  for (int section : {1, 2, 4}) EXPECT_EQ(buttons[section]->x(), before[section] + 40) << section;
  header->resizeSection(3, 60);
  expectPlaced("section 3 resized");
  // Only section 4 lies behind section 3, which shrinks by 60. Its button goes from 567 to 607 and
  // then to 547.
  EXPECT_EQ(buttons[4]->x(), before[4] + 40 - 60);
}

TEST_F(CheckBoxHeaderTest, FollowsHorizontalScrollingOnly) {
  const int before = buttons[2]->x();
  tree.horizontalScrollBar()->setValue(150);
  QApplication::processEvents();
  // Confirms that the scroll bar counts in pixels, which the next distance relies on: button 2
  // goes from 327 to 177.
  ASSERT_EQ(header->offset(), 150);
  expectPlaced("scrolled right");
  EXPECT_EQ(buttons[2]->x(), before - 150);
  tree.horizontalScrollBar()->setValue(tree.horizontalScrollBar()->maximum());
  QApplication::processEvents();
  expectPlaced("scrolled to the end");
  const QRect placed = buttons[11]->geometry();
  tree.verticalScrollBar()->setValue(10);
  QApplication::processEvents();
  EXPECT_EQ(buttons[11]->geometry(), placed);
}

// Four registrations are refused: a section already taken, the numbers -1 and 12 on either side of
// the valid 0 to 11, and a null widget. Had one of the first three been accepted, the widget would
// have been hidden or moved by the update.
TEST_F(CheckBoxHeaderTest, FirstRegistrationWins) {
  HeaderButton second(header);
  second.show();
  const QRect away(3, 3, 32, 33);
  second.setGeometry(away);
  header->setSectionWidget(1, &second, CheckBoxHeaderView::kAlignLeft);
  header->setSectionWidget(-1, &second, CheckBoxHeaderView::kAlignLeft);
  header->setSectionWidget(12, &second, CheckBoxHeaderView::kAlignLeft);
  header->setSectionWidget(3, nullptr, CheckBoxHeaderView::kAlignLeft);
  header->resizeSection(0, 200);
  header->updateSectionWidgets();
  EXPECT_TRUE(second.isVisible());
  EXPECT_EQ(second.geometry(), away);
  expectPlaced("after refused registrations");
}

TEST_F(CheckBoxHeaderTest, AlignmentsAndHiding) {
  // These locals die before the header does, while their registrations still stand;
  // ForgetsADeletedWidget covers that situation.
  HeaderButton leftOne(header), centred(header), other(header);
  leftOne.show();
  header->setSectionWidget(5, &leftOne, CheckBoxHeaderView::kAlignLeft);
  EXPECT_FALSE(leftOne.isVisible());
  header->setSectionWidget(6, &centred, CheckBoxHeaderView::kAlignCenter);
  // An alignment of 7 lands where a right-aligned widget does: 120 - 33 is the same as 120 - 32 -
  // 1.
  header->setSectionWidget(7, &other, 7);
  // None of the three is visible at this point, yet each must be placed: hiding does not exempt a
  // widget from the layout.
  header->updateSectionWidgets();
  const int top = (header->height() - 33) / 2;
  EXPECT_EQ(leftOne.pos(), QPoint(header->sectionViewportPosition(5) + 21, top));
  EXPECT_EQ(centred.pos(), QPoint(header->sectionViewportPosition(6) + (120 - 32) / 2, top));
  EXPECT_EQ(other.pos(), QPoint(header->sectionViewportPosition(7) + 120 - 33, top));
}

TEST_F(CheckBoxHeaderTest, TitleMakesRoomForItsWidget) {
  HeaderButton leftOne(header), centred(header);
  header->setSectionWidget(5, &leftOne, CheckBoxHeaderView::kAlignLeft);
  header->setSectionWidget(6, &centred, CheckBoxHeaderView::kAlignCenter);
  // Shown only after registration, which hides them; a hidden widget would leave the title its
  // whole width.
  leftOne.show();
  centred.show();
  header->resizeSection(1, 70);
  header->resizeSection(2, 400);
  header->resizeSection(5, 80);
  header->resizeSection(6, 70);
  header->updateSectionWidgets();
  auto whole = [this](int section) {
    return QRect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
  };
  // Narrow: "Column 1" centred in 70 pixels would run under the button, so it takes the room left of it.
  QRect expectedNarrow = whole(1);
  // setRight() names the last pixel of the title: left() - 1 touches the button, and the gap is
  // taken off that. In a section 70 wide the button starts at 37, so the title ends at 36 less the
  // gap.
  expectedNarrow.setRight(buttons[1]->geometry().left() - 1 - CheckBoxHeaderView::kTitleGap);
  EXPECT_EQ(header->sectionTitleRect(1), expectedNarrow);
  // Wide: the centred title clears the button and stays centred in the whole section.
  EXPECT_EQ(header->sectionTitleRect(2), whole(2));
  // A widget at the left pushes the title to its right.
  QRect expectedLeft = whole(5);
  // The mirror case: right() + 1 is the first pixel past the widget. Placed 21 in and 32 wide, it
  // ends at 52, so the title starts at 53 plus the gap.
  expectedLeft.setLeft(leftOne.geometry().right() + 1 + CheckBoxHeaderView::kTitleGap);
  EXPECT_EQ(header->sectionTitleRect(5), expectedLeft);
  // A centred widget leaves no side to move to; sections without a widget keep their whole width.
  EXPECT_EQ(header->sectionTitleRect(6), whole(6));
  EXPECT_EQ(header->sectionTitleRect(0), whole(0));
  // A hidden widget takes no room.
  buttons[1]->hide();
  EXPECT_EQ(header->sectionTitleRect(1), whole(1));
  // Painting the narrowed sections goes through the style without complaint.
  widgettest::picture(header);
  EXPECT_TRUE(widgettest::takeQtWarnings().isEmpty());
}

TEST_F(CheckBoxHeaderTest, ForgetsADeletedWidget) {
  // take() removes the entry before the delete, so expectPlaced() does not touch the dead button.
  // The resize and the update then make the header walk its registrations without it.
  delete buttons.take(2);
  header->resizeSection(1, 150);
  header->updateSectionWidgets();
  expectPlaced("after a widget was deleted");
}

}  // namespace
