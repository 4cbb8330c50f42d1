/*
 * Checks the CSV export of device rows at two levels, the text made of one cell and the bytes of a
 * whole file. One table, kCells, drives both: a row added there is tested as a single cell and
 * again in a file that Python's csv module reads back. The other tests make writes fail and look
 * at what is left at the path. Each of them works in its own temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/model/DeviceCsvWriter.h"

namespace {

struct CellRow {
  const char* name;
  QString text;
  QString written;   // the cell as it stands in the file
  QString readBack;  // what a CSV reader gives
};

class CsvCells : public ::testing::TestWithParam<CellRow> {};

TEST_P(CsvCells, QuotesWhatRfc4180AsksAndDisarmsFormulas) {
  EXPECT_EQ(DeviceCsvWriter::cell(GetParam().text), GetParam().written);
}

// The formula row shows the order of the two steps: =HYPERLINK("x") first gets its apostrophe, and
// the quotes inside then force quoting and are doubled. A reader undoes only the quoting, so the
// apostrophe stays in readBack.
const std::vector<CellRow> kCells = {
    {"Plain", "IPC-1", "IPC-1", "IPC-1"},
    {"Empty", "", "", ""},
    {"Comma", "Hall, east", "\"Hall, east\"", "Hall, east"},
    {"Quote", "say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
    {"LineBreak", "one\r\ntwo", "\"one\r\ntwo\"", "one\r\ntwo"},
    {"Formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "'=HYPERLINK(\"x\")"},
    {"Plus", "+1+1", "'+1+1", "'+1+1"},
    {"Minus", "-2", "'-2", "'-2"},
    {"At", "@SUM(A1)", "'@SUM(A1)", "'@SUM(A1)"},
    {"Tab", "\tcmd", "'\tcmd", "'\tcmd"},
    {"Unicode", QString::fromUtf8("\xE5\x8A\x9E\xE5\x85\xAC\xE5\xAE\xA4"),
     QString::fromUtf8("\xE5\x8A\x9E\xE5\x85\xAC\xE5\xAE\xA4"),
     QString::fromUtf8("\xE5\x8A\x9E\xE5\x85\xAC\xE5\xAE\xA4")},
};

INSTANTIATE_TEST_SUITE_P(Rows, CsvCells, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<CellRow>& row) { return std::string(row.param.name); });

// Python's csv module reads the file back: one list of fields per record, as JSON.
QString readWithPython(const QString& path) {
  QProcess python;
  // The mode utf-8-sig takes the byte-order mark off, which would otherwise stick to the first
  // header field; newline='' keeps the CR LF inside a quoted cell as it is.
  python.start(QStringLiteral(MOVANTA_PYTHON3),
               {QStringLiteral("-c"),
                QStringLiteral("import csv, json, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                               "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))\n"),
                path});
  // An interpreter that does not start, runs over 30 seconds or exits with an error gives an empty
  // string. That never equals asJson, whose result has at least its brackets.
  if (!python.waitForFinished(30000) || python.exitCode() != 0) return {};
  return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Builds the text json.dumps prints by default, comma and space between items, so the two can be
// compared as strings. Of the control characters only CR, LF and tab are escaped; a table row with
// another one needs its escape added here.
QString asJson(const std::vector<QStringList>& records) {
  QStringList out;
  for (const QStringList& record : records) {
    QStringList fields;
    for (QString field : record) {
      // Backslashes go first: done later, the one put before a quote would itself be doubled.
      field.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
      field.replace(u'\r', QStringLiteral("\\r"))
          .replace(u'\n', QStringLiteral("\\n"))
          .replace(u'\t', QStringLiteral("\\t"));
      fields.push_back(u'"' + field + u'"');
    }
    out.push_back(u'[' + fields.join(QStringLiteral(", ")) + u']');
  }
  return u'[' + out.join(QStringLiteral(", ")) + u']';
}

TEST(DeviceCsvWriterTest, AnIndependentReaderGetsEveryCellBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("devices.csv"));
  const QStringList header = {QStringLiteral("Device name"), QStringLiteral("IP address")};
  std::vector<QStringList> rows;
  std::vector<QStringList> expected = {header};
  for (const CellRow& cell : kCells) {
    rows.push_back({cell.text, QStringLiteral("127.0.0.2")});
    expected.push_back({cell.readBack, QStringLiteral("127.0.0.2")});
  }
  QString error;
  ASSERT_TRUE(DeviceCsvWriter::write(path, header, rows, &error)) << error.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  EXPECT_EQ(readWithPython(path), asJson(expected));
}

TEST(DeviceCsvWriterTest, APathThatCannotBeWrittenIsAFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(DeviceCsvWriter::write(dir.filePath(QStringLiteral("plain.csv")), {QStringLiteral("a")}, {}));
  // An existing folder under the target's own name is the third obstacle, after a missing parent
  // and a parent that is a plain file.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
  // Unwritable for any user, root included.
  const QStringList paths = {dir.filePath(QStringLiteral("missing/devices.csv")),
                             dir.filePath(QStringLiteral("plain.csv/devices.csv")),
                             dir.filePath(QStringLiteral("folder"))};
  for (const QString& path : paths) {
    QString error;
    EXPECT_FALSE(DeviceCsvWriter::write(path, {QStringLiteral("a")}, {{QStringLiteral("b")}}, &error))
        << path.toStdString();
    EXPECT_FALSE(error.isEmpty()) << path.toStdString();
  }
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

// Mode 0500 stops new entries in the folder but not writing to the file already in it. The
// expected failure therefore holds only while the writer has to create something beside the target
// before replacing it.
TEST(DeviceCsvWriterTest, AFailedWriteLeavesTheEarlierFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a folder of mode 0500";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString locked = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  const QString path = locked + QStringLiteral("/devices.csv");
  ASSERT_TRUE(DeviceCsvWriter::write(path, {QStringLiteral("old")}, {}));
  ASSERT_EQ(::chmod(locked.toLocal8Bit().constData(), 0500), 0);
  // EXPECT and not ASSERT: an early return would skip the chmod back to 0700, and the temporary
  // folder could not be removed.
  EXPECT_FALSE(DeviceCsvWriter::write(path, {QStringLiteral("new")}, {{QStringLiteral("row")}}));
  ::chmod(locked.toLocal8Bit().constData(), 0700);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBFold\r\n"));
}

}  // namespace
