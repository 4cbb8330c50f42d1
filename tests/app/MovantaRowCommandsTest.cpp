// The row commands, the side toolbar and the preview start of the real window: the web page
// address a double click opens, the Same button over mixed models, clicking through cameras while
// their previews start, the factory recovery against simulated devices, the adapter list, the
// refresh menu, the uptime ticking and the layout. The preview and the browser are stood in for.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

#include "ModalDriver.h"
#include "MovantaWindowFixture.h"
#include "app/model/UptimeText.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/VideoView.h"
#include "app/toolbar/SideToolbar.h"
#include "core/text/StringUtil.h"
#include "device/manager/WebPageOpener.h"
#include "device/search/CDrelixManage.h"
#include "pages/DeviceVideoConfigPage.h"
#include "preview/session/CDeviceManager.h"
#include "preview/session/SessionOperations.h"
#include "widgets/buttons/ToolButton.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/controls/ZYRMenu.h"
#include "widgets/edits/MacAddrEdit.h"

namespace {

using windowtest::MovantaWindowTest;
using windowtest::processUntil;
namespace dc = devicecolumns;

struct Found {
  std::string mac;
  std::string name = "cam";
  std::string ip = "127.0.0.2";
  std::string series = "IPC";
  std::string model = "IPC-3240";
  std::string version = "5.2.0";
  std::string ip2;
  int dataPort = 9008;
  int httpPort = 80;
  int httpType = 0;
  std::string runningTime = "0";
};

// A device of the search: the fields a test names, the rest as a camera reports them.
Found device(std::string mac, std::string name = "cam", std::string ip = "127.0.0.2", std::string series = "IPC",
             std::string model = "IPC-3240", std::string version = "5.2.0") {
  // The second address, the ports and the uptime keep the defaults of Found; wrap the result in
  // withPorts() or withUptime() to change them.
  Found f;
  f.mac = std::move(mac);
  f.name = std::move(name);
  f.ip = std::move(ip);
  f.series = std::move(series);
  f.model = std::move(model);
  f.version = std::move(version);
  return f;
}

// Takes the device by value and returns the changed copy, so calls nest around device(). Leaving
// out the last two arguments sets port 80 and type 0 again, whatever the device passed in had;
// type 1 is the one that leads to an https address in the web page test.
Found withPorts(Found f, std::string ip2, int dataPort, int httpPort = 80, int httpType = 0) {
  f.ip2 = std::move(ip2);
  f.dataPort = dataPort;
  f.httpPort = httpPort;
  f.httpType = httpType;
  return f;
}

// The uptime is decimal text in seconds because the record carries it as text: "90000" is 25
// hours.
Found withUptime(Found f, std::string seconds) {
  f.runningTime = std::move(seconds);
  return f;
}

// N is deduced from the array, so the limit handed to strCopy is the size of the field itself. A
// plain pointer does not compile here, which keeps a wrong size from slipping in.
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
  zyr::strCopy(field, N, text.c_str());
}

// Builds a fresh record on each call, so records made from the same Found share nothing. The
// caller gets a pointer to a const record; a test that needs another value in it has to cast the
// const away before handing it on.
DeviceSearchRecordPtr searchRecord(const Found& f) {
  auto record = std::make_shared<_device_s_info_>();
  put(record->key, f.mac);
  put(record->devName, f.name);
  put(record->ip, f.ip);
  put(record->ip2, f.ip2);
  put(record->productSeries, f.series);
  put(record->productModel, f.model);
  put(record->softwareVer, f.version);
  put(record->runningTime, f.runningTime);
  // Activated, because a camera that is not gets its preview refused; the click-through test sets
  // 0 to reach that refusal.
  record->activated = 1;
  record->build = -1;
  record->dataPort = f.dataPort;
  record->httpPort = f.httpPort;
  record->httpType = f.httpType;
  return record;
}

// The number becomes the last byte in upper-case hex: macOf(10) is 00:11:22:33:44:0A. The buffer
// holds the 17 characters and the terminator, so i must stay within 0 to 255. 256 would print one
// digit too many, be cut to ...:10 and equal macOf(16).
std::string macOf(int i) {
  char mac[18];
  std::snprintf(mac, sizeof(mac), "00:11:22:33:44:%02X", i);
  return mac;
}

// Expected texts are looked up by key, so the tests do not depend on the wording of a language.
QString text(const char* key) { return zyr::Language::instance().text(key); }

// Formats with the application's own uptimeText, so the uptime test checks which number a row
// shows and not how it is written.
QString uptimeTextOf(qlonglong seconds) { return uptimeText(QString::number(seconds)); }

// The preview as the session manager would run it, answering at once with a started picture.
class PreviewDouble : public SessionOperations {
 public:
  // What a setting the double does not perform reports: not set.
  static constexpr int kNothingSet = 13;

  // Records the login, reports the start, waits while the double is held, then reports success.
  // Since the recording comes before the wait, a test can see in started() that a start is under
  // way while it is still unanswered.
  void StartPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, bool) override {
    {
      // The lock ends with this block, before notify. The mutex is not recursive, so a listener
      // that called started() or last() from the notification would otherwise deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      started_.push_back(info.mac);
      last_ = info;
    }
    CDeviceManager* manager = CDeviceManager::GetInstance();
    manager->notify(MOVANTA::kCfgPreviewStarting, info.mac.c_str(), info.ip2.c_str(), false, 0);
    // A camera takes a while to answer; meanwhile the user clicks on. A held start answers only
    // once the test lets it (bounded, so that a fault cannot hang the test).
    {
      // wait_for gives the mutex up while it sleeps, which lets release(), started() and last()
      // in. The condition is checked first, so a start that is not held goes straight on; after a
      // timeout the result is reported all the same.
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
    }
    manager->notify(MOVANTA::kCfgPreviewResult, info.mac.c_str(), info.ip2.c_str(), true, 1);
  }
  // Counts before it notifies, so code that reacts to the stop already sees the raised count. The
  // stop names no device: both strings are empty.
  void StopPreview() override {
    ++stops_;
    CDeviceManager::GetInstance()->notify(MOVANTA::kCfgPreviewStopped, "", "", false, 0);
  }
  int SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO) override { return kNothingSet; }
  int SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO) override { return kNothingSet; }
  // This and the operations below do no work and leave their output arguments as they were passed.
  int activateDevice(const std::shared_ptr<zyr::DeviceInfo>&, const std::string&, bool) override { return -1; }
  bool GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO&, CMarkupSTL&) override { return false; }
  bool GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO&, std::string&) override { return false; }
  int GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>&, const std::string&, const std::string&,
                          CMarkupSTL&) override {
    return 0;
  }
  int SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>&, const std::string&, const std::string&,
                          const std::string&, CMarkupSTL&) override {
    return 0;
  }

  // From hold to release, a start answers no sooner than the release.
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  // The flag changes under the mutex, so a start that has just checked it and is about to sleep
  // cannot miss the wake-up. The notification follows once the lock is gone, so the woken start
  // need not wait for it.
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

  // Returns a copy made under the lock. A test can keep it as a snapshot and compare it with a
  // later call to show that no start was added.
  std::vector<std::string> started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  MOVANTA::DEVICE_LOGIN_INFO last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }
  // Atomic because the tests read it directly, without the mutex that guards the other members.
  std::atomic<int> stops_{0};

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  // The MACs in the order of their starts, one entry per start, so a camera started twice is
  // listed twice.
  std::vector<std::string> started_;
  MOVANTA::DEVICE_LOGIN_INFO last_;
};

// The window fixture with the preview double in place. SetUp makes no window: each test calls
// makeWindow() itself, so that profile and double are there before the window is built. found()
// then needs that window.
class MovantaRowCommandsTest : public MovantaWindowTest {
 protected:
  void SetUp() override {
    MovantaWindowTest::SetUp();
    // Previews log in with this password; the preview tests expect it in the login the double
    // received.
    writeProfile(std::string("DefaultPassword=Batch-Pass-1\n"));
    preview_ = std::make_shared<PreviewDouble>();
    CDeviceManager::GetInstance()->setOperations(preview_);
  }
  void TearDown() override {
    // The double is still installed while the base class tears down, and preview_ keeps it alive
    // beyond that. The page opener goes last: the one the web page test sets refers to that test's
    // local variables and must not be called by a later test.
    MovantaWindowTest::TearDown();
    CDeviceManager::GetInstance()->setOperations(nullptr);
    zyr::setWebPageOpener(nullptr);
  }
  // The assignment builds the new window before it destroys an old one. A test that makes several
  // therefore resets window_ first, so that two do not exist at once. The window is sized but not
  // shown.
  void makeWindow() {
    window_ = std::make_unique<Movanta>();
    window_->resize(1200, 800);
  }
  // Hands the devices to the window as the search thread does and waits until each has its row.
  void found(const std::vector<Found>& devices) {
    // The records are handed over from a second thread, and the rows appear while this thread
    // processes events. The thread is joined before the wait, so no hand-over is still running
    // when the rows are looked for.
    std::thread search([&] {
      for (const Found& f : devices)
        window_->deviceFeed().Update(SEARCH_INFO{SEARCH_INFO::kFound, searchRecord(f)}, nullptr);
    });
    search.join();
    // A failed ASSERT leaves just this helper; the calling test carries on and would then meet
    // missing rows.
    ASSERT_TRUE(processUntil([&] {
      for (const Found& f : devices)
        if (!window_->findItemByMac(QString::fromStdString(f.mac))) return false;
      return true;
    }));
  }
  // Looks the row up anew on each call and gives null for a MAC that has no row, so call found()
  // for a device before using its row.
  QTreeWidgetItem* row(const std::string& mac) const { return window_->findItemByMac(QString::fromStdString(mac)); }
  // A click on a row's check box, as the tree reports it.
  void clickBox(const std::string& mac, Qt::CheckState state) {
    // Setting the state from code is not a click, so the signal is emitted by hand afterwards. The
    // order matters: the handler of the click has to find the new state in the row.
    row(mac)->setCheckState(dc::kCheck, state);
    emit window_->deviceTree()->itemClicked(row(mac), dc::kCheck);
  }
  // Finds a button by its object name. An unknown name gives null, and most callers use the result
  // without a check.
  ZYRButton* button(const char* name) const { return window_->findChild<ZYRButton*>(QLatin1String(name)); }
  // Gives the text of the first label that is not hidden within the video view, or an empty
  // string. isVisibleTo is needed because most tests do not show the window, and isVisible would
  // then be false for each label.
  QString previewText() const {
    for (QLabel* label : window_->videoView()->findChildren<QLabel*>())
      if (label->isVisibleTo(window_->videoView())) return label->text();
    return QString();
  }

  std::shared_ptr<PreviewDouble> preview_;
};

// ---- web page ----

TEST_F(MovantaRowCommandsTest, ADoubleClickOpensThePageAtTheAddressThatAnswers) {
  makeWindow();
  QTcpServer listening;
  ASSERT_TRUE(listening.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
  const int open = listening.serverPort();
  // Takes a free port and gives it back, which yields a port number where a connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
  const int refused = closed.serverPort();
  closed.close();  // nothing answers there any more

  std::mutex mutex;
  std::vector<QUrl> opened;
  // Records the address instead of opening a browser. The mutex guards the list because the call
  // may come from another thread than the test's.
  zyr::setWebPageOpener([&](const QUrl& url) {
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(url);
    return true;
  });
  const auto openedCount = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return opened.size();
  };
  struct Case {
    const char* what;
    Found device;
    const char* url;  // nullptr: refused, nothing opened
  };
  // The first two cases differ in the data port: with the listening one the page opens at the
  // first address, with the refused one at 127.0.0.9. Web port 80 is left out of the address,
  // while 8080 and the 443 of HTTPS are written into it. In the script case the first address and
  // the ports are valid, so the second address alone causes the refusal.
  const std::vector<Case> cases = {
      {"the first address answers", withPorts(device(macOf(1), "a", "127.0.0.1"), "127.0.0.9", open),
       "http://127.0.0.1"},
      {"only the second address is left", withPorts(device(macOf(2), "b", "127.0.0.1"), "127.0.0.9", refused),
       "http://127.0.0.9"},
      {"a web port of its own", withPorts(device(macOf(3), "c", "127.0.0.1"), "", open, 8080), "http://127.0.0.1:8080"},
      {"HTTPS", withPorts(device(macOf(4), "d", "127.0.0.1"), "", open, 443, 1), "https://127.0.0.1:443"},
      {"an address that is a host name and a path", device(macOf(5), "e", "evil.example/x?y"), nullptr},
      {"an address with credentials", device(macOf(6), "f", "user@127.0.0.1"), nullptr},
      {"a second address that is a script", withPorts(device(macOf(7), "g", "127.0.0.1"), "javascript:x", 9008),
       nullptr},
      {"no port", withPorts(device(macOf(8), "h", "127.0.0.1"), "", open, 0), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    found({c.device});
    // The list of opened pages grows over all cases, so each case compares with the count just
    // before its own double click.
    const std::size_t before = openedCount();
    emit window_->deviceTree()->itemDoubleClicked(row(c.device.mac), dc::kName);
    if (c.url) {
      ASSERT_TRUE(processUntil([&] { return openedCount() == before + 1; }, 5000));
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_EQ(opened.back(), QUrl(QLatin1String(c.url)));
    } else {
      // The condition stays false, so events are processed for the whole time. A page opened by
      // mistake gets the chance to show up before the count is compared.
      processUntil([] { return false; }, 300);
      EXPECT_EQ(openedCount(), before) << "nothing is opened for it";
    }
  }
  // While a batch runs, a double click opens nothing.
  const BusyState::Token token = window_->beginBusy();
  // This row opened its page in the first case and the server still listens, so the busy state is
  // what holds the page back here.
  const std::size_t before = openedCount();
  emit window_->deviceTree()->itemDoubleClicked(row(macOf(1)), dc::kName);
  processUntil([] { return false; }, 300);
  EXPECT_EQ(openedCount(), before);
  window_->endBusy(token);
}

// ---- selection ----

TEST_F(MovantaRowCommandsTest, SameTicksTheCommonModelOfMixedDevices) {
  makeWindow();
  // Each of the other devices differs from the first in one thing that could matter to Same: b in
  // the minor version, c in the model, older in the major version, nvr in the series.
  const Found a = device(macOf(1), "a", "127.0.0.2", "IPC", "M1", "5.2.0");
  const Found b = device(macOf(2), "b", "127.0.0.3", "IPC", "M1", "5.3.1");
  const Found c = device(macOf(3), "c", "127.0.0.4", "IPC", "M2", "5.2.0");
  const Found older = device(macOf(4), "d", "127.0.0.5", "IPC", "M1", "4.9.0");
  const Found nvr = device(macOf(5), "e", "127.0.0.6", "NVR", "M1", "5.2.0");
  found({a, b, c, older, nvr});
  ZYRButton* same = button("sameButton");
  EXPECT_FALSE(same->isEnabled()) << "nothing ticked, no common model";

  struct Case {
    const char* what;
    std::vector<std::string> ticked;
    bool shared;
  };
  // Versions count by their major number: 5.2.0 and 5.3.1 go together, 5.2.0 and 4.9.0 do not. A
  // recorder keeps Same off even when it is ticked alone, although its model is also M1.
  const std::vector<Case> cases = {
      {"one camera", {a.mac}, true},
      {"two models", {a.mac, c.mac}, false},
      {"one model, two major versions", {a.mac, older.mac}, false},
      {"a recorder", {nvr.mac}, false},
      {"a camera and a recorder", {a.mac, nvr.mac}, false},
      {"two cameras of one model", {a.mac, b.mac}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this the ticks of the previous case would add to those of the next one, and the
    // count below would be wrong.
    button("clearButton")->click();
    for (const std::string& mac : k.ticked) clickBox(mac, Qt::Checked);
    EXPECT_EQ(same->isEnabled(), k.shared);
    EXPECT_EQ(window_->checkedRows(), static_cast<int>(k.ticked.size()));
  }

  // From one ticked camera, Same ticks every device of its model, whatever its version or type.
  button("clearButton")->click();
  clickBox(a.mac, Qt::Checked);
  ASSERT_TRUE(same->isEnabled());
  EXPECT_EQ(window_->commonModel(), QStringLiteral("M1"));
  // What Same ticks is wider than what enables it. Four of the five devices have model M1, among
  // them the old version and the recorder; c with M2 stays unticked.
  same->click();
  for (const auto& [mac, ticked] : std::vector<std::pair<std::string, bool>>{
           {a.mac, true}, {b.mac, true}, {c.mac, false}, {older.mac, true}, {nvr.mac, true}})
    EXPECT_EQ(row(mac)->checkState(dc::kCheck) == Qt::Checked, ticked) << mac;
  EXPECT_EQ(window_->checkedRows(), 4);

  // All over mixed models leaves Same off; Clear too.
  button("allButton")->click();
  EXPECT_EQ(window_->checkedRows(), 5);
  EXPECT_FALSE(same->isEnabled());
  button("clearButton")->click();
  EXPECT_EQ(window_->checkedRows(), 0);
  EXPECT_FALSE(same->isEnabled());
}

// All shows the topmost ticked camera on an empty video page when the ticked devices share a
// model, and leaves a page that shows a camera as it is.
TEST_F(MovantaRowCommandsTest, AllLoadsTheFirstTickedCameraIntoAnEmptyVideoPage) {
  const Found a = device(macOf(1), "a", "127.0.0.2", "IPC", "M1", "5.2.0");
  const Found b = device(macOf(2), "b", "127.0.0.3", "IPC", "M1", "5.3.1");
  const Found c = device(macOf(3), "c", "127.0.0.4", "IPC", "M2", "5.2.0");
  const Found nvr = device(macOf(5), "e", "127.0.0.6", "NVR", "M1", "5.2.0");
  struct Case {
    const char* what;
    std::vector<Found> devices;  // found in this order: the last is on top
    std::string shownBefore;     // ticked and clicked before All; empty: the page is empty
    std::string shown;           // the camera the page shows afterwards; empty: none
  };
  // In the first case a is found before b, so b is the top row and is the one shown. In the last
  // case clicking the box of a puts it on the page first, and All then does not replace it with b,
  // though b is on top.
  const std::vector<Case> cases = {
      {"one model: the top row", {a, b}, "", b.mac},
      {"two models: none", {a, c}, "", ""},
      {"a recorder among them: none", {a, nvr}, "", ""},
      {"a camera already shown stays", {a, b}, a.mac, a.mac},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    makeWindow();
    found(k.devices);
    if (!k.shownBefore.empty()) clickBox(k.shownBefore, Qt::Checked);
    button("allButton")->click();
    EXPECT_EQ(window_->videoPage()->mac().toStdString(), k.shown);
    // The next case starts with a new window and thus an empty video page; the old one has to be
    // gone before makeWindow() builds it.
    window_.reset();
  }
}

// ---- preview ----

// A new batch login restarts the preview of the selected camera with it; a change of the user
// name alone (no password given) restarts nothing.
TEST_F(MovantaRowCommandsTest, ANewLoginRestartsThePreviewWithIt) {
  makeWindow();
  const Found camera = device(macOf(1), "cam1", "127.0.0.2");
  found({camera});
  // Making a row the current one is what starts its preview; no button is involved.
  window_->deviceTree()->setCurrentItem(row(camera.mac));
  ASSERT_TRUE(processUntil([&] { return preview_->started().size() == 1; }));
  // The double records a start before it reports the result, so the count alone does not show that
  // the preview is up. The login changes below are meant to meet a running preview.
  ASSERT_TRUE(processUntil([&] { return window_->previewedMac() == QString::fromStdString(camera.mac); }));
  EXPECT_EQ(preview_->last().password.get(), "Batch-Pass-1");
  QAction* change = nullptr;
  // The menu entry is found by the key stored in its data, which does not change with the language
  // as its caption does.
  for (QAction* action : button("helpButton")->menu()->actions())
    if (action->data().toString() == QLatin1String("IDCS_MODIFY_DEVICE_USERPWD")) change = action;
  ASSERT_NE(change, nullptr);
  const auto changeLogin = [&](const char* user, const char* password) {
    // The driver has to exist before the action is triggered: the modal dialog holds up trigger()
    // until something fills it in and presses OK.
    widgettest::ModalDriver driver({{"CModifyDlg", [&](QWidget* dialog) {
                                       dialog->findChild<QLineEdit*>(QStringLiteral("userEdit"))->setText(user);
                                       dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
                                       widgettest::clickChild(dialog, "okButton");
                                     }}});
    change->trigger();
    EXPECT_TRUE(driver.done());
  };
  changeLogin("operator", "");
  changeLogin("operator", "Other-Pass-2");
  // One restart in all, the second change's: the first start and that one.
  ASSERT_TRUE(processUntil([&] { return preview_->started().size() >= 2; })) << "the preview did not restart";
  EXPECT_EQ(preview_->started().size(), 2u) << "the user name alone restarted the preview";
  EXPECT_EQ(preview_->last().user, "operator");
  EXPECT_EQ(preview_->last().password.get(), "Other-Pass-2");
}

TEST_F(MovantaRowCommandsTest, ClickingThroughCamerasLeavesTheLastPreviewed) {
  makeWindow();
  std::vector<Found> cameras;
  for (int i = 1; i <= 5; ++i) {
    cameras.push_back(withPorts(device(macOf(i), "cam" + std::to_string(i), "127.0.0." + std::to_string(i + 1)),
                                "169.254.0." + std::to_string(i), 9000 + i));
  }
  const Found dvr = device(macOf(9), "rec", "127.0.0.20", "DVR", "D1");
  const Found locked = device(macOf(10), "new", "127.0.0.21");
  found(cameras);
  found({dvr});
  {
    // found() would send this device as activated, so its record is made and changed here. Nobody
    // else holds the record yet when the flag is set; the change has to come before Update.
    auto record = std::const_pointer_cast<_device_s_info_>(searchRecord(locked));
    record->activated = 0;
    window_->deviceFeed().Update(SEARCH_INFO{SEARCH_INFO::kFound, record}, nullptr);
    ASSERT_TRUE(processUntil([&] { return row(locked.mac) != nullptr; }));
  }
  VistaTreeWidget* tree = window_->deviceTree();
  // Five clicks in a row while the first camera has yet to answer: the GUI thread never waits for
  // it, and each later start overtakes the one before it.
  preview_->hold();
  tree->setCurrentItem(row(cameras.front().mac));
  // Once the double has recorded the first start, that start is waiting inside it. The clicks that
  // follow therefore meet a preview in progress and not one still to begin.
  ASSERT_TRUE(processUntil([&] { return !preview_->started().empty(); }));
  // The first camera is the current row already, so the clicks that change the row are those on
  // cameras 2 to 5.
  for (const Found& camera : cameras) tree->setCurrentItem(row(camera.mac));
  EXPECT_EQ(row(cameras.back().mac)->text(dc::kResult), text("IDCS_STARTTING"));
  preview_->release();
  ASSERT_TRUE(processUntil([&] { return window_->previewedMac() == QString::fromStdString(cameras.back().mac); }));
  // Leaves time for a late answer of the first camera, which must not take the place of the last
  // one.
  processUntil([] { return false; }, 200);
  EXPECT_EQ(window_->previewedMac(), QString::fromStdString(cameras.back().mac));
  const std::vector<std::string> started = preview_->started();
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.back(), cameras.back().mac);
  // Indexes 1 to 3, the cameras between the first and the last. The first is left out because its
  // start did reach the double; the next loop includes it, since its result must not appear on its
  // row either.
  for (std::size_t i = 1; i + 1 < cameras.size(); ++i)
    EXPECT_EQ(std::count(started.begin(), started.end(), cameras[i].mac), 0) << "overtaken before it started";
  for (std::size_t i = 0; i + 1 < cameras.size(); ++i)
    EXPECT_TRUE(row(cameras[i].mac)->text(dc::kResult).isEmpty()) << "an overtaken start reports on no row";
  EXPECT_EQ(row(cameras.back().mac)->text(dc::kResult), text("IDCS_SUCCESS_START"));
  EXPECT_EQ(row(cameras.back().mac)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultSuccessIcon));
  const MOVANTA::DEVICE_LOGIN_INFO login = preview_->last();
  EXPECT_EQ(login.ip, cameras.back().ip);
  EXPECT_EQ(login.ip2, cameras.back().ip2);
  EXPECT_EQ(login.dataPort, cameras.back().dataPort);
  EXPECT_EQ(login.user, "admin");
  EXPECT_EQ(login.password.get(), "Batch-Pass-1");
  EXPECT_EQ(window_->sideToolbar()->currentMacEditor()->text().toUpper().toStdString(), cameras.back().mac);

  // Devices without a picture, or not activated yet, stop the preview and say why.
  struct Refusal {
    const Found* device;
    const char* key;
  };
  for (const Refusal& r :
       {Refusal{&dvr, "IDCS_UNSUPPORTED_DEVICETYPE"}, Refusal{&locked, "IDCS_DEVICE_NOT_ACTIVATED"}}) {
    SCOPED_TRACE(r.key);
    // Read before the click, so the wait below needs a new stop and is not satisfied by an earlier
    // one.
    const int stops = preview_->stops_;
    tree->setCurrentItem(row(r.device->mac));
    ASSERT_TRUE(processUntil([&] { return preview_->stops_ > stops && window_->previewedMac().isEmpty(); }));
    processUntil([] { return false; }, 100);
    EXPECT_EQ(previewText(), text(r.key)) << "the reason stays after the stop";
  }
  EXPECT_EQ(preview_->started().size(), started.size()) << "no start for them";

  // With the side toolbar hidden no preview starts.
  button("sideToggle")->click();
  // The current row is the camera that is not activated, so this is a real change of row to a
  // camera that could be previewed.
  tree->setCurrentItem(row(cameras.front().mac));
  processUntil([] { return false; }, 200);
  EXPECT_EQ(preview_->started().size(), started.size());
}

// ---- factory recovery ----

TEST_F(MovantaRowCommandsTest, FactoryRecoveryOfOneCameraAgainstTheSimulator) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("factory recovery", std::chrono::seconds(90));
  devices_ = testsupport::addSimDevices(simulator_, 2);
  SimDeviceConfig recorder;
  recorder.address = DeviceSimulator::loopbackAddress(2);
  // Index 2 follows the two cameras just added, which use 0 and 1, so neither address nor MAC
  // clashes.
  recorder.mac = DeviceSimulator::macAddress(2);
  recorder.name = "NVR-1";
  recorder.series = "ZYR-NVR";
  recorder.dvr = true;
  devices_.push_back(simulator_.addDevice(recorder));
  SimFaults deaf;
  // The camera still answers the discovery, which is why three rows are expected below; it just
  // leaves requests without a reply.
  deaf.requestsSilent = true;
  devices_[1]->setFaults(deaf);
  std::string error;
  ASSERT_TRUE(simulator_.startDiscovery(discovery_, &error)) << error;
  makeWindow();
  window_->show();
  ASSERT_TRUE(processUntil([&] { return window_->totalRows() == 3; }, 20000)) << window_->totalRows();
  // A marker that a factory reset wipes out. Whether it is still there tells the test if the
  // request really reached the camera.
  devices_[0]->setSetting("ImageConfig", "<changed/>");

  SideToolbar* side = window_->sideToolbar();
  const QString error_ = text("IDCS_ERROR") + QStringLiteral(": ");
  const QString camera = QString::fromStdString(devices_[0]->config().mac);
  struct Case {
    const char* what;
    QString typed;
    int answer;            // to the confirmation
    QStringList messages;  // in order; a question shows as its title and text
    bool restored;
  };
  // The question must name the camera by name, address and MAC, with the MAC as the camera reports
  // it even when it was typed in lower case.
  const QString question =
      text("IDCS_WARNING") + QStringLiteral(": ") +
      text("IDCS_RESTORE_CONFIRM").arg(QStringLiteral("IPC-1"), QString::fromStdString(devices_[0]->address()), camera);
  // The first three cases expect an error and no question, so the typed MAC is checked before the
  // user is asked. The last two differ in the answer, 0 for no and 1 for yes, and only the yes
  // changes the camera.
  const std::vector<Case> cases = {
      {"nothing typed", QString(), 1, {error_ + text("IDCS_MAC_EMPTY")}, false},
      {"an unknown MAC", QStringLiteral("00:16:5E:00:99:99"), 1, {error_ + text("IDCS_DEVICE_NOT_EXIST")}, false},
      {"a recorder", QString::fromStdString(recorder.mac), 1, {error_ + text("IDCS_ONLY_SUPPORT_IPC")}, false},
      {"the user says no", camera, 0, {question}, false},
      {"typed in lower case, confirmed",
       camera.toLower(),
       1,
       {question, text("IDCS_TIPS") + QStringLiteral(": ") + text("IDCS_RESTORE_SUCCESS")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.clear();
    answer_ = c.answer;
    side->setFactoryRecoveryMacText(c.typed);
    side->factoryRecoveryButton()->click();
    ASSERT_TRUE(processUntil([&] { return messages_.size() >= c.messages.size(); }, 10000)) << messages_.size();
    // The wait above ends as soon as enough messages are there; a little more processing lets an
    // extra one arrive and fail the exact comparison.
    processUntil([] { return false; }, 100);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(devices_[0]->setting("ImageConfig") != "<changed/>", c.restored);
    // With nothing typed the field is empty although nothing was restored, hence the second half
    // of the condition.
    EXPECT_EQ(side->factoryRecoveryMacText().isEmpty(), c.restored || c.typed.isEmpty()) << "emptied on success only";
  }

  // A camera that never answers: a failure, and the window went on meanwhile.
  messages_.clear();
  answer_ = 1;
  const QString deafMac = QString::fromStdString(devices_[1]->config().mac);
  side->setFactoryRecoveryMacText(deafMac);
  side->factoryRecoveryButton()->click();
  // Checked as soon as click() returns and before events are processed again: the request is still
  // open, so the click did not wait for the camera.
  EXPECT_FALSE(side->factoryRecoveryButton()->isEnabled()) << "one click, one request";
  // The confirmation question and then the failure. The wait is long because a camera that stays
  // silent is noticed only when the request times out.
  ASSERT_TRUE(processUntil([&] { return messages_.size() == 2; }, 15000));
  EXPECT_EQ(messages_.back(), error_ + text("IDCS_RESTORE_ERROR"));
  EXPECT_TRUE(side->factoryRecoveryButton()->isEnabled());
  EXPECT_EQ(side->factoryRecoveryMacText().toUpper(), deafMac);
  savePicture("side-toolbar-en");
}

// ---- adapters and refresh ----

TEST_F(MovantaRowCommandsTest, TheAdapterListPointsTheSearchOnlyWhenTheUserChooses) {
  makeWindow();
  SideToolbar* side = window_->sideToolbar();
  QComboBox* list = side->adapterList();
  if (testsupport::privateNetworkProblem().empty()) {
    // A namespace of the test's own holds only its loopback device, which is no adapter.
    EXPECT_TRUE(SideToolbar::systemAdapters().empty());
    EXPECT_EQ(list->count(), 1);
  }
  EXPECT_EQ(list->itemText(0), text("IDCS_ALL_NETWORK_ADAPTER"));
  // Set up before the list is filled, so that a signal sent while filling would be counted.
  QSignalSpy chosen(side, &SideToolbar::sig_networkAdapterChanged);
  side->fillNetworkAdapters({{QStringLiteral("Wired"), QStringLiteral("eth-test0")},
                             {QStringLiteral("Wireless"), QStringLiteral("wl-test0")}});
  ASSERT_EQ(list->count(), 3);
  // The entry for all adapters carries an empty value, and that is what the signal passes on when
  // the user goes back to it.
  EXPECT_EQ(list->itemData(0).toString(), QString());
  EXPECT_EQ(list->itemData(2).toString(), QStringLiteral("wl-test0"));
  EXPECT_EQ(chosen.count(), 0) << "filling the list re-points nothing";

  found({device(macOf(1)), device(macOf(2))});
  ASSERT_EQ(window_->totalRows(), 2);
  list->setCurrentIndex(1);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("eth-test0"));
  // The two rows came from the previous choice of adapter; the list is emptied as part of the
  // choice, with no event processing in between.
  EXPECT_EQ(window_->totalRows(), 0) << "the devices are found again on the new adapter";
  list->setCurrentIndex(0);
  ASSERT_EQ(chosen.count(), 2);
  EXPECT_EQ(chosen.back().front().toString(), QString());
}

TEST_F(MovantaRowCommandsTest, RefreshAndTheAutomaticRefreshMenu) {
  makeWindow();
  auto* refresh = window_->findChild<ToolButton*>(QStringLiteral("refreshButton"));
  ASSERT_NE(refresh, nullptr);
  // Finds a menu entry by the period in seconds kept in its data, where 0 stops the automatic
  // search. The cast gives both returns the same type, which the lambda needs to deduce its own.
  const auto action = [&](int seconds) {
    for (QAction* a : refresh->menu()->actions())
      if (a->data().toInt() == seconds) return a;
    return static_cast<QAction*>(nullptr);
  };
  found({device(macOf(1)), device(macOf(2))});
  // The steps build on each other: 0 stops the search and keeps both rows, 10 starts it again and
  // drops them, and 5 changes a running search and keeps the new row. In another order the same
  // entries would have other effects.
  action(0)->trigger();
  EXPECT_EQ(window_->totalRows(), 2) << "stopping the automatic search keeps the list";
  action(10)->trigger();
  EXPECT_EQ(window_->totalRows(), 0) << "what was listed while it stood still is dropped";
  EXPECT_EQ(CDrelixManage::Instance().GetAutoPeriod(), 10);
  found({device(macOf(3))});
  action(5)->trigger();
  EXPECT_EQ(window_->totalRows(), 1) << "a change of period alone keeps the list";
  refresh->click();
  EXPECT_EQ(window_->totalRows(), 0);
  // The device must be gone from the window's own records too, not just from the visible list.
  EXPECT_EQ(window_->findDeviceByMac(QString::fromStdString(macOf(3))), nullptr);
}

// ---- uptime and layout ----

TEST_F(MovantaRowCommandsTest, EveryMinuteTheCamerasUptimeAdvances) {
  makeWindow();
  const Found camera = withUptime(device(macOf(1), "cam", "127.0.0.2"), "90000");
  const Found recorder = withUptime(device(macOf(2), "rec", "127.0.0.3", "NVR", "N1"), "3000");
  found({camera, recorder});
  EXPECT_EQ(row(camera.mac)->data(dc::kUptime, Qt::UserRole).toLongLong(), 90000);
  // Calls the slot directly instead of waiting for a timer. Each call counts as one second: after
  // 59 the uptime is still 90000, and the 60th adds the whole minute at once, giving 90060.
  for (int tick = 0; tick < 59; ++tick) QMetaObject::invokeMethod(window_.get(), "slot_timeout");
  EXPECT_EQ(row(camera.mac)->data(dc::kUptime, Qt::UserRole).toLongLong(), 90000) << "not before the minute";
  QMetaObject::invokeMethod(window_.get(), "slot_timeout");
  EXPECT_EQ(row(camera.mac)->data(dc::kUptime, Qt::UserRole).toLongLong(), 90060);
  EXPECT_EQ(row(camera.mac)->text(dc::kUptime), uptimeTextOf(90060));
  EXPECT_EQ(row(recorder.mac)->data(dc::kUptime, Qt::UserRole).toLongLong(), 3000) << "a recorder's stays";
  EXPECT_EQ(row(recorder.mac)->text(dc::kUptime), uptimeTextOf(3000));
}

TEST_F(MovantaRowCommandsTest, TheLayoutFollowsTheSideToolbar) {
  makeWindow();
  // The rectangles below hold for this window size alone.
  window_->resize(1000, 700);
  window_->show();
  ASSERT_EQ(window_->size(), QSize(1000, 700));
  struct Case {
    bool side;
    QRect tree;
    QRect sideToolbar;  // checked when shown
    int countersRight;  // the counters end where the list does
  };
  // Hiding the toolbar gives its room to the list: the width grows by 316, from 673 to 989, which
  // is the toolbar's 315 and the pixel between them. The position and height of the list stay as
  // they are.
  for (const Case& c : {Case{true, QRect(5, 88, 673, 316), QRect(679, 50, 315, 394), 668},
                        Case{false, QRect(5, 88, 989, 316), QRect(), 983}}) {
    SCOPED_TRACE(c.side);
    // Clicks only when the state differs, so the test does not depend on whether the toolbar
    // starts out shown.
    if (button("sideToggle")->isChecked() != c.side) button("sideToggle")->click();
    EXPECT_EQ(window_->sideToolbar()->isVisible(), c.side);
    EXPECT_EQ(window_->deviceTree()->geometry(), c.tree);
    const QRect total = window_->findChild<ZYRLabel*>(QStringLiteral("totalCount"))->geometry();
    EXPECT_EQ(total.right(), c.countersRight);
    EXPECT_EQ(total.top(), 412);
    // The default passed is the opposite of the expected value, so an entry that was not written
    // fails the check instead of passing by chance.
    EXPECT_EQ(zyr::userIniFile().readBool("SideToolbarVisible", !c.side, "CONFIG"), c.side);
    if (c.side) {
      EXPECT_EQ(window_->sideToolbar()->geometry(), c.sideToolbar);
    }
  }
  // The last case left the toolbar hidden; this shows it again for the picture.
  button("sideToggle")->click();
  processUntil([] { return false; }, 100);  // the shown toolbar lays itself out first
  savePicture("main-window-side-en");
}

TEST_F(MovantaRowCommandsTest, MaximiseFillsTheScreenAndRestoresTheSizeBefore) {
  makeWindow();
  window_->show();
  // The geometry is read once the window is really on the screen, as the later comparison needs
  // its final values.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QRect normal = window_->geometry();
  ZYRButton* max = button("maxButton");
  max->click();
  ASSERT_NE(window_->screen(), nullptr);
  EXPECT_EQ(window_->geometry(), window_->screen()->availableGeometry());
  EXPECT_TRUE(max->styleSheet().contains(QLatin1String("normal.png")));
  // Read while the window is maximised: the stored width must still be the one from before, or the
  // next start would open at the size of the screen.
  EXPECT_EQ(zyr::userIniFile().readInt("DialogWidth", 0, "CONFIG"), normal.width())
      << "the size kept is the normal one";
  max->click();
  EXPECT_EQ(window_->geometry(), normal);
  EXPECT_TRUE(max->styleSheet().contains(QLatin1String("max.png")));
}

TEST_F(MovantaRowCommandsTest, TheSideToolbarNarrowsItsContentsForItsScrollBar) {
  makeWindow();
  // At its smallest height the window cannot hold the whole toolbar, which brings up the vertical
  // scroll bar this test is about.
  window_->resize(window_->minimumSize());
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  SideToolbar* side = window_->sideToolbar();
  auto* area = side->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_TRUE(processUntil([&] { return bar->isVisible(); })) << "a low window scrolls the toolbar";
  // The contents give up the width of the bar and two pixels more: a toolbar 315 wide with a bar
  // of 15 would leave 298. Without that the bar would cover the right edge or a horizontal bar
  // would appear.
  EXPECT_EQ(area->widget()->width(), side->width() - (bar->width() + 2));
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  auto* password = side->findChild<QLineEdit*>(QStringLiteral("editPWD"));
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "the export password is never shown";
}

}  // namespace
