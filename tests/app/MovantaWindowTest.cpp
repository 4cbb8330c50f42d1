// The real main window against simulated devices inside a private network namespace: its
// construction, the search that lists the devices, the shut-down while the search keeps firing,
// and the busy-state rule. Messages are answered by a sink, never by a modal dialog.
#include "MovantaWindowFixture.h"

namespace {

using windowtest::MovantaWindowTest;
using windowtest::processUntil;

TEST_F(MovantaWindowTest, BuildsItsColumnsAndSizeFromTheProfiles) {
  writeProfile("[MainDlg]\nMinWidth=800\nMinHeight=600\n");
  zyr::userIniFile().writeInt("DialogWidth", 500, "CONFIG");
  zyr::userIniFile().writeInt("DialogHeight", 700, "CONFIG");
  zyr::userIniFile().writeBool("visible", true, "LIST_COLUMN_11");
  window_ = std::make_unique<Movanta>();
  EXPECT_EQ(window_->width(), 800) << "a stored width below the minimum gives the minimum";
  EXPECT_EQ(window_->height(), 700);
  VistaTreeWidget* tree = window_->deviceTree();
  ASSERT_EQ(tree->columnCount(), devicecolumns::kCount);
  EXPECT_EQ(tree->headerItem()->text(devicecolumns::kName), QStringLiteral("Name"));
  EXPECT_FALSE(tree->isColumnHidden(devicecolumns::kMac)) << "the stored visibility wins";
  EXPECT_TRUE(tree->isColumnHidden(devicecolumns::kHttpPort));
  EXPECT_FALSE(tree->isColumnHidden(devicecolumns::kCheck));
}

TEST_F(MovantaWindowTest, EscapeDoesNotCloseTheWindow) {
  writeProfile();
  window_ = std::make_unique<Movanta>();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(MovantaWindowTest, TheSearchListsTheSimulatedDevices) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("search to rows", std::chrono::seconds(60));
  writeProfile();
  startDevices(3);
  window_ = std::make_unique<Movanta>();
  window_->show();
  ASSERT_TRUE(processUntil([&] { return window_->totalRows() == 3; }, 20000)) << window_->totalRows();
  for (const auto& device : devices_) {
    QTreeWidgetItem* row = window_->findItemByMac(QString::fromStdString(device->config().mac));
    ASSERT_NE(row, nullptr) << device->config().mac;
    EXPECT_EQ(row->text(devicecolumns::kIp).toStdString(), device->config().address);
  }
  savePicture("main-window-en");

  window_.reset();
  simulator_.stop();
  // The same in Chinese, for looking at.
  writeProfile();
  zyr::Language::instance().load(zyr::Language::kChineseSimplified, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
  startDevices(3);
  window_ = std::make_unique<Movanta>();
  window_->show();
  ASSERT_TRUE(processUntil([&] { return window_->totalRows() == 3; }, 20000));
  savePicture("main-window-zh");
}

TEST_F(MovantaWindowTest, ShutsDownWhileTheSearchKeepsFiring) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("shut-down under search", std::chrono::seconds(90));
  writeProfile();
  startDevices(24);
  for (int round = 0; round < 3; ++round) {
    window_ = std::make_unique<Movanta>();
    window_->show();
    // Events are still arriving when the window goes: some rows are in, more are on their way.
    ASSERT_TRUE(processUntil([&] { return window_->totalRows() > 0; }, 20000));
    window_->destroy();
    window_->destroy();  // a second run changes nothing
    EXPECT_TRUE(window_->isStopping());
    EXPECT_EQ(window_->totalRows(), 0);
    window_.reset();
    // Calls queued before the end reach no window.
    QCoreApplication::processEvents();
  }
}

TEST_F(MovantaWindowTest, ClosuresPostedFromWorkersRunOnTheGuiThread) {
  writeProfile();
  window_ = std::make_unique<Movanta>();
  std::atomic<int> ran{0};
  std::atomic<bool> onGui{true};
  const QThread* gui = QThread::currentThread();
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      for (int j = 0; j < 25; ++j) {
        window_->postClosure([&] {
          if (QThread::currentThread() != gui) onGui = false;
          ++ran;
        });
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_TRUE(processUntil([&] { return ran == 100; }));
  EXPECT_TRUE(onGui);
}

TEST(BusyStateTest, OnlyTheBatchThatMadeTheWindowBusyEndsIt) {
  BusyState state;
  EXPECT_FALSE(state.end(BusyState::kNoToken));
  const BusyState::Token first = state.begin();
  EXPECT_TRUE(state.isBusy());
  const BusyState::Token second = state.begin();
  EXPECT_FALSE(state.end(first)) << "a late end of an earlier batch leaves the newer one busy";
  EXPECT_TRUE(state.isBusy());
  EXPECT_TRUE(state.end(second));
  EXPECT_FALSE(state.isBusy());
  EXPECT_FALSE(state.end(second)) << "ending twice changes nothing";
}

TEST_F(MovantaWindowTest, TheWindowsBusyStateFollowsTheRule) {
  writeProfile();
  window_ = std::make_unique<Movanta>();
  const BusyState::Token old = window_->beginBusy();
  const BusyState::Token current = window_->beginBusy();
  EXPECT_FALSE(window_->endBusy(old));
  EXPECT_TRUE(window_->isBusy());
  EXPECT_TRUE(window_->endBusy(current));
  EXPECT_FALSE(window_->isBusy());
}

}  // namespace
