/*
 * Checks the look of the widgets by its results: image paths in the sheet are resolved, widgets
 * are rendered to pictures and searched for given colours, and style and font queries are compared
 * with expected values. The tests read the sheet, style and font already set on the application,
 * so these must be installed before the tests run. Widgets are shown and waited for before they
 * are pictured, whereas menus are pictured without being opened. State that needs a visible
 * widget, such as hover or focus, is set after that wait.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QListView>
#include <QMenu>
#include <QMovie>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "WidgetTestSupport.h"
#include "widgets/style/AdaptImage.h"
#include "widgets/buttons/BoardButton.h"
#include "widgets/style/BorderImage.h"
#include "widgets/controls/ButtonMenu.h"
#include "widgets/edits/EMailLineEdit.h"
#include "widgets/buttons/HeaderButton.h"
#include "widgets/buttons/IconButton.h"
#include "widgets/buttons/KeyboardButton.h"
#include "widgets/buttons/LinkButton.h"
#include "widgets/edits/PhoneNumLineEdit.h"
#include "widgets/edits/PortLineEdit.h"
#include "widgets/style/Skin.h"
#include "widgets/buttons/TextBesideIconButton.h"
#include "widgets/buttons/TextUnderIconButton.h"
#include "widgets/buttons/ToolButton.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/calendar/ZYRDateTimeEdit.h"
#include "widgets/edits/ZYREditComboBox.h"
#include "widgets/controls/ZYRElidedLabel.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"
#include "widgets/buttons/ZYRLinkButton.h"
#include "widgets/lists/ZYRListView.h"
#include "widgets/controls/ZYRMenu.h"
#include "widgets/controls/ZYRProgressBar.h"
#include "widgets/buttons/ZYRPushButton.h"
#include "widgets/controls/ZYRRadioButton.h"
#include "widgets/frames/ZYRScrollArea.h"
#include "widgets/controls/ZYRSlider.h"
#include "widgets/edits/ZYRSpinBox.h"
#include "widgets/style/ZYRStyle.h"
#include "widgets/buttons/ZYRToolButton.h"

namespace {

TEST(SkinStyleSheet, LoadsFromTheResourcesAndNamesOnlyImagesThatExist) {
  const QString sheet = zyr::skinStyleSheet();
  ASSERT_FALSE(sheet.isEmpty());
  // The application must carry the very text the loader returns; a sheet that loads but was never
  // installed fails here.
  EXPECT_EQ(qApp->styleSheet(), sheet);
  // Captures up to the first closing parenthesis: url(:/skin/close.png) gives :/skin/close.png.
  // Blanks around the path are trimmed but quotes are not, so a quoted path in the sheet would
  // count as missing.
  const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
  int images = 0;
  for (auto it = url.globalMatch(sheet); it.hasNext();) {
    const QString path = it.next().captured(1).trimmed();
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    ++images;
  }
  // Without this a sheet in which the expression finds nothing would pass, as the loop would check
  // nothing.
  EXPECT_GT(images, 0);
}

// Every kit widget, built, polished by the sheet, shown and painted in the common states: a rule that does not
// parse, or a per-widget sheet that does not, is reported by Qt as a warning, which fails this test.
TEST(SkinStyleSheet, StylesEveryKitWidgetWithoutWarnings) {
  // Factories instead of finished widgets: construction happens in one place below, and the result
  // has no owner until the layout takes it. A new kit widget needs an entry here to be covered.
  const std::vector<std::function<QWidget*()>> makers = {
      [] { return new ZYRLabel(QStringLiteral("label")); },
      [] { return new ZYRElidedLabel(QStringLiteral("a label too long for its place")); },
      [] { return new ZYRLineEdit(QStringLiteral("text")); },
      [] { return new PortLineEdit(QStringLiteral("80")); },
      [] { return new PhoneNumLineEdit(QStringLiteral("123")); },
      [] { return new EMailLineEdit(QStringLiteral("a@b.cn")); },
      [] { return new ZYRButton(QStringLiteral("button")); },
      [] { return new ZYRPushButton(QStringLiteral("push")); },
      [] { return new ZYRCheckBox(QStringLiteral("check")); },
      [] { return new ZYRRadioButton(QStringLiteral("radio")); },
      [] {
        auto* combo = new ZYRComboBox;
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        return combo;
      },
      [] { return new ZYREditComboBox; },
      [] { return new ZYRListView; },
      [] { return new ZYRSpinBox; },
      [] { return new ZYRSlider(Qt::Vertical); },
      [] { return new ZYRDateTimeEdit(QDate(2024, 1, 1)); },
      [] { return new ZYRProgressBar; },
      [] { return new ZYRToolButton(QStringLiteral("tool")); },
      [] { return new ZYRScrollArea; },
      [] { return new BorderImage(QStringLiteral(":/skin/Movanta.png")); },
      [] { return new AdaptImage(QStringLiteral(":/skin/Movanta.png")); },
      [] { return new HeaderButton; },
      [] { return new ToolButton(QStringLiteral("refresh"), true); },
      [] { return new ToolButton(QStringLiteral("refresh"), false); },
      [] { return new LinkButton(QStringLiteral("link"), QStringLiteral("id")); },
      [] {
        auto* button = new BoardButton(QStringLiteral("board"), QStringLiteral("id"));
        // Gives the button sheets of its own, so that per-widget rules take part in the run beside
        // the application's sheet.
        button->setNormalStyleSheet(QStringLiteral("BoardButton { color: red; }"));
        button->setHoverStyleSheet(QStringLiteral("BoardButton { color: blue; }"));
        return button;
      },
      [] { return new KeyboardButton(QStringLiteral("k")); },
      [] { return new ZYRLinkButton(QStringLiteral("link"), QStringLiteral("id")); },
      [] { return new IconButton(QStringLiteral(":/skin/info.png")); },
      [] { return new IconButton; },
      [] { return new TextBesideIconButton(QStringLiteral(":/skin/divide_open.png"), QStringLiteral("beside")); },
      [] { return new TextBesideIconButton; },
      [] { return new TextUnderIconButton(QStringLiteral(":/skin/update.png"), QStringLiteral("under")); },
      [] { return new TextUnderIconButton; },
  };
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Plain pointers that own nothing; they stay valid as long as the window lives.
  std::vector<QWidget*> widgets;
  for (const auto& make : makers) {
    widgets.push_back(make());
    // Adding to the layout makes the window the parent, which deletes the widget at the end.
    layout->addWidget(widgets.back());
  }
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Normal, hovered, then disabled. Disabled has to come last, since a disabled widget no longer
  // reacts to the mouse and the hover picture would show nothing new.
  for (QWidget* widget : widgets) {
    widgettest::picture(widget);
    widgettest::hover(widget, QPoint(2, 2));
    widgettest::picture(widget);
    widget->setEnabled(false);
    widgettest::picture(widget);
  }
  // Menus are windows of their own and do not go into the layout, so they are held and pictured
  // separately.
  std::vector<std::unique_ptr<ZYRMenu>> menus;
  menus.push_back(std::make_unique<ZYRMenu>(QStringLiteral("menu")));
  menus.push_back(std::make_unique<ButtonMenu>());
  for (const auto& menu : menus) {
    // An entry and a separator, so that the rules for both have something to paint.
    menu->addAction(QStringLiteral("item"));
    menu->addSeparator();
    widgettest::picture(menu.get());
  }
  // Asked once everything has been painted, because a warning can come from construction,
  // polishing or a later paint.
  EXPECT_TRUE(widgettest::takeQtWarnings().isEmpty());
}

// The strips are cut by border-image slices in the sheets, so their sizes are part of the look.
struct ImageRow {
  // A resource path, also printed with a failure so that the picture can be told from the others.
  const char* path;
  int width;
  int height;
};

class SkinImage : public ::testing::TestWithParam<ImageRow> {};

TEST_P(SkinImage, ExistsWithTheSizeItsUsersCut) {
  const ImageRow row = GetParam();
  QImageReader reader(QString::fromLatin1(row.path));
  // False for a missing file as well as for a format Qt has no reader for. Stopping here keeps a
  // size mismatch from being reported for a picture that cannot be read at all.
  ASSERT_TRUE(reader.canRead()) << row.path;
  EXPECT_EQ(reader.size(), QSize(row.width, row.height)) << row.path;
}

// Sizes must match exactly, so a picture redrawn at another size fails until its row, and the
// slices that cut it, are brought into line. wait.gif goes through the same reader, so Qt's GIF
// plugin must be present.
INSTANTIATE_TEST_SUITE_P(
    EveryNamedImage, SkinImage,
    ::testing::Values(ImageRow{":/skin/ckb_unchecked.png", 52, 13}, ImageRow{":/skin/ckb_checked.png", 52, 13},
                      ImageRow{":/skin/ckb_partial.png", 52, 13}, ImageRow{":/skin/radio_unchecked.png", 52, 13},
                      ImageRow{":/skin/radio_checked.png", 52, 13}, ImageRow{":/skin/spin_up.png", 64, 12},
                      ImageRow{":/skin/spin_down.png", 64, 12}, ImageRow{":/skin/menu_frame.png", 24, 24},
                      ImageRow{":/skin/combox_arrow_down.png", 84, 21}, ImageRow{":/skin/menu_indicator.png", 96, 33},
                      ImageRow{":/skin/close.png", 136, 40}, ImageRow{":/skin/min.png", 136, 40},
                      ImageRow{":/skin/max.png", 136, 40}, ImageRow{":/skin/normal.png", 136, 40},
                      ImageRow{":/skin/help.png", 136, 40}, ImageRow{":/skin/divide_close.png", 88, 22},
                      ImageRow{":/skin/divide_open.png", 88, 22}, ImageRow{":/skin/Error.png", 47, 47},
                      ImageRow{":/skin/Warning.png", 47, 47}, ImageRow{":/skin/Information.png", 47, 47},
                      ImageRow{":/skin/success.png", 22, 22}, ImageRow{":/skin/fail.png", 22, 22},
                      ImageRow{":/skin/update.png", 22, 22}, ImageRow{":/skin/caution.png", 16, 16},
                      ImageRow{":/skin/info.png", 30, 30}, ImageRow{":/skin/tree_hover_l.png", 10, 34},
                      ImageRow{":/skin/tree_hover_m.png", 10, 34}, ImageRow{":/skin/tree_hover_r.png", 10, 34},
                      ImageRow{":/skin/tree_selected_l.png", 10, 34}, ImageRow{":/skin/tree_selected_m.png", 10, 34},
                      ImageRow{":/skin/tree_selected_r.png", 10, 34}, ImageRow{":/skin/Movanta.png", 106, 106},
                      ImageRow{":/skin/Logo0.png", 40, 40}, ImageRow{":/skin/wait.gif", 56, 56}));

TEST(SkinImages, WaitAnimationRunsThroughItsFrames) {
  QMovie movie(QStringLiteral(":/skin/wait.gif"));
  ASSERT_TRUE(movie.isValid());
  EXPECT_EQ(movie.frameCount(), 12);
  // Runs over the count the movie reports, not over 12, so that a wrong count is reported once and
  // not again as a series of failed jumps.
  for (int i = 0; i < movie.frameCount(); ++i) {
    ASSERT_TRUE(movie.jumpToFrame(i)) << i;
    EXPECT_EQ(movie.currentImage().size(), QSize(56, 56));
  }
  // The dots move: consecutive frames differ.
  movie.jumpToFrame(0);
  // A QImage is a value: this copy keeps frame 0 while the movie moves on to frame 1.
  const QImage first = movie.currentImage();
  movie.jumpToFrame(1);
  EXPECT_NE(first, movie.currentImage());
}

TEST(ZYRStyleTest, ChangesOnlySmallIconsAndEmptyAreaStripes) {
  ZYRStyle style;
  // A separate instance of the plain Windows style as the yardstick. create() hands over ownership
  // and returns null for a style it does not know, hence the check that follows.
  std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
  ASSERT_TRUE(windows);
  EXPECT_EQ(style.baseStyle()->name(), windows->name());
  EXPECT_EQ(style.pixelMetric(QStyle::PM_SmallIconSize), 32);
  // 1 means on: item views carry their alternating stripes on below the last row.
  EXPECT_EQ(style.styleHint(QStyle::SH_ItemView_PaintAlternatingRowColorsForEmptyArea), 1);
  // A sample of metrics that must come through unchanged from the base style. They are compared
  // with the plain style and not with fixed numbers, so they hold whatever Qt's own values are.
  for (auto metric : {QStyle::PM_ButtonMargin, QStyle::PM_IndicatorWidth, QStyle::PM_ScrollBarExtent,
                      QStyle::PM_LargeIconSize, QStyle::PM_ToolBarIconSize}) {
    EXPECT_EQ(style.pixelMetric(metric), windows->pixelMetric(metric)) << metric;
  }
  // The same comparison for hints, so that an override meant for one hint cannot swallow the
  // others.
  for (auto hint : {QStyle::SH_Slider_AbsoluteSetButtons, QStyle::SH_ComboBox_Popup, QStyle::SH_Menu_Scrollable}) {
    EXPECT_EQ(style.styleHint(hint), windows->styleHint(hint)) << hint;
  }
}

TEST(ZYRStyleTest, IsTheApplicationStyleUnderTheSheet) {
  // The sheet wraps the application style; the values come through.
  EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize), 32);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ItemView_PaintAlternatingRowColorsForEmptyArea), 1);
}

TEST(SkinStyleSheet, CheckBoxTextIsGreyUntilChecked) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Both boxes carry the same text, so the check state is the one difference between them.
  // Straight strokes leave pixels in the pure text colour, where curves would give mostly blended
  // edge shades.
  auto* unchecked = new ZYRCheckBox(QStringLiteral("HHHH IIII"));
  auto* checked = new ZYRCheckBox(QStringLiteral("HHHH IIII"));
  checked->setChecked(true);
  layout->addWidget(unchecked);
  layout->addWidget(checked);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QColor grey(160, 160, 160), normal(112, 118, 127);
  const QImage off = widgettest::picture(unchecked), on = widgettest::picture(checked);
  // Each picture must hold its own colour and lack the other one; looking just for the expected
  // colour would also pass a box that paints both.
  EXPECT_TRUE(widgettest::hasPixel(off, grey));
  EXPECT_FALSE(widgettest::hasPixel(off, normal));
  EXPECT_TRUE(widgettest::hasPixel(on, normal));
  EXPECT_FALSE(widgettest::hasPixel(on, grey));
}

// The kit's controls in the flat skin: each shows a colour of its skin picture or rule that no built-in look has.
TEST(SkinStyleSheet, KitControlsWearTheFlatSkin) {
  const QColor blue(101, 203, 241), frame(103, 111, 116), toolHover(215, 222, 227), menuBorder(205, 213, 214);
  // `make` builds the widget, `prepare` brings it into the wanted state once it is on screen, and
  // `colour` must then occur somewhere in its picture.
  const struct {
    const char* name;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> prepare;
    QColor colour;
  } rows[] = {
      {"checked radio button", [] { return new ZYRRadioButton(QStringLiteral("DHCP")); },
       [](QWidget* w) { static_cast<QRadioButton*>(w)->setChecked(true); }, blue},
      {"partly checked check box",
       [] {
         auto* box = new ZYRCheckBox(QStringLiteral("All"));
         box->setTristate(true);
         box->setCheckState(Qt::PartiallyChecked);
         return box;
       },
       [](QWidget*) {}, blue},
      // Without the focus: a focused edit wears the focus colour instead.
      {"spin box frame", [] { return new ZYRSpinBox; }, [](QWidget* w) { w->clearFocus(); }, frame},
      {"date-time edit frame", [] { return new ZYRDateTimeEdit(QDateTime(QDate(2024, 5, 1), QTime(8, 30))); },
       [](QWidget* w) { w->clearFocus(); }, frame},
      {"tool button under the mouse", [] { return new ZYRToolButton(QStringLiteral("Export")); },
       [](QWidget* w) { widgettest::hover(w, QPoint(4, 4)); }, toolHover},
      {"selected row of a plain list",
       [] {
         // A plain QListView, not the kit's class: the skin has to reach ordinary Qt lists too.
         auto* view = new QListView;
         // The view is the model's parent, so the model goes when the view does; setModel() alone
         // would not take ownership.
         auto* model = new QStandardItemModel(view);
         for (const char* text : {"IPC", "NVR"}) model->appendRow(new QStandardItem(QString::fromLatin1(text)));
         view->setModel(model);
         view->setFixedSize(120, 80);
         // The selection model exists only once a model is set, so this comes after setModel().
         // Index 1 is the second row, "NVR".
         view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select);
         return view;
       },
       [](QWidget*) {}, blue},
  };
  for (const auto& row : rows) {
    // A new window for each row, destroyed with its widget at the end of the pass, so that neither
    // focus nor hover carries over to the next row.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* widget = row.make();
    layout->addWidget(widget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << row.name;
    // Has to follow the wait: showing the window can give the widget the focus, so a focus cleared
    // earlier could come back.
    row.prepare(widget);
    // update() just queues a repaint; handling the events carries it out before the picture is
    // taken.
    widget->update();
    QApplication::processEvents();
    // A scroll area's contents, such as a list's rows, are painted on its viewport, so that is the
    // widget to picture. Other widgets are pictured themselves.
    QWidget* painted =
        qobject_cast<QAbstractScrollArea*>(widget) ? static_cast<QAbstractScrollArea*>(widget)->viewport() : widget;
    EXPECT_TRUE(widgettest::hasPixel(widgettest::picture(painted), row.colour)) << row.name;
  }
  // An unchecked radio button wears the grey ring, not the blue.
  ZYRRadioButton unchecked(QStringLiteral("DHCP"));
  unchecked.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&unchecked));
  EXPECT_FALSE(widgettest::hasPixel(widgettest::picture(&unchecked), blue));

  // Pop-up menus are framed: the plain menu by its border, the kit's menus by their frame picture.
  QMenu plain;
  ZYRMenu kit;
  // The cast gives both entries the type QMenu*, which the braced list needs to have a single
  // element type.
  for (QMenu* menu : {&plain, static_cast<QMenu*>(&kit)}) {
    menu->addAction(QStringLiteral("Refresh"));
    // Showing a menu would polish and size it. These menus are never shown, so both are done by
    // hand, or the picture could lack the sheet's border and have the wrong size.
    menu->ensurePolished();
    menu->adjustSize();
    EXPECT_TRUE(widgettest::hasPixel(widgettest::picture(menu), menuBorder)) << menu->metaObject()->className();
  }
}

// initStyleOption() is protected in QScrollBar; the using declaration makes it callable from the
// test.
struct OpenScrollBar : QScrollBar {
  using QScrollBar::initStyleOption;
  using QScrollBar::QScrollBar;
};

TEST(SkinStyleSheet, VerticalScrollBarKeepsAnEmptyStripUnderTheHeader) {
  OpenScrollBar bar(Qt::Vertical);
  bar.setRange(0, 100);
  bar.resize(10, 300);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QStyleOptionSlider option;
  // Fills in the range, orientation and size of this bar, from which the style works out the
  // rectangles asked for below.
  bar.initStyleOption(&option);
  const QRect subLine = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, &bar);
  // The strip takes the pixel rows 0 to 31, so the groove may begin at 32 at the earliest.
  EXPECT_EQ(subLine.top(), 0);
  EXPECT_EQ(subLine.height(), 32);
  const QRect groove = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
  EXPECT_GE(groove.top(), 32);
}

TEST(SkinFont, FallsBackToAnInstalledCjkFace) {
  // The order is the order of preference: the first entry is the program's named face, the rest
  // stand in when it is not installed.
  const QStringList families = zyr::uiFontFamilies();
  ASSERT_FALSE(families.isEmpty());
  EXPECT_EQ(families.front(), QStringLiteral("Microsoft YaHei"));
  QString firstInstalled;
  for (const QString& family : families) {
    if (QFontDatabase::hasFamily(family)) {
      firstInstalled = family;
      // Stopping at the first hit matters: a later family may be installed as well, but the font
      // must not resolve to it.
      break;
    }
  }
  // Fails when no family of the list is installed, as the comparisons below would then have
  // nothing to compare with.
  ASSERT_FALSE(firstInstalled.isEmpty());
  // scripts/deps installs a CJK sans face; without one Chinese texts would depend on chance fallbacks.
  EXPECT_TRUE(QFontDatabase::writingSystems(firstInstalled).contains(QFontDatabase::SimplifiedChinese))
      << firstInstalled.toStdString();
  const QFont font = zyr::uiFont();
  EXPECT_EQ(font.pointSize(), 12);
  // QFontInfo tells the face really in use, while QFont::family() would merely repeat the name
  // asked for.
  EXPECT_EQ(QFontInfo(font).family(), firstInstalled);
  // A window sheet that names the program's face by itself lands on the same face.
  EXPECT_EQ(QFontInfo(QFont(families.front())).family(), firstInstalled);
  // Widgets without a font of their own take the application's, so it must land on the same face.
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), firstInstalled);
}

}  // namespace
