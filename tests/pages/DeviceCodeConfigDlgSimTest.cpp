// The stream encoding grid against a simulated camera over the framed protocol: it reads the
// camera's encoding block, writes the edited settings back, asks the bit rates of a new
// resolution through the API tunnel, and a wrong password changes nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>

#include "FramedTestSupport.h"
#include "LogCapture.h"
#include "PageTestSupport.h"
#include "SimEncodingBlock.h"
#include "SimTestSupport.h"
#include "pages/DeviceCodeConfigDlg.h"
#include "pages/code/FramedCodeSession.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

using Dlg = DeviceCodeConfigDlg;
enum { kResolution, kFrameRate, kBitRateType, kQuality, kBitRate, kGop, kEncodeType, kProfile };
constexpr int kWaitMs = 15000;

class CodeDialogSim : public ::testing::Test {
 protected:
  void SetUp() override {
    pagetest::loadLanguage(zyr::Language::kEnglish);
    framedtest::useQuickSettings();
    SimDeviceConfig config = simtest::deviceConfig(0);
    config.address = DeviceSimulator::loopbackAddress(0, "127.63.0.2");
    std::string error;
    device_ = sim_.addDevice(config, &error);
    ASSERT_TRUE(device_) << error;
    dlg_.show();
  }
  void TearDown() override { sim_.stop(); }

  CodeDeviceRecord record(const std::string& password) const {
    CodeDeviceRecord r;
    r.mac = device_->mac();
    r.address = device_->address();
    r.port = device_->dataPort();
    r.user = "admin";
    r.password.assign(password);
    return r;
  }
  // The status of the next framed exchange, or -1 when none ends in time.
  int waitForDevice(QSignalSpy& spy) {
    if (spy.isEmpty() && !spy.wait(kWaitMs)) return -1;
    return spy.takeFirst().at(0).toInt();
  }
  QComboBox* cell(int row, int column) { return dlg_.cell(row, column); }

  DeviceSimulator sim_;
  std::shared_ptr<SimDevice> device_;
  Dlg dlg_;
};

TEST_F(CodeDialogSim, TheCamerasBlockIsReadEditedAndWrittenBack) {
  const testsupport::LogCapture log;
  QSignalSpy done(&dlg_, &Dlg::sig_deviceDone);
  dlg_.setDeviceRecord(record(device_->password()));
  dlg_.loadFromDevice();
  ASSERT_EQ(waitForDevice(done), FramedCodeSession::kDone);
  EXPECT_FALSE(dlg_.isXmlMode());
  EXPECT_EQ(dlg_.rowsInUse(), 2);
  EXPECT_EQ(cell(0, kResolution)->currentText(), "1920x1080");
  EXPECT_EQ(cell(0, kFrameRate)->currentText(), "25");
  EXPECT_EQ(cell(1, kBitRateType)->currentText(), "CBR");
  EXPECT_EQ(cell(1, kEncodeType)->count(), 3) << "H.264, MJPEG and H.265";
  EXPECT_EQ(dlg_.gopEdit(0)->text(), "50");

  dlg_.gopEdit(0)->setText("75");
  cell(1, kResolution)->setCurrentIndex(1);
  emit cell(1, kResolution)->activated(1);  // 640x360, at most 15 frames a second
  EXPECT_EQ(cell(1, kFrameRate)->currentText(), "15");
  ASSERT_EQ(dlg_.check(false), Dlg::kValid);
  dlg_.sendToDevice();
  ASSERT_EQ(waitForDevice(done), FramedCodeSession::kDone);
  // The write has no reply: the camera takes it a moment after it was sent.
  ASSERT_TRUE(pagetest::processUntil(
      [&] { return SimEncodingBlock::element(device_->setting("EncodingBlock"), SimEncodingBlock::kGop, 0) == 75; },
      kWaitMs));
  const std::string stored = device_->setting("EncodingBlock");
  EXPECT_EQ(SimEncodingBlock::element(stored, SimEncodingBlock::kResolutionId, 1), 4) << "640x360";
  EXPECT_EQ(SimEncodingBlock::element(stored, SimEncodingBlock::kFrameRate, 1), 15);

  // Read again, the camera reports what was written, its capabilities intact.
  dlg_.gopEdit(0)->clear();
  dlg_.loadFromDevice();
  ASSERT_EQ(waitForDevice(done), FramedCodeSession::kDone);
  EXPECT_EQ(dlg_.gopEdit(0)->text(), "75");
  EXPECT_EQ(cell(1, kResolution)->currentText(), "640x360");
  EXPECT_EQ(cell(0, kResolution)->count(), 2);
  EXPECT_FALSE(log.contains(device_->password())) << "no password in the log";
}

TEST_F(CodeDialogSim, ANewResolutionAsksTheCameraForItsBitRates) {
  QSignalSpy done(&dlg_, &Dlg::sig_deviceDone);
  ASSERT_TRUE(dlg_.readStreamCaps(device_->setting("StreamCaps")));
  ASSERT_TRUE(dlg_.readStreamConfig(device_->setting("VideoStreamConfig")));
  dlg_.setDeviceRecord(record(device_->password()));
  QComboBox* resolution = cell(0, kResolution);
  ASSERT_EQ(resolution->itemText(1), "1280x720");
  resolution->setCurrentIndex(1);
  emit resolution->activated(1);
  ASSERT_EQ(waitForDevice(done), FramedCodeSession::kDone);
  const std::vector<SimRequest> asked = device_->requests("GetBitRateLists");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.front().protocol, "framed");
  EXPECT_EQ(asked.front().body, "streamId=1&resolution=1280x720&encodeType=h264");
  EXPECT_EQ(cell(0, kBitRate)->count(), 7) << "the 1280x720 rates, 256 to 3072";
}

TEST_F(CodeDialogSim, AWrongPasswordChangesNothing) {
  QSignalSpy done(&dlg_, &Dlg::sig_deviceDone);
  dlg_.setDeviceRecord(record("not-the-password"));
  dlg_.loadFromDevice();
  EXPECT_EQ(waitForDevice(done), FramedCodeSession::kWrongUserOrPassword);
  EXPECT_EQ(cell(0, kResolution)->count(), 0);
  dlg_.sendToDevice();
  EXPECT_EQ(waitForDevice(done), FramedCodeSession::kWrongUserOrPassword);
  EXPECT_EQ(device_->setting("EncodingBlock"), SimEncodingBlock::factoryBlock(device_->config()));

  // Neither address answers: the connection fails.
  CodeDeviceRecord nowhere = record(device_->password());
  nowhere.port = 1;
  nowhere.address2 = "127.63.0.250";
  dlg_.setDeviceRecord(nowhere);
  dlg_.loadFromDevice();
  EXPECT_EQ(waitForDevice(done), FramedCodeSession::kConnectFailed);
}

// Another camera on the second address, greeting as the searched one does: with the first address
// unreachable it is logged into, but its login reply names another MAC, so nothing is read from or
// written to it. Once the device's own login is known, a second address that greets otherwise
// gets no login at all.
TEST_F(CodeDialogSim, AnImpostorOnTheSecondAddressIsNeitherReadNorWritten) {
  SimDeviceConfig config = simtest::deviceConfig(1);
  config.address = DeviceSimulator::loopbackAddress(1, "127.63.0.2");
  config.dataPort = device_->dataPort();
  config.deviceNumber = device_->config().deviceNumber;
  config.productType = device_->config().productType;
  config.password = device_->password();
  std::string error;
  const auto impostor = sim_.addDevice(config, &error);
  ASSERT_TRUE(impostor) << error;
  const auto onlyLogins = [](const SimDevice& d) {
    for (const SimRequest& r : d.requests())
      if (r.command != "Login") return false;
    return true;
  };

  QSignalSpy done(&dlg_, &Dlg::sig_deviceDone);
  CodeDeviceRecord away = record(device_->password());
  away.address = "127.63.0.250";  // nobody there
  away.address2 = impostor->address();
  dlg_.setDeviceRecord(away);
  dlg_.loadFromDevice();
  EXPECT_EQ(waitForDevice(done), FramedCodeSession::kConnectFailed);
  dlg_.sendToDevice();
  EXPECT_EQ(waitForDevice(done), FramedCodeSession::kConnectFailed);
  EXPECT_TRUE(onlyLogins(*impostor));
  EXPECT_EQ(impostor->setting("EncodingBlock"), SimEncodingBlock::factoryBlock(impostor->config()));

  // The device itself on its first address: read, and known from then on.
  CodeDeviceRecord both = record(device_->password());
  both.address2 = impostor->address();
  dlg_.setDeviceRecord(both);
  dlg_.loadFromDevice();
  ASSERT_EQ(waitForDevice(done), FramedCodeSession::kDone);

  // A stranger greeting otherwise on the second address, the first unreachable: no login goes.
  SimDeviceConfig strangerConfig = simtest::deviceConfig(2);
  strangerConfig.address = DeviceSimulator::loopbackAddress(2, "127.63.0.2");
  strangerConfig.dataPort = device_->dataPort();
  strangerConfig.productType = device_->config().productType + 1;
  const auto stranger = sim_.addDevice(strangerConfig, &error);
  ASSERT_TRUE(stranger) << error;
  away.address2 = stranger->address();
  dlg_.setDeviceRecord(away);
  dlg_.loadFromDevice();
  EXPECT_EQ(waitForDevice(done), FramedCodeSession::kConnectFailed);
  EXPECT_TRUE(stranger->requests().empty());
}

}  // namespace
