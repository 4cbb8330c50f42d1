#include "app/model/DeviceCsvWriter.h"

#include <QSaveFile>

namespace {

bool startsFormula(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

}  // namespace

QString DeviceCsvWriter::cell(const QString& text) {
  QString out = startsFormula(text) ? QStringLiteral("'") + text : text;
  const bool quote = out.contains(u',') || out.contains(u'"') || out.contains(u'\n') || out.contains(u'\r');
  if (!quote) return out;
  out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return QStringLiteral("\"") + out + QStringLiteral("\"");
}

QByteArray DeviceCsvWriter::line(const QStringList& cells) {
  QStringList quoted;
  quoted.reserve(cells.size());
  for (const QString& text : cells) quoted.push_back(cell(text));
  return quoted.join(u',').toUtf8() + "\r\n";
}

bool DeviceCsvWriter::write(const QString& path, const QStringList& header, const std::vector<QStringList>& rows,
                            QString* error) {
  QSaveFile file(path);
  const auto fail = [&] {
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return fail();
  QByteArray bytes("\xEF\xBB\xBF");
  bytes += line(header);
  for (const QStringList& row : rows) bytes += line(row);
  if (file.write(bytes) != bytes.size()) return fail();
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}
