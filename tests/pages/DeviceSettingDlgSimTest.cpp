// The configuration import and export page against simulated cameras: files byte for byte,
// the file name only from a real MAC, a write that fails, an import file that cannot be read,
// devices not activated, and the folder shown to the user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "LogCapture.h"
#include "PageTestSupport.h"
#include "SimTestSupport.h"
#include "core/text/IniFile.h"
#include "pages/DeviceSettingDlg.h"

namespace {

using pagetest::processUntil;

// An upper limit only: waiting ends as soon as the page has finished.
constexpr int kFinishWaitMs = 20000;

// Looks the text up in the loaded language, so expectations follow the message key and not its
// wording.
QString text(const char* key) { return zyr::Language::instance().text(key); }

// The file name is built from a MAC that a device reports, so anything but twelve hex digits, with
// or without colons, must give no path at all.
TEST(DeviceSettingPathTest, OnlyATwelveDigitMacNamesAFile) {
  struct Row {
    const char* mac;
    const char* file;  // null: refused
  };
  // Colons are dropped and the case of the letters is kept. The rows ending in "/C", "CG" and a
  // newline have twelve characters once the colons are gone, so a length check alone would let
  // them through.
  const Row rows[] = {
      {"00:11:22:AA:BB:CC", "001122AABBCC.config.txt"},
      {"00:11:22:aa:bb:cc", "001122aabbcc.config.txt"},
      {"001122AABBCC", "001122AABBCC.config.txt"},
      {"../../../etc/passwd", nullptr},
      {"00:11:22:AA:BB:/C", nullptr},
      {"00:11:22:AA:BB:CG", nullptr},
      {"00:11:22:AA:BB:CC:DD", nullptr},
      {"00-11-22-AA-BB-CC", nullptr},
      {"", nullptr},
      {"..", nullptr},
      {"00:11:22:AA:BB:C\n", nullptr},
  };
  for (const Row& row : rows) {
    // A refusal is an empty path, which the caller can tell from any real file.
    const QString path = DeviceSettingDlg::exportFilePath(QStringLiteral("/tmp/out"), row.mac);
    if (row.file)
      EXPECT_EQ(path, QStringLiteral("/tmp/out/") + QLatin1String(row.file)) << row.mac;
    else
      EXPECT_TRUE(path.isEmpty()) << row.mac << " gave " << path.toStdString();
  }
}

// Runs the page against simulated cameras on loopback addresses. host_ supplies the ticked devices
// and the password and records what the page reports: errors_ for the page as a whole, marks_ for
// single devices.
class DeviceSettingSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Settings go to a file in the temporary folder, set before any page exists, so a test neither
    // reads nor changes the settings of the person running it.
    zyr::setUserIniFile(dir_.filePath("user.ini").toStdWString());
    pagetest::loadLanguage(zyr::Language::kEnglish);
  }
  void TearDown() override {
    // The page goes first, while the cameras and the host it works with still exist.
    page_.reset();
    sim_.stop();
    // The opener is static and may hold a lambda that refers to a test's local variables.
    DeviceSettingDlg::setFolderOpener(nullptr);
  }

  // Starts a camera and ticks it in the host as activated. Records are appended, so their order in
  // checked_ is the order of the calls.
  std::shared_ptr<SimDevice> addDevice(int index) {
    SimDeviceConfig config = simtest::deviceConfig(index);
    config.address = DeviceSimulator::loopbackAddress(index, "127.63.0.2");
    std::string error;
    auto device = sim_.addDevice(config, &error);
    EXPECT_TRUE(device) << error;
    if (device) host_.checked_.push_back(record(device->mac(), device->address(), device->httpPort(), 1));
    // The host has a single password and each call overwrites it, so the cameras of one test must
    // share it.
    host_.password_ = config.password;
    return device;
  }
  static zyr::DeviceInfoPtr record(const std::string& mac, const std::string& ip, std::uint16_t port, int activated) {
    auto info = std::make_shared<zyr::DeviceInfo>(mac);
    info->ip = ip;
    info->httpPort = port;
    info->activated = activated;
    return info;
  }
  // Built on first use and then kept, so a test can prepare devices before the page exists, and
  // later steps act on the same page.
  DeviceSettingDlg& page() {
    if (!page_) page_ = std::make_unique<DeviceSettingDlg>(&host_);
    return *page_;
  }
  // Presses the button and runs the event loop until the page is idle, so callers can check
  // results straight away. A click refused by a check starts no work and returns at once.
  void click(const char* name) {
    auto* button = page().findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
    EXPECT_TRUE(processUntil([&] { return !page().isRunning(); }, kFinishWaitMs));
  }
  void setEdit(const char* name, const QString& value) {
    auto* edit = page().findChild<QLineEdit*>(QLatin1String(name));
    // An assertion in a helper leaves only the helper, and GoogleTest allows it only in functions
    // returning void.
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(value);
  }
  static QByteArray readAll(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one in a failed
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Works out the expected name on its own, without exportFilePath, so an error there cannot hide
  // itself.
  static QString fileName(const SimDevice& device) {
    return QString::fromStdString(device.mac()).remove(QLatin1Char(':')) + QStringLiteral(".config.txt");
  }

  QTemporaryDir dir_;
  DeviceSimulator sim_;
  pagetest::FakeHost host_;
  // Last member, so it is destroyed before host_, to which it holds a pointer.
  std::unique_ptr<DeviceSettingDlg> page_;
};

TEST_F(DeviceSettingSim, ExportWritesEachDeviceByteForByteAndImportSendsItBack) {
  const auto first = addDevice(0);
  const auto second = addDevice(1);
  ASSERT_TRUE(first && second);
  // The length 20 is needed: without it the string would end at the NUL after "name=a", at 16
  // characters. NUL, CR LF and binary bytes would each show up a conversion to text on the way.
  const std::string bytes = std::string("[config]\r\nname=a\0b\r\n", 20) + simtest::binaryBlob(300) + "\r\n";
  first->setSetting("ConfigFile", bytes);
  // Activation 0 and no camera behind the address: this record must be marked as failed and leave
  // no file.
  host_.checked_.push_back(record("00:16:5E:00:99:01", "127.63.0.250", 80, 0));
  // Neither folder exists yet, so the export has to create both levels.
  const QString folder = dir_.filePath("out/nested");
  setEdit("editOutDir", folder);
  const testsupport::LogCapture log;
  click("btnExport");
  EXPECT_TRUE(host_.errors_.isEmpty()) << host_.errors_.join('\n').toStdString();
  const QByteArray written = readAll(QDir(folder).filePath(fileName(*first)));
  EXPECT_EQ(written.toStdString(), bytes) << "the reply unchanged, NUL and CR LF included";
  EXPECT_EQ(readAll(QDir(folder).filePath(fileName(*second))).toStdString(), second->setting("ConfigFile"));
  // Three records are ticked and two files result; the device that is not activated adds none.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
  // The files hold the devices' accounts: the owner's only.
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    EXPECT_EQ(QFile::permissions(QDir(folder).filePath(name)),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << name.toStdString();
  const QString exported = text("IDS_CONFIG_FILE_EXPORT_SUCCESS");
  EXPECT_TRUE(host_.marks_.contains(QString::fromStdString(first->mac()) + " ok " + exported));
  EXPECT_TRUE(host_.marks_.contains(QString::fromStdString(second->mac()) + " ok " + exported));
  EXPECT_TRUE(host_.marks_.contains("row fail " + text("IDCS_DEVICE_NOT_ACTIVATED")));

  // The first device's file goes into the second device unchanged.
  host_.checked_.erase(host_.checked_.begin());
  // The second camera and the record that is not activated are still ticked. Old marks are dropped
  // so that the import has to produce its own.
  host_.marks_.clear();
  setEdit("editProfile", QDir(folder).filePath(fileName(*first)));
  click("btnImport");
  EXPECT_EQ(second->setting("ConfigFile"), bytes);
  EXPECT_TRUE(
      host_.marks_.contains(QString::fromStdString(second->mac()) + " ok " + text("IDS_CONFIG_FILE_IMPORT_SUCCESS")));
  // The capture began before the export, so it covers both directions.
  EXPECT_FALSE(log.contains("name=a")) << "no configuration in the log";
  EXPECT_FALSE(log.contains(host_.password_)) << "no password in the log";
}

TEST_F(DeviceSettingSim, AHostileMacNamesNoFileAndContactsNoDevice) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  // A record whose MAC would climb out of the folder, at the same camera's address.
  host_.checked_.front()->mac = "../../escaped";
  const QString folder = dir_.filePath("out");
  setEdit("editOutDir", folder);
  click("btnExport");
  // The camera is running and would answer at this address, so an empty request list shows the
  // name was refused before any contact.
  EXPECT_TRUE(device->requests("ExportSetting").empty());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_FALSE(QFile::exists(dir_.filePath("escaped.config.txt")));
  // The whole list is compared: exactly one failure, reported under the MAC as it came.
  EXPECT_EQ(host_.marks_, QStringList{"../../escaped fail " + text("IDS_CONFIG_FILE_EXPORT_FAIL")});
}

TEST_F(DeviceSettingSim, AFileThatCannotBeWrittenIsAFailure) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  const QString folder = dir_.filePath("out");
  // A folder stands where the file would go: nothing can be written there.
  ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(fileName(*device))));
  setEdit("editOutDir", folder);
  click("btnExport");
  // The camera did its part, so the failure has its own text, different from the one for a failed
  // export.
  EXPECT_EQ(host_.marks_,
            QStringList{QString::fromStdString(device->mac()) + " fail " + text("IDS_CONFIG_FILE_WRITE_FAIL")});
}

TEST_F(DeviceSettingSim, AnUnreadableImportFileContactsNoDevice) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  const std::string before = device->setting("ConfigFile");
  // Two ways to be unreadable: a path where nothing exists and a path that is a folder.
  for (const QString& path : {dir_.filePath("missing.config.txt"), dir_.path()}) {
    host_.errors_.clear();
    setEdit("editProfile", path);
    click("btnImport");
    // The file concerns all devices alike, so the failure is one error for the page and no device
    // gets a mark.
    EXPECT_EQ(host_.errors_, QStringList{text("IDS_CONFIG_FILE_READ_FAIL")}) << path.toStdString();
    EXPECT_TRUE(device->requests("ImportSetting").empty()) << path.toStdString();
    EXPECT_TRUE(host_.marks_.isEmpty());
  }
  EXPECT_EQ(device->setting("ConfigFile"), before);
}

// A file larger than any export a device gives is refused before any device is asked.
TEST_F(DeviceSettingSim, AnImportFileTooLargeForAConfigurationContactsNoDevice) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  const std::string before = device->setting("ConfigFile");
  struct Row {
    qint64 size;
    bool sent;
  };
  // The refused size is one byte over the limit. It has to come first: the accepted row changes
  // the camera's configuration, after which the comparison with before would no longer hold.
  for (const Row& row : {Row{static_cast<qint64>(DeviceSettingDlg::kMaxImportBytes) + 1, false}, Row{4096, true}}) {
    const QString path = dir_.filePath(QStringLiteral("import-%1.config.txt").arg(row.size));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(row.size));  // sparse: no disk needed
    file.close();
    host_.errors_.clear();
    host_.marks_.clear();
    setEdit("editProfile", path);
    click("btnImport");
    if (row.sent) {
      EXPECT_TRUE(host_.errors_.isEmpty()) << host_.errors_.join('\n').toStdString();
      // resize() fills a new file with zeros, and all 4096 must arrive; a NUL does not end the
      // content.
      EXPECT_EQ(device->setting("ConfigFile"), std::string(4096, '\0'));
    } else {
      EXPECT_EQ(host_.errors_, QStringList{text("IDS_CONFIG_FILE_READ_FAIL")});
      EXPECT_TRUE(host_.marks_.isEmpty());
      EXPECT_TRUE(device->requests("ImportSetting").empty());
      EXPECT_EQ(device->setting("ConfigFile"), before);
    }
  }
}

TEST_F(DeviceSettingSim, ChecksComeBeforeAnyDevice) {
  // Folder and devices are both missing here, and the message about devices is the one expected,
  // which fixes the order of the checks.
  setEdit("editOutDir", QString());
  click("btnExport");
  EXPECT_EQ(host_.errors_, QStringList{text("IDCS_CHOOSE_DEVICE")});
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  host_.errors_.clear();
  click("btnExport");
  EXPECT_EQ(host_.errors_, QStringList{text("IDS_SELECT_OUT_DIR")});
  host_.errors_.clear();
  // No import file was ever chosen in this test, so the import stops at its own check.
  click("btnImport");
  EXPECT_EQ(host_.errors_, QStringList{text("IDS_SELECT_CONFIG_FILE")});
  // Covers the whole test: the refused clicks did not even probe the camera.
  EXPECT_EQ(device->requestCount(), 0u);
}

TEST_F(DeviceSettingSim, TheFolderOpensAsALocalFileAddress) {
  QUrl opened;
  // Catches the address instead of starting a file manager.
  DeviceSettingDlg::setFolderOpener([&](const QUrl& url) { opened = url; });
  // In an address "#" would begin a fragment and "%" an escape, so a URL made by joining strings
  // would lose part of this name. Only a proper conversion from a local path brings it back
  // unchanged.
  const QString folder = dir_.filePath("a #1 50%");
  setEdit("editOutDir", folder);
  click("btnOpenOutDir");
  EXPECT_TRUE(opened.isLocalFile()) << opened.toString().toStdString();
  EXPECT_EQ(opened.toLocalFile(), folder);
}

}  // namespace

namespace {

// A configuration goes only to devices of the model it came from, and every failure says why:
// another model, a refused login, no answer.
TEST_F(DeviceSettingSim, AnImportGoesOnlyToTheModelItCameFromAndEachFailureSaysWhy) {
  const auto source = addDevice(0);
  const auto sameModel = addDevice(1);
  const auto otherModel = addDevice(2);
  ASSERT_TRUE(source && sameModel && otherModel);
  // The records stand in the order of the addDevice calls, so index 2 is otherModel.
  for (std::size_t i = 0; i < host_.checked_.size(); ++i) {
    host_.checked_[i]->productModel = i == 2 ? "IPC-9999" : "IPC-3240";
    host_.checked_[i]->productSeries = "IPC";
  }
  const QString folder = dir_.filePath("out");
  setEdit("editOutDir", folder);
  click("btnExport");
  ASSERT_TRUE(QFile::exists(QDir(folder).filePath(fileName(*source))));
  // Taken after the export and before the import, so the comparison below sees only what the
  // import did.
  const std::string otherBefore = otherModel->setting("ConfigFile");

  host_.marks_.clear();
  setEdit("editProfile", QDir(folder).filePath(fileName(*source)));
  click("btnImport");
  // The model is compared before sending; the camera never has to reject the file itself.
  EXPECT_TRUE(otherModel->requests("ImportSetting").empty()) << "another model is not asked";
  EXPECT_EQ(otherModel->setting("ConfigFile"), otherBefore);
  EXPECT_TRUE(
      host_.marks_.contains(QString::fromStdString(otherModel->mac()) + " fail " + text("IDCS_CHOOSE_SAME_DEVICE")))
      << host_.marks_.join('\n').toStdString();
  for (const auto& device : {source, sameModel})
    EXPECT_TRUE(
        host_.marks_.contains(QString::fromStdString(device->mac()) + " ok " + text("IDS_CONFIG_FILE_IMPORT_SUCCESS")))
        << device->mac();

  // A file whose source is not known goes nowhere while the ticked devices differ in model.
  const QString renamed = dir_.filePath("renamed.config.txt");
  // The same bytes under a name without a MAC. Content alone therefore does not tell the page
  // which device the file came from.
  ASSERT_TRUE(QFile::copy(QDir(folder).filePath(fileName(*source)), renamed));
  host_.marks_.clear();
  setEdit("editProfile", renamed);
  click("btnImport");
  // All three are refused, even the camera that wrote the file, because nothing says which of the
  // two models is right.
  EXPECT_EQ(host_.marks_.size(), 3) << host_.marks_.join('\n').toStdString();
  for (const QString& mark : host_.marks_)
    EXPECT_TRUE(mark.endsWith(text("IDCS_CHOOSE_SAME_DEVICE"))) << mark.toStdString();

  // A wrong password and a device that is gone: the row says which.
  sameModel->setPassword("Another-Pass-2");
  // The record stays ticked in the host while nothing answers at its address any more.
  sim_.removeDevice(otherModel->mac());
  host_.marks_.clear();
  click("btnExport");
  EXPECT_TRUE(host_.marks_.contains(QString::fromStdString(sameModel->mac()) + " fail " + text("IDCS_USERPWD_ERROR")))
      << host_.marks_.join('\n').toStdString();
  EXPECT_TRUE(host_.marks_.contains(QString::fromStdString(otherModel->mac()) + " fail " + text("IDCS_CONNECT_FAIL")))
      << host_.marks_.join('\n').toStdString();
}

}  // namespace
