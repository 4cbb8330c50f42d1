// The batch frame over a host of its own, without a window: the order of its checks, which ticked
// devices each kind of batch takes, and how the counts of a batch that waits for its devices end
// its busy state.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/batches/BatchFrame.h"
#include "app/batches/BatchHost.h"
#include "app/batches/BatchOperation.h"
#include "app/model/UpdateInfo.h"
#include "core/text/Language.h"

namespace {

// Expected texts are looked up by key in the process-wide language instance, so the tests do not
// repeat the wording. A FrameTexts must be alive for the keys to have the texts of its file.
QString word(const char* key) { return zyr::Language::instance().text(key); }

// The texts the frame shows, from a language file of the test's own.
class FrameTexts {
 public:
  // The file has to be written before loadWithLocale reads it. The texts go into the shared
  // instance, not into this object, so two of these must not be alive at once.
  FrameTexts() {
    QDir(dir_.path()).mkpath("language");
    testsupport::writeFile((dir_.path() + "/language/frame.ini").toStdString(),
                           "[text]\nIDCS_CHOOSE_DEVICE=Choose a device\nIDCS_USER_PWD_EMPTY=No login\n"
                           "IDCS_INCOMPLETE_INFO=Incomplete\nIDCS_DEVICE_NOT_ACTIVATED=Not activated\n"
                           "IDCS_UPDATE_READY=Ready\nIDCS_SETTING=Setting\n");
    zyr::Language::instance().loadWithLocale(zyr::Language::kEnglish, dir_.path(), "frame.ini", "en_US");
  }
  // Unloads while the directory still exists, as members are destroyed after this body, and leaves
  // no texts behind for the next test.
  ~FrameTexts() { zyr::Language::instance().unload(); }

 private:
  QTemporaryDir dir_;
};

// A device list of ticked rows, the busy state and the messages, as a window would keep them.
class FakeHost : public BatchHost {
 public:
  // The item sits behind a pointer so that its address stays the same when the row vector grows;
  // the frame is handed that raw address.
  struct Row {
    OnliveDeviceInfoPtr record;  // null: a row the window has no record of
    std::unique_ptr<QTreeWidgetItem> item = std::make_unique<QTreeWidgetItem>();
  };

  // Every row added counts as ticked, as forEachTickedRow applies no filter. The index for
  // resultOf and iconOf is the order of adding.
  void addRow(const OnliveDeviceInfoPtr& record) { rows_.push_back(Row{record}); }
  QString resultOf(std::size_t index) const { return rows_[index].item->text(0); }
  QString iconOf(std::size_t index) const { return rows_[index].item->text(1); }

  // Both values are filled in even when the result is false. A test needs to empty only one of
  // user_ and password_ to make the login count as missing.
  bool getBatchUserPassword(std::string& user, zyr::SecretText& password) const override {
    user = user_;
    password.assign(password_);
    return !user.empty() && !password.empty();
  }
  bool getCurrentUserPassword(std::string& user, zyr::SecretText& password) const override {
    return getBatchUserPassword(user, password);
  }
  // Marks the rows whose record has this MAC. Rows with a null record are passed over, so they can
  // be marked only through setItemResult, which takes the row itself.
  void setResult(const QString& mac, const QString& iconPath, const QString& text) override {
    for (Row& row : rows_)
      if (row.record && row.record->mac == mac) setItemResult(row.item.get(), iconPath, text);
  }
  void setResultSuccess(const QString& mac, const QString& text) override {
    setResult(mac, QLatin1String(kResultSuccessIcon), text);
  }
  void setResultFail(const QString& mac, const QString& text) override {
    setResult(mac, QLatin1String(kResultFailIcon), text);
  }
  void setItemResultFail(QTreeWidgetItem* row, const QString& text) override {
    setItemResult(row, QLatin1String(kResultFailIcon), text);
  }
  // Column 0 takes the text and column 1 the icon path as plain text, so a test can read back both
  // without loading an icon.
  void setItemResult(QTreeWidgetItem* row, const QString& iconPath, const QString& text) override {
    row->setText(0, text);
    row->setText(1, iconPath);
  }
  void clearItemStates() override {
    for (Row& row : rows_) setItemResult(row.item.get(), QString(), QString());
  }
  // Error messages and message boxes share one list in the order shown, so comparing the whole
  // list also catches a second, unwanted message.
  bool showErrorMessage(const QString& text) override {
    messages_.push_back(text);
    return false;
  }
  int showMessageBox(const QString&, const QString&, const QString& text, bool) override {
    messages_.push_back(text);
    return 0;
  }
  void showVideoMessage(const QString&, bool) override {}
  void stopPreview(const QString&) override {}
  QWidget* hostWidget() override { return nullptr; }
  bool isStopping() const override { return false; }
  // The token ties the end of the busy state to the holder that began it, which the waiting-batch
  // test relies on.
  BusyState::Token beginBusy() override { return busy_.begin(); }
  bool endBusy(BusyState::Token token) override { return busy_.end(token); }
  OnliveDeviceInfoPtr findDeviceByMac(const QString& mac) const override {
    for (const Row& row : rows_)
      if (row.record && row.record->mac == mac) return row.record;
    return nullptr;
  }
  // Stops at the first row for which the function returns false. A row without a record is still
  // passed on, with a null pointer, so the frame has to cope with it.
  void forEachTickedRow(const TickedRowFunction& function) const override {
    for (const Row& row : rows_)
      if (!function(row.record, row.item.get())) return;
  }
  bool checkedDevicesShareModel() const override { return true; }

  std::string user_ = "admin";
  std::string password_ = "Pw-1";
  std::vector<QString> messages_;
  BusyState busy_;

 private:
  std::vector<Row> rows_;
};

// Feeds the frame settings from plain fields and records what it asks for. The defaults describe a
// batch that wants its credentials checked first, passes its page check and does not wait for its
// devices.
class RecordingBatch : public BatchOperation {
 public:
  int kind() const override { return kind_; }
  bool checksCredentialsFirst() const override { return credentialsFirst_; }
  QString pageCheck() override {
    ++pageChecks_;
    return pageError_;
  }
  bool holdsBusy() const override { return holdsBusy_; }
  void send(const _update_Info& entry) override { sent_.emplace_back(entry.mac); }

  int kind_ = 3;
  bool credentialsFirst_ = true;
  bool holdsBusy_ = false;
  // Left as it is, it lets the page check pass; a text set here is the message the frame should
  // show.
  QString pageError_;
  int pageChecks_ = 0;
  std::vector<std::string> sent_;
};

// The default version and activation state describe a device that every kind accepting its type
// will take. Refusal needs both a version such as 5.1.0 and activated set to false.
OnliveDeviceInfoPtr device(const char* mac, DeviceTypeCode type, const char* version = "5.2.0", bool activated = true) {
  auto record = std::make_shared<_DEVICE_ONLIVE_INFO_>();
  record->mac = QLatin1String(mac);
  record->typeCode = type;
  record->version = QLatin1String(version);
  record->activated = activated;
  return record;
}

// Declaration order matters: the texts load before the frame exists and unload after it is gone,
// and the host outlives the frame that refers to it.
class BatchFrameTest : public ::testing::Test {
 protected:
  FrameTexts texts_;
  FakeHost host_;
  BatchFrame frame_{host_};
  RecordingBatch batch_;
};

// The first check that fails is the only word the user gets, and nothing is sent.
struct CheckRow {
  bool ticked;
  bool credentials;
  bool credentialsFirst;
  const char* pageError;  // nullptr: the page passes
  const char* expected;
  int pageChecks;
};

// Rows two and three have the same two faults, a missing login and a page error, and differ only
// in credentialsFirst. The second reports the login with no page check made; the third reports the
// page after one check. The first row has every fault and reports the missing device, so that
// check comes before both.
TEST_F(BatchFrameTest, TheFirstFailingCheckStopsTheBatch) {
  const std::vector<CheckRow> rows = {
      {false, false, true, "IDCS_INCOMPLETE_INFO", "IDCS_CHOOSE_DEVICE", 0},
      {true, false, true, "IDCS_INCOMPLETE_INFO", "IDCS_USER_PWD_EMPTY", 0},
      {true, false, false, "IDCS_INCOMPLETE_INFO", "IDCS_INCOMPLETE_INFO", 1},
      {true, false, false, nullptr, "IDCS_USER_PWD_EMPTY", 1},
      {true, true, true, "IDCS_INCOMPLETE_INFO", "IDCS_INCOMPLETE_INFO", 1},
  };
  for (const CheckRow& row : rows) {
    // A new host, batch and frame for each row keep the messages and the page-check count from
    // adding up across rows.
    FakeHost host;
    if (row.ticked) host.addRow(device("00:16:5E:00:10:01", DeviceTypeCode::kIpc));
    if (!row.credentials) host.password_.clear();
    RecordingBatch batch;
    batch.credentialsFirst_ = row.credentialsFirst;
    // With a batch that would hold the busy state, the last expectation shows that a refused run
    // does not leave it behind.
    batch.holdsBusy_ = true;
    if (row.pageError) batch.pageError_ = QLatin1String(row.pageError);
    BatchFrame frame(host);
    EXPECT_FALSE(frame.run(batch)) << row.expected;
    EXPECT_EQ(host.messages_, std::vector<QString>{word(row.expected)}) << row.expected;
    EXPECT_EQ(batch.pageChecks_, row.pageChecks) << row.expected;
    EXPECT_TRUE(batch.sent_.empty()) << row.expected;
    EXPECT_FALSE(host.busy_.isBusy()) << row.expected;
  }
}

// Which ticked devices each kind of batch takes, and how their rows are marked before it sends.
struct KindRow {
  int kind;
  std::vector<std::string> sent;
  const char* mark;  // the text of a taken row; nullptr: none
  const char* icon;
};

// Kinds 0 and 9 reach cameras and recorders, kinds 1 and 8 cameras only. IPC-OLD and IPC-NEW are
// both not activated: 5.0.9 is old enough to be taken anyway, 5.1.0 is not. The ONVIF row and the
// row without a record send nothing for any of the four kinds.
TEST_F(BatchFrameTest, EachKindTakesItsDevicesAndMarksTheirRows) {
  const std::vector<KindRow> rows = {
      {0, {"IPC-OLD", "NVR", "DVR"}, "IDCS_UPDATE_READY", kResultUpdateIcon},
      {1, {"IPC-OLD"}, "IDCS_SETTING", ""},
      {8, {"IPC-OLD"}, "IDCS_SETTING", ""},
      {9, {"IPC-OLD", "NVR", "DVR"}, nullptr, ""},
  };
  for (const KindRow& row : rows) {
    FakeHost host;
    // The numbers in the checks below are positions in this list: 0 is IPC-OLD, 3 the NVR and 4
    // IPC-NEW, so a new row belongs at the end.
    host.addRow(device("IPC-OLD", DeviceTypeCode::kIpc, "5.0.9", false));
    host.addRow(device("ONVIF", DeviceTypeCode::kOnvif));
    host.addRow(nullptr);
    host.addRow(device("NVR", DeviceTypeCode::kNvr));
    host.addRow(device("IPC-NEW", DeviceTypeCode::kIpc, "5.1.0", false));
    host.addRow(device("DVR", DeviceTypeCode::kDvr));
    RecordingBatch batch;
    batch.kind_ = row.kind;
    BatchFrame frame(host);
    ASSERT_TRUE(frame.run(batch)) << row.kind;
    EXPECT_EQ(batch.sent_, row.sent) << row.kind;
    EXPECT_EQ(host.resultOf(0), row.mark ? word(row.mark) : QString()) << row.kind;
    EXPECT_EQ(host.iconOf(0), QLatin1String(row.icon)) << row.kind;
    EXPECT_TRUE(host.resultOf(1).isEmpty()) << "ONVIF, kind " << row.kind;
    EXPECT_TRUE(host.resultOf(2).isEmpty()) << "no record, kind " << row.kind;
    // Blank for two different reasons: kinds 1 and 8 do not take the recorder, while kind 9 sends
    // to it but marks no row.
    EXPECT_EQ(host.resultOf(3), row.kind == 0 ? word("IDCS_UPDATE_READY") : QString()) << "NVR, kind " << row.kind;
    EXPECT_EQ(host.resultOf(4), word("IDCS_DEVICE_NOT_ACTIVATED")) << "5.1.0 and not activated, kind " << row.kind;
    EXPECT_EQ(host.iconOf(4), QLatin1String(kResultFailIcon)) << row.kind;
    // A refused device is reported on its own row, not by a message, and run still returns true.
    EXPECT_TRUE(host.messages_.empty()) << row.kind;
  }
}

// A batch that waits for its devices holds the busy state until the last one has reported; rows
// that send nothing count as done at once.
TEST_F(BatchFrameTest, TheLastStepOfAWaitingBatchEndsItsBusyState) {
  host_.addRow(device("A", DeviceTypeCode::kIpc));
  host_.addRow(device("ONVIF", DeviceTypeCode::kOnvif));
  host_.addRow(device("B", DeviceTypeCode::kIpc));
  host_.addRow(device("REFUSED", DeviceTypeCode::kIpc, "5.1.0", false));
  batch_.holdsBusy_ = true;
  ASSERT_TRUE(frame_.run(batch_));
  EXPECT_EQ(batch_.sent_, (std::vector<std::string>{"A", "B"}));
  // Expected counts the four ticked rows, not the two sends. The two rows that send nothing are
  // done during run, which leaves two steps for the devices to report.
  EXPECT_EQ(frame_.expectedCount(), 4);
  EXPECT_EQ(frame_.doneCount(), 2) << "the ONVIF camera and the refused one";
  EXPECT_TRUE(host_.busy_.isBusy());
  // Each call stands for one device that has reported: the first makes 3 of 4 and the state stays
  // busy, the second makes 4 of 4 and ends it.
  frame_.onStepDone();
  EXPECT_TRUE(host_.busy_.isBusy());
  frame_.onStepDone();
  EXPECT_FALSE(host_.busy_.isBusy());

  // Another holder's busy state is not the frame's to end.
  const BusyState::Token other = host_.beginBusy();
  // The frame's own hold is already over, so neither leaving again nor a surplus step may end a
  // busy state begun with another token.
  frame_.leaveBusy();
  frame_.onStepDone();
  EXPECT_TRUE(host_.busy_.isBusy());
  EXPECT_TRUE(host_.endBusy(other));
}

// Both rows are counted as done within run itself. The frame has to end the busy state there,
// because no device will report later and call onStepDone.
TEST_F(BatchFrameTest, ABatchWhoseDevicesAllSendNothingLeavesNoBusyState) {
  host_.addRow(device("ONVIF", DeviceTypeCode::kOnvif));
  host_.addRow(device("REFUSED", DeviceTypeCode::kIpc, "5.1.0", false));
  batch_.holdsBusy_ = true;
  ASSERT_TRUE(frame_.run(batch_));
  EXPECT_TRUE(batch_.sent_.empty());
  EXPECT_EQ(frame_.doneCount(), frame_.expectedCount());
  EXPECT_FALSE(host_.busy_.isBusy());
}

// The first checks of a batch that walks the devices itself give it the credentials.
TEST_F(BatchFrameTest, ThePrecheckHandsOverTheCredentials) {
  std::string user;
  zyr::SecretText password;
  // Without a ticked row the precheck fails with the one message compared at the end; the
  // successful call after it must add none.
  EXPECT_FALSE(frame_.precheck(user, password));
  host_.addRow(device("A", DeviceTypeCode::kIpc));
  ASSERT_TRUE(frame_.precheck(user, password));
  EXPECT_EQ(user, "admin");
  EXPECT_EQ(password.get(), "Pw-1");
  EXPECT_EQ(frame_.expectedCount(), 1);
  EXPECT_EQ(host_.messages_, std::vector<QString>{word("IDCS_CHOOSE_DEVICE")});
}

}  // namespace
