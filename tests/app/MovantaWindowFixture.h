#pragma once

// The real main window against simulated devices inside a private network namespace, with a
// message sink that answers for the user. Shared by the window's tests.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <initializer_list>
#include <thread>

#include "HangGuard.h"
#include "SearchTestSupport.h"
#include "WidgetTestSupport.h"
#include "app/DeviceFeed.h"
#include "app/Movanta.h"
#include "app/model/BusyState.h"
#include "app/model/DeviceColumns.h"
#include "app/preview/CWaitDlg.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "device/manager/DeviceManager.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace windowtest {

// Runs the event loop until the condition holds or the limit passes.
using widgettest::processUntil;

// The password the simulated devices are given, and the one the profile logs in with.
inline constexpr const char* kBatchPassword = "Sim-Pass-1";

// A text of the loaded language, and the error message the window shows for one.
inline QString text(const char* key) { return zyr::Language::instance().text(key); }
inline QString error(const char* key) { return text("IDCS_ERROR") + QStringLiteral(": ") + text(key); }

class MovantaWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Movanta::setMessageSink([this](QWidget*, const QString&, const QString& title, const QString& text, bool) {
      messages_ << title + QStringLiteral(": ") + text;
      return answer_;
    });
    zyr::Language::instance().load(zyr::Language::kEnglish, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
    QApplication::setApplicationName(zyr::Language::instance().text("IDCS_TOOL_NAME"));
  }
  void TearDown() override {
    window_.reset();
    simulator_.stop();
    Movanta::setMessageSink(nullptr);
  }

  // The profile of the run: the search pointed at the loopback test group, SafeExit so that a
  // close returns instead of ending the test, and extra lines of the test's own.
  void writeProfile(const std::string& extra = {}) {
    discovery_ = testsupport::testDiscovery();
    testsupport::useSearchProfile(dir_, discovery_);
    const std::string path = dir_.filePath("app.ini").toStdString();
    testsupport::writeFile(path, testsupport::readFile(path) + "[CONFIG]\nSafeExit=true\nAutoSearchTime=5\n" + extra);
    zyr::setUserIniFile(dir_.filePath("user.ini").toStdWString());
  }

  // The profile with the batch password as every device's default, and the test's own lines.
  void writeBatchProfile(const std::string& extra = {}) {
    writeProfile(std::string("DefaultPassword=") + kBatchPassword + "\n" + extra);
  }

  // The simulator answers the search for the devices added so far.
  void startDiscovery() {
    std::string why;
    ASSERT_TRUE(simulator_.startDiscovery(discovery_, &why)) << why;
  }

  void startDevices(int count) {
    devices_ = testsupport::addSimDevices(simulator_, count);
    startDiscovery();
  }

  // The window, shown at a size every tab fits, once the search listed that many rows.
  void openWindow(std::size_t rows, int limitMs = 20000) {
    window_ = std::make_unique<Movanta>();
    window_->resize(1400, 900);
    window_->show();
    ASSERT_TRUE(processUntil([&] { return window_->totalRows() == static_cast<int>(rows); }, limitMs))
        << window_->totalRows();
  }

  // The row of the simulated device of that index, its result text, and its tick box.
  QTreeWidgetItem* row(std::size_t device) const {
    return window_->findItemByMac(QString::fromStdString(devices_[device]->config().mac));
  }
  QString resultOf(std::size_t device) const { return row(device)->text(devicecolumns::kResult); }
  void tick(std::size_t device, bool on = true) const {
    row(device)->setCheckState(devicecolumns::kCheck, on ? Qt::Checked : Qt::Unchecked);
  }
  void tick(std::initializer_list<std::size_t> devices) const {
    for (std::size_t device : devices) tick(device);
  }
  void tickAll(bool on = true) const {
    for (std::size_t i = 0; i < devices_.size(); ++i) tick(i, on);
  }
  // No row still says it is being set.
  bool settled() const {
    for (std::size_t i = 0; i < devices_.size(); ++i)
      if (resultOf(i) == text("IDCS_SETTING")) return false;
    return true;
  }

  // A click on the row's first column, beside its tick box: the click that loads the pages.
  void clickRow(QTreeWidgetItem* item) const {
    VistaTreeWidget* tree = window_->deviceTree();
    const QHeaderView* header = tree->header();
    const QPoint at(
        header->sectionViewportPosition(devicecolumns::kCheck) + header->sectionSize(devicecolumns::kCheck) - 4,
        tree->visualItemRect(item).center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  }

  // The simulated device of that index at its own loopback address and MAC, named prefix and its
  // number; the test changes the rest before it adds the device.
  static SimDeviceConfig simDeviceConfig(std::size_t index, const std::string& prefix) {
    SimDeviceConfig config;
    config.address = DeviceSimulator::loopbackAddress(static_cast<int>(index));
    config.mac = DeviceSimulator::macAddress(static_cast<int>(index));
    config.name = prefix + std::to_string(index + 1);
    return config;
  }

  // Whether a preview spinner is up and taking the clicks meant for the window.
  bool spinnerBlocksClicks() const {
    for (const CWaitDlg* spinner : window_->findChildren<CWaitDlg*>())
      if (spinner->blocksInput()) return true;
    return false;
  }

  // Clicks a button of a batch page as a user does: with the page's tab current, the button shown
  // and enabled and no preview spinner taking the click; fails at once when the click did not
  // reach the button, instead of at a later wait for what the click should have done.
  void clickOnPage(QWidget* page, QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    const int tab = window_->tabIndexOf(page);
    ASSERT_GE(tab, 0) << "not a batch page";
    window_->tabWidget()->setCurrentIndex(tab);
    ASSERT_TRUE(
        processUntil([&] { return button->isVisible() && button->isEnabled() && !spinnerBlocksClicks(); }, 20000))
        << "the button never became clickable";
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1) << "the click did not reach the button";
  }
  void clickOnPage(QWidget* page, const char* buttonName) {
    clickOnPage(page, page->findChild<QAbstractButton*>(QLatin1String(buttonName)));
  }

  void savePicture(const char* name) {
    // The tree is painted once the search events have been quiet for a moment.
    processUntil([&] { return window_->deviceTree()->viewport()->updatesEnabled(); }, 2000);
    const QString path = QStringLiteral(MOVANTA_PICTURES_DIR "/%1.png").arg(QLatin1String(name));
    EXPECT_TRUE(window_->grab().save(path)) << path.toStdString();
  }

  QTemporaryDir dir_;
  SimDiscoveryConfig discovery_;
  DeviceSimulator simulator_;
  std::vector<std::shared_ptr<SimDevice>> devices_;
  std::unique_ptr<Movanta> window_;
  QStringList messages_;
  int answer_ = 0;
};

}  // namespace windowtest
