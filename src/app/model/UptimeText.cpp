#include "app/model/UptimeText.h"

#include "core/text/Language.h"

namespace {

constexpr qulonglong kMinute = 60;
constexpr qulonglong kHour = 60 * kMinute;
constexpr qulonglong kDay = 24 * kHour;

QString word(const char* key) { return zyr::Language::instance().text(key); }

}  // namespace

QString uptimeText(const QString& seconds) {
  bool ok = false;
  const qulonglong s = seconds.toULongLong(&ok);
  if (!ok || s == 0) return QString();
  const qulonglong days = s / kDay;
  const qulonglong hours = (s % kDay) / kHour;
  const qulonglong minutes = (s % kHour) / kMinute;
  const QString minutePart = QString::number(minutes) + word("IDCS_MINUTE");
  if (days > 0)
    return QString::number(days) + word("IDCS_DAY") + QString::number(hours) + word("IDCS_HOUR") + minutePart;
  if (hours > 0) return QString::number(hours) + word("IDCS_HOUR") + minutePart;
  return minutePart;
}
