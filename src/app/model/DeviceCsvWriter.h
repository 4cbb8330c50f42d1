#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The device list as a CSV file a spreadsheet opens: UTF-8 (with a byte-order mark, which
// spreadsheets take as the encoding), fields separated by commas and quoted where RFC 4180 asks
// (a comma, a double quote or a line break inside), lines ended by CR LF. A cell that begins
// with = + - @ (or a tab or carriage return) gets a leading apostrophe, so that a device name
// chosen by whoever controls the device never runs as a spreadsheet formula. The file is
// replaced only once it is written whole. Any thread.
class DeviceCsvWriter {
 public:
  static QString cell(const QString& text);
  static QByteArray line(const QStringList& cells);
  // False (and *error, when given, says why) when the file could not be written whole; an
  // earlier file at the path is then left as it was.
  static bool write(const QString& path, const QStringList& header, const std::vector<QStringList>& rows,
                    QString* error = nullptr);
};
