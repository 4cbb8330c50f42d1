// The password tab of the real window against simulated devices: the checks that stop the batch
// before any device is touched, and per device the series, activation and strength-level rules,
// each camera's reply on its own row, and no password in the log or left on the page.
#include <QLineEdit>
#include <QTabWidget>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "pages/DevicePwdConfigDlg.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"

namespace {

using windowtest::error;
using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::text;
namespace dc = devicecolumns;

constexpr const char* kNewPassword = "abcde1";  // letters and one digit: the medium rule only
constexpr const char* kOnvifPassword = "onvif7";

struct DeviceRow {
  const char* series;
  int passwordLevel;
  bool activated;
  const char* result;  // the row's text after the batch
};

class MovantaPasswordTabTest : public MovantaWindowTest {
 protected:
  void startRows(const std::vector<DeviceRow>& rows) {
    writeBatchProfile();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SimDeviceConfig config = simDeviceConfig(i, "device-");
      config.series = rows[i].series;
      config.passwordLevel = rows[i].passwordLevel;
      config.activated = rows[i].activated;
      config.password = kBatchPassword;
      devices_.push_back(simulator_.addDevice(config));
    }
    startDiscovery();
    openWindow(rows.size());
    window_->tabWidget()->setCurrentIndex(3);
  }
  DevicePwdConfigDlg* page() const { return window_->pwdPage(); }
  QLineEdit* edit(const char* name) const { return page()->findChild<QLineEdit*>(QLatin1String(name)); }
  std::size_t changeRequests() const {
    std::size_t count = 0;
    for (const auto& device : devices_)
      count += device->requests("ModifyPassword").size() + device->requests("ModifyIntegrateUser").size();
    return count;
  }
};

TEST_F(MovantaPasswordTabTest, ChecksStopTheBatchBeforeAnyDevice) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("password checks", std::chrono::seconds(90));
  startRows({{"ZYR-IPC", 2, true, ""}});
  ASSERT_EQ(window_->tabIndexOf(page()), 3);
  EXPECT_EQ(window_->tabWidget()->tabText(3), text("IDCS_DEVICE_MUL_PWD_CONFIG"));

  struct Check {
    const char* name;
    bool ticked;
    const char* user;
    const char* batchPassword;
    const char* password;
    const char* confirmation;
    int mode;
    QString message;  // empty: the batch goes on
  };
  const std::vector<Check> checks = {
      {"nothing ticked", false, "admin", kBatchPassword, kNewPassword, kNewPassword, 0, error("IDCS_CHOOSE_DEVICE")},
      {"no batch password", true, "admin", "", kNewPassword, kNewPassword, 0, error("IDCS_USER_PWD_EMPTY")},
      {"new password empty", true, "admin", kBatchPassword, "", kNewPassword, 0, error("IDCS_INCOMPLETE_INFO")},
      {"confirmation differs", true, "admin", kBatchPassword, kNewPassword, "abcde2", 0, error("IDCS_PWD_NOT_EQUAL")},
      {"user differs in case", true, "Admin", kBatchPassword, kNewPassword, kNewPassword, 0,
       error("IDCS_USER_NO_PERMISSION")},
      {"onvif password empty", true, "admin", kBatchPassword, "", kOnvifPassword, 1, error("IDCS_INCOMPLETE_INFO")},
      {"onvif confirmation differs", true, "admin", kBatchPassword, kOnvifPassword, "onvif8", 1,
       error("IDCS_PWD_NOT_EQUAL")},
  };
  page()->findChild<ZYRCheckBox*>(QStringLiteral("onvifCheck"))->setChecked(true);
  for (const Check& check : checks) {
    messages_.clear();
    tickAll(check.ticked);
    window_->setBatchUserPassword(QLatin1String(check.user), QLatin1String(check.batchPassword));
    const bool onvif = check.mode == 1;
    edit(onvif ? "onvifPasswordEdit" : "newPasswordEdit")->setText(QLatin1String(check.password));
    edit(onvif ? "onvifConfirmEdit" : "confirmEdit")->setText(QLatin1String(check.confirmation));
    emit page()->sig_pwdParamConfig(check.mode);
    ASSERT_EQ(messages_.size(), 1) << check.name;
    EXPECT_EQ(messages_.front(), check.message) << check.name;
    EXPECT_TRUE(row(0)->text(dc::kResult).isEmpty()) << check.name;
    if (*check.password) {
      EXPECT_FALSE(edit(onvif ? "onvifPasswordEdit" : "newPasswordEdit")->text().isEmpty())
          << "a refused batch leaves the fields: " << check.name;
    }
  }
  processUntil([] { return false; }, 300);
  EXPECT_EQ(changeRequests(), 0u);

  // The ONVIF account knows no "admin" rule: the same user goes on there.
  messages_.clear();
  window_->setBatchUserPassword(QStringLiteral("Admin"), QLatin1String(kBatchPassword));
  edit("onvifPasswordEdit")->setText(QLatin1String(kOnvifPassword));
  edit("onvifConfirmEdit")->setText(QLatin1String(kOnvifPassword));
  emit page()->sig_pwdParamConfig(1);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_TRUE(processUntil([&] { return settled() && !row(0)->text(dc::kResult).isEmpty(); }, 20000));
}

TEST_F(MovantaPasswordTabTest, EachDeviceByItsOwnRules) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("password batch", std::chrono::seconds(120));
  const std::vector<DeviceRow> rows = {
      {"ZYR-IPC", 2, true, "IDCS_SUCCESS_SET"},
      {"ZYR-IPC", 0, true, "IDCS_PWD_NOT_ERROR"},
      {"ZYR-NVR", 2, true, "IDCS_UNSUPPORTED_DEVICETYPE"},
      {"ZYR-IPC", 2, false, "IDCS_DEVICE_NOT_ACTIVATED"},
      {"ZYR-IPC", 1, true, "IDCS_SUCCESS_SET"},
  };
  startRows(rows);
  tickAll(true);
  const testsupport::LogCapture log;

  // The ONVIF account first: the user password below changes the login.
  page()->findChild<ZYRCheckBox*>(QStringLiteral("onvifCheck"))->setChecked(true);
  edit("onvifPasswordEdit")->setText(QLatin1String(kOnvifPassword));
  edit("onvifConfirmEdit")->setText(QLatin1String(kOnvifPassword));
  QTest::mouseClick(page()->findChild<ZYRButton*>(QStringLiteral("onvifSetButton")), Qt::LeftButton);
  ASSERT_TRUE(processUntil([&] { return settled(); }, 20000));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(row(i)->text(dc::kResult), text(rows[i].result)) << i;
  EXPECT_FALSE(devices_[0]->setting("IntegrateUser").empty());
  EXPECT_TRUE(devices_[1]->setting("IntegrateUser").empty());
  EXPECT_TRUE(edit("onvifPasswordEdit")->text().isEmpty());
  EXPECT_TRUE(edit("onvifConfirmEdit")->text().isEmpty());

  edit("newPasswordEdit")->setText(QLatin1String(kNewPassword));
  edit("confirmEdit")->setText(QLatin1String(kNewPassword));
  QTest::mouseClick(page()->findChild<ZYRButton*>(QStringLiteral("setButton")), Qt::LeftButton);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_TRUE(processUntil([&] { return settled(); }, 20000));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(row(i)->text(dc::kResult), text(rows[i].result)) << i;
    const bool changed = QLatin1String(rows[i].result) == QLatin1String("IDCS_SUCCESS_SET");
    EXPECT_EQ(row(i)->data(dc::kStatus, Qt::UserRole).toString(),
              QLatin1String(changed ? kResultSuccessIcon : kResultFailIcon))
        << i;
    EXPECT_EQ(devices_[i]->password(), changed ? kNewPassword : kBatchPassword) << i;
  }
  EXPECT_TRUE(edit("newPasswordEdit")->text().isEmpty());
  EXPECT_TRUE(edit("confirmEdit")->text().isEmpty());
  EXPECT_FALSE(log.contains(kNewPassword)) << "no password in the log";
  EXPECT_FALSE(log.contains(kOnvifPassword));
  EXPECT_FALSE(log.contains(kBatchPassword));

  // The old login no longer works on the changed cameras: their rows say so.
  edit("newPasswordEdit")->setText(QStringLiteral("abcde9"));
  edit("confirmEdit")->setText(QStringLiteral("abcde9"));
  QTest::mouseClick(page()->findChild<ZYRButton*>(QStringLiteral("setButton")), Qt::LeftButton);
  ASSERT_TRUE(processUntil([&] { return settled(); }, 20000));
  EXPECT_EQ(row(0)->text(dc::kResult), text("IDCS_USERPWD_ERROR"));
  EXPECT_EQ(devices_[0]->password(), kNewPassword);
  savePicture("password-tab-en");
}

}  // namespace
