// The CSV export of the real window: the export password, all or only the ticked rows, a file
// that cannot be written, and rows left as they were.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTreeWidgetItem>

#include "MovantaWindowFixture.h"
#include "app/model/DeviceColumns.h"
#include "app/model/ExportPassword.h"
#include "app/model/OnliveDeviceInfo.h"
#include "app/toolbar/SideToolbar.h"

namespace {

using windowtest::MovantaWindowTest;
using windowtest::processUntil;
namespace dc = devicecolumns;

// The profile gets only the digest of this text, while the tests hand the text itself to the
// export.
constexpr const char* kExportPassword = "Export#Pass1";

class MovantaExportTest : public MovantaWindowTest {
 protected:
  // Each of the three names strains the CSV format in its own way: a comma inside the cell, a
  // leading "=" that spreadsheets take for a formula, and double quotes together with a line feed.
  // The profile is written before the window is built, so the digest is in place from the start.
  void SetUp() override {
    MovantaWindowTest::SetUp();
    writeProfile("DefaultExportPassword=" + ExportPassword::digestOf(kExportPassword) + "\n");
    window_ = std::make_unique<Movanta>();
    addRow("00:16:5E:00:20:01", "Hall, east", "127.0.0.2");
    addRow("00:16:5E:00:20:02", "=HYPERLINK(\"http://x\")", "127.0.0.3");
    addRow("00:16:5E:00:20:03", "say \"cheese\"\nline two", "127.0.0.4");
    path_ = dir_.filePath(QStringLiteral("devices.csv"));
  }
  void addRow(const char* mac, const char* name, const char* ip) {
    auto record = std::make_shared<_DEVICE_ONLIVE_INFO_>();
    record->mac = QLatin1String(mac);
    record->devName = QString::fromUtf8(name);
    record->ip = QLatin1String(ip);
    record->typeCode = DeviceTypeCode::kNvr;  // recorders are exported like every other device
    window_->addOrUpdateItem(record);
  }
  // The names column of the file as Python's csv module reads it, one per line.
  QStringList namesInFile() const {
    // The script prints the header's column count first, then the first cell of each record. It
    // prints cells through repr, which turns a line feed inside a name into the two characters \n,
    // so a record stays one line of output. Opening with newline='' leaves line breaks in quoted
    // cells to the csv reader, and utf-8-sig drops a byte order mark if there is one.
    QProcess python;
    python.start(QStringLiteral(MOVANTA_PYTHON3),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')))\n"
                                 "print(len(rows[0]))\n"
                                 "for r in rows[1:]: print(repr(r[0]))\n"),
                  path_});
    // A failed run yields one odd entry, so the caller's comparison fails with a readable text.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return {QStringLiteral("python failed")};
    // Without the trim, the final line feed of the output would add an empty last entry to the
    // list.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n');
  }
  // The answer Yes exports all rows, No only the ticked ones. The path is read when the window
  // asks for it, so a test may change path_ up to this call.
  bool exportWith(const QString& password, int answer) {
    window_->setExportChoices([this] { return path_; }, answer);
    return window_->exportDeviceList(password);
  }

  QString path_;
};

TEST_F(MovantaExportTest, AWrongOrEmptyPasswordOpensNoFile) {
  // The first password differs from the right one only in the case of two letters.
  for (const QString& password : {QStringLiteral("export#pass1"), QString()}) {
    messages_.clear();
    EXPECT_FALSE(exportWith(password, QMessageBox::Yes));
    EXPECT_FALSE(QFile::exists(path_));
    // This must stop the test on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_.front().startsWith(QStringLiteral("Error:")));
  }
}

TEST_F(MovantaExportTest, AllRowsGoOutQuotedAndDisarmed) {
  ASSERT_TRUE(exportWith(QLatin1String(kExportPassword), QMessageBox::Yes));
  // The header must have one cell per column shown from kName to kActivated; a hidden column adds
  // none.
  const int visible = [&] {
    int count = 0;
    for (int column = dc::kName; column <= dc::kActivated; ++column)
      count += !window_->deviceTree()->isColumnHidden(column);
    return count;
  }();
  // Rows are added on top: the last added comes first.
  EXPECT_EQ(namesInFile(),
            (QStringList{QString::number(visible), QStringLiteral("'say \"cheese\"\\nline two'"),
                         QStringLiteral("'\\'=HYPERLINK(\"http://x\")'"), QStringLiteral("'Hall, east'")}));
  EXPECT_EQ(messages_.size(), 1);  // the success
}

TEST_F(MovantaExportTest, OnlyTheTickedRowsAndTheyStayAsTheyWere) {
  EXPECT_FALSE(exportWith(QLatin1String(kExportPassword), QMessageBox::No));  // none ticked
  EXPECT_FALSE(QFile::exists(path_));
  QTreeWidgetItem* hall = window_->findItemByMac(QStringLiteral("00:16:5E:00:20:01"));
  ASSERT_NE(hall, nullptr);
  hall->setCheckState(dc::kCheck, Qt::Checked);
  const QString resultBefore = hall->text(dc::kResult);
  ASSERT_TRUE(exportWith(QLatin1String(kExportPassword), QMessageBox::No));
  // The first entry is the column count, so the names start at index 1.
  EXPECT_EQ(namesInFile().mid(1), QStringList{QStringLiteral("'Hall, east'")});
  EXPECT_EQ(hall->text(dc::kResult), resultBefore);
}

// The password is right here, so the refusal comes from the missing folder.
TEST_F(MovantaExportTest, AFileThatCannotBeWrittenIsReportedAsAFailure) {
  path_ = dir_.filePath(QStringLiteral("no/such/folder/devices.csv"));
  messages_.clear();
  EXPECT_FALSE(exportWith(QLatin1String(kExportPassword), QMessageBox::Yes));
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_.front().startsWith(QStringLiteral("Error:"))) << messages_.front().toStdString();
}

// The list the search filled, as a user exports it.
TEST_F(MovantaExportTest, TheSearchedListExportsWhole) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  startDevices(5);
  // Five found devices join the three rows of SetUp, which makes 8.
  ASSERT_TRUE(processUntil([&] { return window_->totalRows() == 8; }, 20000)) << window_->totalRows();
  ASSERT_TRUE(exportWith(QLatin1String(kExportPassword), QMessageBox::Yes));
  const QStringList names = namesInFile();
  ASSERT_EQ(names.size(), 1 + 8);
  for (const auto& device : devices_)
    EXPECT_TRUE(names.contains(QStringLiteral("'%1'").arg(QString::fromStdString(device->config().name))))
        << device->config().name;
}

}  // namespace

// The side toolbar's export: its password field opens the export and is empty afterwards.
TEST_F(MovantaExportTest, TheToolbarButtonExportsWithItsPasswordField) {
  window_->setExportChoices([this] { return path_; }, QMessageBox::Yes);
  auto* field = window_->sideToolbar()->findChild<QLineEdit*>(QStringLiteral("editPWD"));
  ASSERT_NE(field, nullptr);
  auto* button = window_->sideToolbar()->findChild<QAbstractButton*>(QStringLiteral("btnExportDeviceInfo"));
  ASSERT_NE(button, nullptr);
  field->setText(QLatin1String(kExportPassword));
  button->click();
  // There is no wait after the click: the export has to finish inside it.
  EXPECT_TRUE(QFile::exists(path_));
  EXPECT_EQ(namesInFile().size(), 1 + 3);
  EXPECT_TRUE(window_->sideToolbar()->exportPassword().isEmpty());
  // An undo step left in the field could bring the cleared password back.
  EXPECT_FALSE(field->isUndoAvailable());
}
