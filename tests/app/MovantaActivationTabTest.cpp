// The activation tab of the real window: the checks that refuse a password, the activation of the
// ticked new devices (through the search library against the simulator, and through a stand-in of
// the session manager's device operations), and the security questions that follow it.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <set>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "device/search/CDrelixManage.h"
#include "SessionDouble.h"
#include "app/batches/ActivationBatch.h"
#include "app/batches/SecurityQuestionDocument.h"
#include "pages/CDeviceActivateDlg.h"
#include "pages/SecurityQuestionDlg.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/controls/ZYRCheckBox.h"

namespace {

using windowtest::error;
using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::SessionDouble;
using windowtest::text;
namespace dc = devicecolumns;

constexpr const char* kNewPassword = "Abcdef1!";  // eight characters of all four classes
constexpr int kActivationTab = 9;

std::string questionDocument(const std::vector<std::pair<int, std::string>>& questions) {
  std::string enums;
  for (const auto& [id, question] : questions)
    enums += "<enum value=\"" + question + "\">" + std::to_string(id) + "</enum>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\"><types><questionType>" + enums +
         "</questionType></types><securityQuestion><question type=\"list\" count=\"3\">"
         "<item><questionID>0</questionID><answer/></item><item><questionID>0</questionID><answer/></item>"
         "<item><questionID>0</questionID><answer/></item></question></securityQuestion></config>";
}

class MovantaActivationTabTest : public MovantaWindowTest {
 protected:
  void TearDown() override {
    window_.reset();
    CDeviceManager::GetInstance()->setOperations(nullptr);
    MovantaWindowTest::TearDown();
  }
  // Devices from the simulator, activated or new; new ones already know the password the test
  // will give them when a stand-in activates them.
  void startRows(const std::vector<bool>& activated) {
    writeBatchProfile();
    for (std::size_t i = 0; i < activated.size(); ++i) {
      SimDeviceConfig config = simDeviceConfig(i, "device-");
      config.activated = activated[i];
      config.password = kBatchPassword;
      devices_.push_back(simulator_.addDevice(config));
    }
    startDiscovery();
  }
  void openWindow() {
    MovantaWindowTest::openWindow(devices_.size());
    window_->tabWidget()->setCurrentIndex(kActivationTab);
  }
  CDeviceActivateDlg* page() const { return window_->activatePage(); }
  QLineEdit* edit(const char* name) const { return page()->findChild<QLineEdit*>(QLatin1String(name)); }
  void type(const QString& password, const QString& confirmation) {
    edit("newPasswordEdit")->setText(password);
    edit("confirmEdit")->setText(confirmation);
  }
  bool activationsDone() const {
    ActivationBatch* batch = window_->activationBatch();
    return batch->pendingActivations() == 0 && !batch->questionsRunning();
  }
  std::size_t activationRequests() const {
    std::size_t count = 0;
    for (const auto& device : devices_) count += device->requests("ActivateDevice").size();
    return count;
  }
};

TEST_F(MovantaActivationTabTest, RefusedPasswordsTouchNoDevice) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("activation checks", std::chrono::seconds(90));
  startRows({false});
  openWindow();
  ASSERT_EQ(window_->tabIndexOf(page()), kActivationTab);
  EXPECT_EQ(window_->tabWidget()->tabText(kActivationTab), text("IDCS_DEVICE_ACTIVATED"));

  struct Check {
    const char* name;
    bool ticked;
    QString password;
    QString confirmation;
    QString message;
  };
  const std::vector<Check> checks = {
      {"nothing ticked", false, kNewPassword, kNewPassword, error("IDCS_CHOOSE_DEVICE")},
      {"no new password", true, "", kNewPassword, error("IDCS_USER_PWD_EMPTY")},
      {"confirmation differs", true, kNewPassword, "Abcdef1?", error("IDCS_PWD_NOT_EQUAL")},
      {"confirmation empty", true, kNewPassword, "", error("IDCS_PWD_NOT_EQUAL")},
      {"seven characters", true, "Abcde1!", "Abcde1!", error("IDCS_PWD_NOT_ERROR")},
      {"no upper-case letter", true, "abcdef1!", "abcdef1!", error("IDCS_PWD_NOT_ERROR")},
      {"no special character", true, "Abcdefg1", "Abcdefg1", error("IDCS_PWD_NOT_ERROR")},
      {"seventeen characters", true, "Abcdefghijklmn1!x", "Abcdefghijklmn1!x", error("IDCS_PWD_NOT_ERROR")},
  };
  for (const Check& check : checks) {
    messages_.clear();
    row(0)->setCheckState(dc::kCheck, check.ticked ? Qt::Checked : Qt::Unchecked);
    type(check.password, check.confirmation);
    clickOnPage(page(), "activateButton");
    ASSERT_EQ(messages_.size(), 1) << check.name;
    EXPECT_EQ(messages_.front(), check.message) << check.name;
    EXPECT_EQ(edit("newPasswordEdit")->text(), check.password) << "a refused password stays: " << check.name;
  }
  processUntil([] { return false; }, 300);
  EXPECT_EQ(activationRequests(), 0u);
  EXPECT_FALSE(devices_[0]->activated());
}

TEST_F(MovantaActivationTabTest, NewDevicesGetThePasswordThroughTheSearchLibrary) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("activation", std::chrono::seconds(120));
  startRows({false, true, false});
  openWindow();
  tickAll();
  // The user answers the first three questions each time the questions are asked.
  int asked = 0;
  window_->activationBatch()->setAnswerSource([&](const SecurityQuestionList& questions, SecurityAnswerList& out) {
    ++asked;
    const char* const answers[] = {"Rex", "Paris", "blue"};
    for (std::size_t i = 0; i < 3 && i < questions.size(); ++i) {
      zyr::SecretText answer;
      answer.assign(std::string(answers[i]));
      out.push_back({questions[i].id, std::move(answer)});
    }
    return true;
  });
  page()->onvifCheckBox()->setChecked(false);
  type(kNewPassword, kNewPassword);
  const testsupport::LogCapture log;
  clickOnPage(page(), "activateButton");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  // Marked by the slot itself, before any device answered.
  EXPECT_EQ(row(1)->text(dc::kResult), text("IDCS_DEVICE_YES_ACTIVATED"));
  EXPECT_EQ(row(1)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon));
  EXPECT_TRUE(edit("newPasswordEdit")->text().isEmpty()) << "the page keeps no password";
  EXPECT_TRUE(edit("confirmEdit")->text().isEmpty());
  int onvif = -1;
  EXPECT_TRUE(page()->getPassword(&onvif).empty());

  ASSERT_TRUE(processUntil(
      [&] { return activationsDone() && !row(0)->text(dc::kResult).isEmpty() && !row(2)->text(dc::kResult).isEmpty(); },
      30000));
  for (std::size_t device : {0u, 2u}) {
    EXPECT_EQ(row(device)->text(dc::kResult), text("IDCS_SUCCESS_SET")) << device;
    EXPECT_EQ(row(device)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultSuccessIcon)) << device;
    EXPECT_EQ(row(device)->text(dc::kActivated), text("IDCS_DEV_YES_ACTIVATED")) << device;
    EXPECT_TRUE(devices_[device]->activated()) << device;
    // The window's record is activated at once, so the preview takes the device; the search's
    // record, which the batches take, follows with the pass the window asks for.
    const std::string mac = devices_[device]->config().mac;
    EXPECT_TRUE(window_->findDeviceByMac(QString::fromStdString(mac))->activated) << device;
    EXPECT_TRUE(processUntil([&] {
      const zyr::DeviceInfoPtr searched = CDrelixManage::Instance().FindDeviceInfo(mac);
      return searched && searched->activated != 0;
    })) << "the search still holds the device as new: " << device;
    EXPECT_EQ(devices_[device]->password(), kNewPassword) << device;
    EXPECT_FALSE(devices_[device]->state().onvifPasswordSet) << "the ONVIF box was unticked: " << device;
  }
  EXPECT_EQ(devices_[1]->password(), kBatchPassword);
  EXPECT_TRUE(devices_[1]->requests("ActivateDevice").empty());

  // Then the questions of the two, over the device API with the new login, asked once.
  ASSERT_TRUE(processUntil([&] { return !messages_.isEmpty(); }, 20000));
  EXPECT_EQ(messages_.value(0),
            text("IDCS_SECURITY_QUESTION") + QStringLiteral(": ") + text("IDCS_SECURITY_QUESTION_SET_SUCCESS"));
  EXPECT_EQ(asked, 1);
  zyr::SecretText rex;
  rex.assign(std::string("Rex"));
  for (std::size_t device : {0u, 2u})
    EXPECT_NE(devices_[device]->setting("SecurityQuestion").find(SecurityQuestionDocument::answerDigest(rex)),
              std::string::npos)
        << device;
  EXPECT_EQ(devices_[1]->requests("SetSecurityQuestion").size(), 0u);
  EXPECT_FALSE(log.contains(kNewPassword)) << "no password in the log";
  EXPECT_FALSE(log.contains("Paris")) << "no answer in the log";
  savePicture("activation-tab-en");
}

TEST_F(MovantaActivationTabTest, SecurityQuestionsFollowOnWorkersAndAskOncePerQuestionList) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("security questions", std::chrono::seconds(45));
  startRows({false, false, false, false, true});
  const std::vector<std::pair<int, std::string>> common = {{1, "First pet?"}, {2, "Home town?"}, {3, "Colour?"}};
  const std::vector<std::pair<int, std::string>> other = {{4, "School?"}, {5, "Street?"}, {6, "Film?"}, {7, "Book?"}};
  devices_[0]->setSetting("SecurityQuestion", questionDocument(common));
  devices_[1]->setSetting("SecurityQuestion", questionDocument(common));
  devices_[2]->setSetting("SecurityQuestion", questionDocument(other));
  devices_[3]->setSetting("SecurityQuestion", questionDocument(common));
  auto session = std::make_shared<SessionDouble>(devices_);
  session->setActivationResult(devices_[3]->mac(), 5);  // this one does not take the password
  session->setSetResult(devices_[1]->mac(), 500);
  CDeviceManager::GetInstance()->setOperations(session);
  openWindow();
  tickAll();

  // The user answers each dialog that comes up: the last row picks another question.
  const QStringList answers = {QStringLiteral("Rex"), QString::fromUtf8("北京"), QStringLiteral("blue")};
  int dialogs = 0;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<SecurityQuestionDlg*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      ++dialogs;
      for (int i = 0; i < 3; ++i) {
        QWidget* line = dialog->findChild<QWidget*>(QStringLiteral("question_%1").arg(i));
        line->findChild<QLineEdit*>(QStringLiteral("answer"))->setText(answers[i]);
      }
      // Device 3's list offers four questions: there the last row takes the fourth.
      auto* lastQuestion = dialog->findChild<QWidget*>(QStringLiteral("question_2"))
                               ->findChild<QComboBox*>(QStringLiteral("question_list"));
      if (lastQuestion->count() == 4) lastQuestion->setCurrentIndex(3);
      QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    }
  });
  answerer.start(20);

  type(kNewPassword, kNewPassword);
  const testsupport::LogCapture log;
  clickOnPage(page(), "activateButton");
  ASSERT_TRUE(processUntil([&] { return activationsDone() && !messages_.isEmpty(); }, 30000))
      << messages_.join('\n').toStdString();
  answerer.stop();

  EXPECT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.value(0),
            text("IDCS_SECURITY_QUESTION") + QStringLiteral(": ") + text("IDCS_SECURITY_QUESTION_SET_PARTIAL_FAIL"));
  // One dialog for each run of neighbouring rows with the same list: devices 0 and 1 share
  // theirs, device 2 has another, and the rows stand in the order the search answers came in.
  VistaTreeWidget* tree = window_->deviceTree();
  std::vector<std::pair<int, std::size_t>> order;
  for (std::size_t device : {0u, 1u, 2u}) order.emplace_back(tree->indexOfTopLevelItem(row(device)), device);
  std::sort(order.begin(), order.end());
  int expectedDialogs = 0;
  bool previousCommon = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const bool isCommon = order[i].second != 2;
    if (i == 0 || isCommon != previousCommon || !isCommon) ++expectedDialogs;
    previousCommon = isCommon;
  }
  EXPECT_EQ(dialogs, expectedDialogs) << "devices 0 and 1 share their list";
  EXPECT_EQ(row(4)->text(dc::kResult), text("IDCS_DEVICE_YES_ACTIVATED"));
  EXPECT_EQ(row(3)->text(dc::kResult), text("IDCS_CONNECT_FAIL"));
  EXPECT_EQ(row(3)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon));

  // Every device request ran on a worker; the activations with the page's password and the
  // ONVIF box as it started (ticked).
  const std::thread::id gui = std::this_thread::get_id();
  for (const SessionDouble::Call& call : session->calls()) EXPECT_NE(call.thread, gui) << call.what << " " << call.mac;
  const auto activations = session->calls("activate");
  ASSERT_EQ(activations.size(), 4u);
  for (const auto& call : activations) EXPECT_EQ(call.detail, std::string("onvif:") + kNewPassword);
  std::set<std::string> asked;
  for (const auto& call : session->calls("get")) {
    asked.insert(call.mac);
    EXPECT_EQ(call.detail, std::string("admin:") + kNewPassword) << "the new login";
  }
  EXPECT_EQ(asked, (std::set<std::string>{devices_[0]->mac(), devices_[1]->mac(), devices_[2]->mac()}))
      << "only the devices that took the password";

  const auto sets = session->calls("set");
  ASSERT_EQ(sets.size(), 3u);
  const auto digest = [](const QString& answer) {
    zyr::SecretText secret;
    secret.assign(answer.toUtf8().toStdString());
    return SecurityQuestionDocument::answerDigest(secret);
  };
  for (const auto& call : sets) {
    for (const QString& answer : answers) {
      EXPECT_NE(call.detail.find("<![CDATA[" + digest(answer) + "]]>"), std::string::npos) << call.mac;
      EXPECT_EQ(call.detail.find(answer.toStdString()), std::string::npos) << "no answer in the clear";
    }
    const bool otherList = call.mac == devices_[2]->mac();
    for (int id : otherList ? std::vector<int>{4, 5, 7} : std::vector<int>{1, 2, 3})
      EXPECT_NE(call.detail.find("<questionID>" + std::to_string(id) + "</questionID>"), std::string::npos)
          << call.mac << " " << id;
  }
  for (const QString& answer : answers) EXPECT_FALSE(log.contains(answer.toStdString()));
  EXPECT_FALSE(log.contains(kNewPassword));
}

// More new devices than workers: the activations run side by side, never more at once than the
// pool holds, and closing the window waits for those under way and drops the rest.
TEST_F(MovantaActivationTabTest, ActivationsShareABoundedPoolThatTheShutDownJoins) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("bounded activation", std::chrono::seconds(90));
  constexpr int kDevices = 10;
  startRows(std::vector<bool>(kDevices, false));
  auto session = std::make_shared<SessionDouble>(devices_);
  testsupport::Gate gate;
  session->setActivationGate(&gate);
  CDeviceManager::GetInstance()->setOperations(session);
  openWindow();
  tickAll();
  type(kNewPassword, kNewPassword);
  clickOnPage(page(), "activateButton");
  ASSERT_TRUE(processUntil([&] { return session->calls("activate").size() == ActivationBatch::kMaxWorkers; }, 20000));
  processUntil([] { return false; }, 200);
  EXPECT_EQ(session->calls("activate").size(), ActivationBatch::kMaxWorkers) << "the others wait for a worker";
  EXPECT_LE(window_->activationBatch()->workerCount(), static_cast<int>(ActivationBatch::kMaxWorkers));

  // The gate opens once the close has stopped the batch and waits for the activations under way.
  const testsupport::LogCapture log;
  std::thread opener([&] {
    EXPECT_TRUE(testsupport::waitFor([&] { return log.contains("activation stops"); }, std::chrono::seconds(30)));
    gate.open();
  });
  window_.reset();  // waits for the four under way
  opener.join();
  EXPECT_EQ(session->calls("activate").size(), ActivationBatch::kMaxWorkers) << "nothing starts after the close";
  EXPECT_EQ(session->maxActivationsInFlight(), static_cast<int>(ActivationBatch::kMaxWorkers));
  processUntil([] { return false; }, 200);
  EXPECT_EQ(session->calls("get").size(), 0u);
}

// A second click while an activation runs is refused and activates nothing; once the devices
// answer, every result, success or not, reads as a text on its row.
TEST_F(MovantaActivationTabTest, ASecondClickWaitsForTheFirstAndEveryResultSaysWhat) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("activation results", std::chrono::seconds(90));
  startRows({false, false, false, false, false});
  auto session = std::make_shared<SessionDouble>(devices_);
  testsupport::Gate gate;
  session->setActivationGate(&gate);
  struct Result {
    int code;
    const char* key;
  };
  const Result results[] = {{4, "IDCS_SUCCESS_SET"},
                            {104, "IDCS_CONNECT_FAIL"},
                            {105, "IDCS_USERPWD_ERROR"},
                            {108, "IDCS_PWD_NOT_ERROR"},
                            {110, "IDCS_ACTIVATE_FAIL"}};
  for (std::size_t i = 0; i < devices_.size(); ++i) session->setActivationResult(devices_[i]->mac(), results[i].code);
  CDeviceManager::GetInstance()->setOperations(session);
  openWindow();
  window_->activationBatch()->setAnswerSource([](const SecurityQuestionList&, SecurityAnswerList&) { return false; });
  tickAll();
  type(kNewPassword, kNewPassword);
  QPushButton* activate = page()->findChild<QPushButton*>(QStringLiteral("activateButton"));
  QTest::mouseClick(activate, Qt::LeftButton);
  ASSERT_TRUE(processUntil([&] { return session->calls("activate").size() == ActivationBatch::kMaxWorkers; }, 20000));

  type(kNewPassword, kNewPassword);
  messages_.clear();
  QTest::mouseClick(activate, Qt::LeftButton);
  EXPECT_EQ(messages_, QStringList{error("IDCS_ACTIVATION_BUSY")});
  EXPECT_FALSE(edit("newPasswordEdit")->text().isEmpty()) << "the refused click takes nothing from the page";

  gate.open();
  ASSERT_TRUE(processUntil([&] { return activationsDone(); }, 20000));
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    EXPECT_TRUE(processUntil([&] { return row(i)->text(dc::kResult) == text(results[i].key); }, 20000))
        << results[i].code << ": " << row(i)->text(dc::kResult).toStdString();
    EXPECT_FALSE(row(i)->text(dc::kResult).isEmpty()) << results[i].code;
  }
  EXPECT_EQ(session->calls("activate").size(), devices_.size()) << "each device asked once";
}

// Activation over the framed protocol: the address the device is reached at first, its own address
// when that one does not greet, the device's own answer otherwise.
TEST_F(MovantaActivationTabTest, FramedProtocolActivation) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("framed activation", std::chrono::seconds(120));
  startRows({false, false, true});
  openWindow();
  struct Row {
    const char* name;
    std::size_t device;
    const char* connectIp;  // empty: the device's own address
    const char* ip;
    int expected;
  };
  const std::vector<Row> rows = {
      {"reached at its address", 0, "", "", 0},
      {"second chance at its own address", 1, "127.0.0.250", "", 0},
      {"already activated", 2, "", "", 15},
      {"nobody greets", 0, "127.0.0.250", "127.0.0.251", Movanta::kFramedActivationUnreachable},
  };
  const std::string secret = "New-Pass-9";
  for (const Row& row : rows) {
    const SimDevice& device = *devices_[row.device];
    _update_Info entry;
    copyField(entry.mac, QByteArray::fromStdString(device.mac()));
    copyField(entry.connectIp, QByteArray(*row.connectIp ? row.connectIp : device.address().c_str()));
    copyField(entry.ip, QByteArray(*row.ip ? row.ip : device.address().c_str()));
    entry.dataPort = device.dataPort();
    entry.requestBody.assign(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size());
    EXPECT_EQ(window_->activateByFramedProtocol(entry), row.expected) << row.name;
  }
  EXPECT_TRUE(devices_[0]->activated());
  EXPECT_EQ(devices_[0]->password(), secret);
  EXPECT_TRUE(devices_[1]->activated());
  EXPECT_EQ(devices_[2]->password(), kBatchPassword);
}

// The activation page's ONVIF box follows the device the user selects: the device is asked
// whether it takes an ONVIF account, and the answer reaches the page on the GUI thread, also when
// it is given from another thread.
TEST_F(MovantaActivationTabTest, TheOnvifBoxFollowsTheSelectedDevice) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("onvif box", std::chrono::seconds(60));
  startRows({false, true});
  openWindow();
  QWidget* box = page()->onvifCheckBox();
  std::thread elsewhere([&] { window_->setActivatePageFlag(false); });
  elsewhere.join();
  ASSERT_TRUE(processUntil([&] { return box->isHidden(); })) << "the flag given off the GUI thread never arrived";
  clickRow(row(1));
  EXPECT_TRUE(processUntil([&] { return !box->isHidden(); })) << "the selected device's answer never reached the page";
}

}  // namespace
