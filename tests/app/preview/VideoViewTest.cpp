#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "WidgetTestSupport.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/PlayWindowSink.h"
#include "app/preview/VideoView.h"
#include "preview/render/VideoWindowRegistry.h"
#include "widgets/controls/ZYRLabel.h"

namespace {

constexpr int kWindowWaitMs = 5000;

struct PlayWindowCall {
  quintptr window;
  QRect rect;
};

class RecordingSink : public PlayWindowSink {
 public:
  void SetPlayWindow(quintptr window, int left, int top, int width, int height) override {
    calls.push_back({window, QRect(left, top, width, height)});
  }
  std::vector<PlayWindowCall> calls;
};

// A main window in miniature: a button bar, and the view inside a side panel with margins, so the
// view's place in the window is not its place in its parent.
class PreviewWindow {
 public:
  PreviewWindow() {
    window_.resize(640, 480);
    auto* layout = new QVBoxLayout(&window_);
    auto* bar = new QHBoxLayout;
    button_ = new QPushButton(QStringLiteral("Search"), &window_);
    edit_ = new QLineEdit(&window_);
    bar->addWidget(button_);
    bar->addWidget(edit_);
    layout->addLayout(bar);
    panel_ = new QWidget(&window_);
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(17, 23, 5, 9);
    view_ = new VideoView(panel_);
    panelLayout->addWidget(view_);
    layout->addWidget(panel_, 1);
  }
  bool show() {
    window_.show();
    window_.activateWindow();
    return QTest::qWaitForWindowExposed(&window_, kWindowWaitMs) &&
           QTest::qWaitForWindowActive(&window_, kWindowWaitMs);
  }

  // Shows the window and gives it a spinner, as the main window's construction does.
  CWaitDlg* showWithSpinner() {
    if (!show()) return nullptr;
    view_->createWaitDlg(&window_);
    return view_->waitDlg();
  }

  QWidget window_;
  QPushButton* button_;
  QLineEdit* edit_;
  QWidget* panel_;
  VideoView* view_;
};

QLabel* messageOf(VideoView* view) { return view->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly); }

QPoint expectedSpinnerPos(VideoView* view, QWidget* top) {
  return view->mapTo(top, QPoint(0, 0)) +
         QPoint((view->width() - CWaitDlg::kSize) / 2, (view->height() - CWaitDlg::kSize) / 2);
}

TEST(VideoViewTest, StartsWithNeitherMessageNorSpinnerAndIgnoresTheSpinnerBeforeItExists) {
  VideoView view;
  QLabel* message = messageOf(&view);
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->isHidden());
  EXPECT_EQ(message->alignment(), Qt::AlignCenter);
  EXPECT_TRUE(message->wordWrap());
  EXPECT_EQ(message->styleSheet(), QStringLiteral("color:white;"));
  EXPECT_EQ(view.waitDlg(), nullptr);

  view.setText(QStringLiteral("No preview"));
  view.showWaitDlg(true);  // no spinner yet: nothing happens, the message stays
  EXPECT_FALSE(message->isHidden());
  view.showWaitDlg(false);
  EXPECT_FALSE(message->isHidden());
  view.hideText();
  EXPECT_TRUE(message->isHidden());

  // A spinner whose parent went first is gone, not dangling.
  auto host = std::make_unique<QWidget>();
  view.createWaitDlg(host.get());
  ASSERT_NE(view.waitDlg(), nullptr);
  host.reset();
  EXPECT_EQ(view.waitDlg(), nullptr);
  view.showWaitDlg(true);
  view.createWaitDlg(nullptr);
  EXPECT_EQ(view.waitDlg(), nullptr);
}

TEST(VideoViewTest, TheSpinnerIsAHiddenChildOfTheWindowWithItsAnimation) {
  PreviewWindow preview;
  CWaitDlg* spinner = preview.showWithSpinner();
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->parentWidget(), &preview.window_);
  EXPECT_FALSE(spinner->isWindow());
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_FALSE(spinner->blocksInput());
  EXPECT_EQ(spinner->size(), QSize(CWaitDlg::kSize, CWaitDlg::kSize));
  auto* label = spinner->findChild<ZYRLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->geometry(), QRect(0, 0, CWaitDlg::kSize, CWaitDlg::kSize));
  QMovie* movie = label->movie();
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->parent(), spinner);
  EXPECT_EQ(movie->fileName(), QStringLiteral(":/skin/wait.gif"));
  EXPECT_TRUE(movie->isValid());
  EXPECT_EQ(movie->state(), QMovie::Running);
  spinner->resize(100, 80);  // a fixed size
  EXPECT_EQ(spinner->size(), QSize(CWaitDlg::kSize, CWaitDlg::kSize));
  EXPECT_EQ(label->geometry(), QRect(0, 0, CWaitDlg::kSize, CWaitDlg::kSize));
}

TEST(VideoViewTest, TheSpinnerIsCentredOverTheViewInTheWindowsCoordinates) {
  PreviewWindow preview;
  CWaitDlg* spinner = preview.showWithSpinner();
  ASSERT_NE(spinner, nullptr);
  // Odd differences halve toward zero, and a view smaller than the spinner gives negative halves.
  for (const QSize size : {QSize(320, 200), QSize(57, 59), QSize(56, 56), QSize(40, 31)}) {
    preview.view_->setFixedSize(size);
    QCoreApplication::processEvents();
    ASSERT_EQ(preview.view_->size(), size);
    preview.view_->showWaitDlg(true);
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_EQ(spinner->pos(), expectedSpinnerPos(preview.view_, &preview.window_)) << size.width();
    preview.view_->showWaitDlg(false);
    EXPECT_TRUE(spinner->isHidden());
  }
  // A shown spinner follows the view when the layout resizes and moves it.
  preview.view_->showWaitDlg(true);
  preview.view_->setFixedSize(300, 150);
  QCoreApplication::processEvents();
  EXPECT_EQ(spinner->pos(), expectedSpinnerPos(preview.view_, &preview.window_));
}

TEST(VideoViewTest, MessageAndSpinnerExcludeEachOther) {
  struct Row {
    bool spinnerBefore;
    const char* text;
    bool messageAfter;
    bool spinnerAfter;
  };
  const std::vector<Row> rows = {
      {true, "", false, true},  // an empty text leaves the spinner as it was
      {false, "", false, false},
      {true, "Preview not possible", true, false},
      {false, "Preview not possible", true, false},
  };
  PreviewWindow preview;
  CWaitDlg* spinner = preview.showWithSpinner();
  ASSERT_NE(spinner, nullptr);
  QLabel* message = messageOf(preview.view_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    preview.view_->setText(QStringLiteral("before"));
    ASSERT_FALSE(message->isHidden());
    preview.view_->showWaitDlg(row.spinnerBefore);
    EXPECT_EQ(message->isHidden(), row.spinnerBefore);  // showing the spinner hides the message
    preview.view_->setText(QString::fromUtf8(row.text));
    EXPECT_EQ(message->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(!message->isHidden(), row.messageAfter);
    EXPECT_EQ(!spinner->isHidden(), row.spinnerAfter);
    EXPECT_EQ(spinner->blocksInput(), row.spinnerAfter);
  }
  preview.view_->setText(QStringLiteral("shown"));
  EXPECT_EQ(message->geometry(), preview.view_->rect());
}

// What the user does to the window, and whether it got through.
struct InputRow {
  const char* what;
  std::function<void(PreviewWindow&)> act;
  std::function<bool(PreviewWindow&)> gotThrough;  // resets what it looks at
};

TEST(VideoViewTest, AShownSpinnerBlocksInputToItsWindowOnly) {
  PreviewWindow preview;
  int clicks = 0;
  int shortcuts = 0;
  QObject::connect(preview.button_, &QPushButton::clicked, [&] { ++clicks; });
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+K")), &preview.window_);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
  CWaitDlg* spinner = preview.showWithSpinner();
  ASSERT_NE(spinner, nullptr);
  preview.edit_->setFocus();

  const std::vector<InputRow> rows = {
      {"click", [](PreviewWindow& p) { QTest::mouseClick(p.button_, Qt::LeftButton); },
       [&](PreviewWindow&) { return std::exchange(clicks, 0) == 1; }},
      {"typing", [](PreviewWindow& p) { QTest::keyClicks(p.edit_, QStringLiteral("abc")); },
       [](PreviewWindow& p) {
         const bool typed = p.edit_->text() == QStringLiteral("abc");
         p.edit_->clear();
         return typed;
       }},
      {"shortcut", [](PreviewWindow& p) { QTest::keyClick(p.edit_, Qt::Key_K, Qt::ControlModifier); },
       [&](PreviewWindow&) { return std::exchange(shortcuts, 0) == 1; }},
  };
  for (const InputRow& row : rows) {
    SCOPED_TRACE(row.what);
    row.act(preview);
    EXPECT_TRUE(row.gotThrough(preview)) << "without the spinner";
    preview.view_->showWaitDlg(true);
    ASSERT_TRUE(spinner->blocksInput());
    row.act(preview);
    EXPECT_FALSE(row.gotThrough(preview)) << "with the spinner";
    preview.view_->showWaitDlg(false);
    EXPECT_FALSE(spinner->blocksInput());
    row.act(preview);
    EXPECT_TRUE(row.gotThrough(preview)) << "after the spinner";
  }

  // The spinner itself takes no input either: Esc does not close it.
  preview.view_->showWaitDlg(true);
  QTest::keyClick(spinner, Qt::Key_Escape);
  QTest::mouseClick(spinner, Qt::LeftButton);
  EXPECT_FALSE(spinner->isHidden());
  EXPECT_TRUE(spinner->blocksInput());
  preview.view_->showWaitDlg(false);

  // Another window of the program keeps working while the spinner is up.
  QPushButton other(QStringLiteral("Other"));
  int otherClicks = 0;
  QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, kWindowWaitMs));
  preview.view_->showWaitDlg(true);
  QTest::mouseClick(&other, Qt::LeftButton);
  EXPECT_EQ(otherClicks, 1);
  // Hidden some other way, the spinner stops blocking all the same.
  spinner->hide();
  EXPECT_FALSE(spinner->blocksInput());
  QTest::mouseClick(preview.button_, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

TEST(VideoViewTest, EveryResizeHandsTheNativeWindowAndTheViewsSizeToTheSink) {
  PreviewWindow preview;
  RecordingSink sink;
  preview.view_->setPlayWindowSink(&sink);
  ASSERT_TRUE(preview.show());
  ASSERT_FALSE(sink.calls.empty()) << "the first layout";
  for (const QSize size : {QSize(700, 500), QSize(701, 520), QSize(300, 260), QSize(900, 700)}) {
    const std::size_t before = sink.calls.size();
    preview.window_.resize(size);
    QCoreApplication::processEvents();
    ASSERT_GT(sink.calls.size(), before) << size.width();
    for (std::size_t i = before; i < sink.calls.size(); ++i) EXPECT_EQ(sink.calls[i].window, preview.view_->winId());
    EXPECT_EQ(sink.calls.back().rect, QRect(QPoint(0, 0), preview.view_->size())) << size.width();
  }
  // The view now has a native window; the spinner gets its own, so it stays above the picture.
  preview.view_->createWaitDlg(&preview.window_);
  preview.view_->showWaitDlg(true);
  EXPECT_NE(preview.view_->waitDlg()->internalWinId(), WId(0));
  EXPECT_EQ(preview.view_->waitDlg()->pos(), expectedSpinnerPos(preview.view_, &preview.window_));

  const std::size_t count = sink.calls.size();
  preview.view_->setPlayWindowSink(nullptr);
  preview.window_.resize(500, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(sink.calls.size(), count);
}

TEST(VideoViewTest, PaintsTheStyleSheetsBackground) {
  VideoView view;
  view.setStyleSheet(QStringLiteral("VideoView { background-color: rgb(30,25,20); }"));
  view.resize(120, 90);
  const QImage picture = widgettest::picture(&view);
  EXPECT_EQ(picture.pixelColor(60, 45), QColor(30, 25, 20));
  EXPECT_EQ(picture.pixelColor(0, 0), QColor(30, 25, 20));
}

// A picture the renderer presents for the view's window, from its own thread, is painted over
// the background, and only while the view lives.
TEST(VideoViewTest, PaintsThePicturePresentedForItsWindow) {
  auto view = std::make_unique<VideoView>();
  view->setStyleSheet(QStringLiteral("VideoView { background-color: rgb(30,25,20); }"));
  view->resize(120, 90);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), kWindowWaitMs));
  const auto window = static_cast<std::uintptr_t>(view->winId());
  std::vector<PresentInfo> painted;
  QObject::connect(view.get(), &VideoView::framePainted, [&](const PresentInfo& info) { painted.push_back(info); });

  QImage composed(120, 90, QImage::Format_RGB32);
  composed.fill(QColor(0, 200, 0));
  PresentInfo info;
  info.sequence = 7;
  bool presented = false;
  std::thread render([&] { presented = VideoWindowRegistry::present(window, composed, info); });
  render.join();
  EXPECT_TRUE(presented);
  ASSERT_TRUE(widgettest::processUntil([&] { return !painted.empty(); }));
  EXPECT_EQ(painted[0].sequence, 7u);
  EXPECT_EQ(widgettest::picture(view.get()).pixelColor(60, 45), QColor(0, 200, 0));

  view->clearPicture();
  EXPECT_EQ(widgettest::picture(view.get()).pixelColor(60, 45), QColor(30, 25, 20));
  view.reset();
  EXPECT_FALSE(VideoWindowRegistry::present(window, composed, info));
}

}  // namespace
