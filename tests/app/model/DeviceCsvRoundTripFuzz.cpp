// libFuzzer target: the CSV export of the device list as a round trip. The input gives the
// rows' cells (0x1E ends a row, 0x1F a cell, the text between them UTF-8); what the writer
// makes of them is read back by a strict RFC 4180 reader written here, which must find the same
// rows and, field for field, the same texts (a cell that would start a formula with its
// apostrophe in front).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "../../fuzz/FuzzProfiles.h"
#include "app/model/DeviceCsvWriter.h"

namespace {

void check(bool promise) {
  if (!promise) __builtin_trap();
}

using Rows = std::vector<QStringList>;

// UTF-8 as a spreadsheet reads a field: a byte-order mark at the start of a field is a character
// of it (the file's own mark is taken off before).
QString fromUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

// RFC 4180: records end in CR LF (the last one too, as the writer ends every line); a field is
// either plain (no comma, quote, CR or LF) or quoted, with quotes inside doubled. Anything else
// is no CSV, and gives nothing.
std::optional<Rows> readCsv(std::string_view text) {
  Rows rows;
  QStringList record;
  std::size_t at = 0;
  while (at < text.size()) {
    QByteArray field;
    if (text[at] == '"') {
      ++at;
      for (;;) {
        if (at >= text.size()) return std::nullopt;
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
        if (text[at] == '"') return std::nullopt;
        field += text[at++];
      }
    }
    record.push_back(fromUtf8(field));
    if (at >= text.size()) return std::nullopt;  // a record without its line end
    if (text[at] == ',') {
      ++at;
      continue;
    }
    if (text.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    rows.push_back(record);
    record.clear();
  }
  return rows;
}

QString expectedField(const QString& text) {
  if (text.isEmpty()) return text;
  const QChar first = text.front();
  const bool formula =
      first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
  return formula ? QStringLiteral("'") + text : text;
}

Rows rowsOf(std::string_view input) {
  Rows rows;
  QStringList row;
  QByteArray cell;
  for (const char c : input) {
    if (c == '\x1F' || c == '\x1E') {
      row.push_back(fromUtf8(cell));
      cell.clear();
      if (c == '\x1E') {
        rows.push_back(row);
        row.clear();
      }
    } else {
      cell += c;
    }
  }
  row.push_back(fromUtf8(cell));
  rows.push_back(row);
  return rows;
}

void checkReadBack(const std::optional<Rows>& read, const Rows& rows) {
  check(read.has_value() && read->size() == rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    check((*read)[r].size() == rows[r].size());
    for (qsizetype c = 0; c < rows[r].size(); ++c) check((*read)[r][c] == expectedField(rows[r][c]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Rows rows = rowsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const QStringList& row : rows) {
    const QByteArray line = DeviceCsvWriter::line(row);
    checkReadBack(readCsv(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))), {row});
  }

  // The whole file: the byte-order mark, the header line, then the rows.
  static const QString folder = QString::fromStdString(scratchFolder());
  const QString path = QDir(folder).filePath(QStringLiteral("devices.csv"));
  const Rows body(rows.begin() + 1, rows.end());
  check(DeviceCsvWriter::write(path, rows.front(), body));
  QFile file(path);
  check(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  check(bytes.startsWith("\xEF\xBB\xBF"));
  checkReadBack(readCsv(std::string_view(bytes.constData() + 3, static_cast<std::size_t>(bytes.size() - 3))), rows);
  return 0;
}
