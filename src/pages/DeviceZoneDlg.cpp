/*
 * Builds the time zone form, fills it from a device's reply and turns what it shows back into a
 * request body. The constructor creates and fills the widgets before it connects their signals, so
 * the setup triggers no slots. parseConfig selects the reported values and buildConfigXml reads
 * the same widgets; no separate copy of the settings is kept. The combos of the rule rows carry
 * meaning by item position, while the zone and offset combos carry it in their item data. The
 * daylight check box governs whether the rule widgets are enabled, and the mode combo
 * independently governs whether they are visible.
 */
#include "pages/DeviceZoneDlg.h"

#include <algorithm>
#include <array>

#include "core/text/Language.h"
#include "pages/form/GuiThreadPost.h"
#include "pages/form/RequestDocument.h"
#include "pages/form/SetButtonStyle.h"
#include "pages/time/DstRule.h"
#include "pages/time/TimeZoneDocument.h"
#include "pages/time/TimeZoneList.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRComboBox.h"

namespace {

constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 207;
constexpr int kLeftX = 47;
constexpr int kFieldX = 167;
constexpr int kRuleStep = 102;
// The tops of the start row and the end row, in the order resizeEvent lists the two.
constexpr int kRuleRowY[2] = {76, 104};
constexpr int kOffsetRowY = 132;
constexpr int kSetButtonX = 285;
constexpr int kSetButtonWidth = 84;
constexpr int kSetButtonBottom = 42;

// The order is the calendar's because the item position plus one is the month number in a rule.
// The strings are language keys, so changing one changes the lookup.
constexpr std::array<const char*, DeviceZoneDlg::kMonths> kMonthKeys = {
    "january", "february", "march",     "april",   "mayl",     "june",
    "july",    "august",   "september", "october", "november", "december"};
// The position plus one is the week number in a rule: "end" at position 4 goes out as week 5.
constexpr std::array<const char*, DeviceZoneDlg::kWeeks> kWeekKeys = {"first", "second2", "third", "fourth", "end"};
// Counted from sunday as 0, and the position goes into the rule unchanged, unlike month and week.
constexpr std::array<const char*, DeviceZoneDlg::kWeekdays> kWeekdayKeys = {
    "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
// Minutes, kept as text because the same string is the item data and the value sent. The first and
// last match the min and max that buildConfigXml declares for offSet.
constexpr std::array<const char*, 4> kOffsets = {"30", "60", "90", "120"};
constexpr int kDefaultOffsetIndex = 3;
constexpr int kDefaultEndMonthIndex = 1;

QString languageText(const char* key) { return zyr::Language::instance().text(key); }

// A key the language files do not name shows as itself, so that no zone is an empty line.
QString shownText(const char* key) {
  const QString text = languageText(key);
  return text.isEmpty() ? QString::fromLatin1(key) : text;
}

// An index the combo does not hold leaves it on its current item: a rule the device reports
// out of range is never turned into "no item", which would go back to the devices as -1.
void selectIfValid(QComboBox* combo, int index) {
  if (index >= 0 && index < combo->count()) combo->setCurrentIndex(index);
}

// A combo without a current item reports -1; taking 0 instead keeps the numbers in the request
// within range, so a missing month goes out as 1 and not as 0.
int currentOrFirst(const QComboBox* combo) { return std::max(combo->currentIndex(), 0); }

// Matches the untranslated item data, not the shown text, so it works in any language. A value the
// list does not hold leaves the selection as it was.
void selectByData(QComboBox* combo, const QString& data) {
  const int index = combo->findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

DeviceZoneDlg::DeviceZoneDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DeviceZoneDlg"));
  // No child exists yet at this point. Qt holds back the resize event of a widget that has not
  // been shown, so resizeEvent, which uses every child, runs later.
  resize(kPageWidth, kPageHeight);
  zoneLabel_ = new ZYRLabel(languageText("IDCS_ZONE"), this);
  zoneLabel_->setObjectName(QStringLiteral("zoneLabel"));
  zoneCombo_ = new ZYRComboBox(this);
  zoneCombo_->setObjectName(QStringLiteral("zoneCombo"));
  dstCheck_ = new ZYRCheckBox(languageText("IDCS_USE_DST"), this);
  dstCheck_->setObjectName(QStringLiteral("dstCheck"));
  dstModeCombo_ = new ZYRComboBox(this);
  dstModeCombo_->setObjectName(QStringLiteral("dstModeCombo"));
  // The item order is fixed by the protocol value: position plus one is daylightSwitch, 1 for
  // automatic and 2 for manual, and position 0 is what hides the manual rows.
  dstModeCombo_->addItem(languageText("IDCS_AUTO_DST"), QStringLiteral("auto"));
  dstModeCombo_->addItem(languageText("IDCS_MANUAL_DST"), QStringLiteral("manual"));
  start_ = makeRuleRow("IDS_STARTTIME", "start");
  end_ = makeRuleRow("IDS_ENDTTIME", "end");
  offsetLabel_ = new ZYRLabel(languageText("IDCS_TIMEOFFSET"), this);
  offsetLabel_->setObjectName(QStringLiteral("offsetLabel"));
  offsetCombo_ = new ZYRComboBox(this);
  offsetCombo_->setObjectName(QStringLiteral("offsetCombo"));
  btnSet_ = new ZYRButton(languageText("IDCS_DEVICE_MUL_SET"), this);
  btnSet_->setObjectName(QStringLiteral("btnSet"));
  applySetButtonStyle(btnSet_);

  fillTimeZones();
  fillMonths();
  fillWeeks();
  fillWeekdays();
  fillOffsets();
  // Matches the unchecked box and the automatic mode, the state the form starts in.
  dstModeCombo_->setEnabled(false);
  setManualRulesVisible(false);

  connect(btnSet_, &ZYRButton::clicked, this, &DeviceZoneDlg::slot_btnSetClicked);
  connect(dstCheck_, &ZYRCheckBox::clicked, this, &DeviceZoneDlg::slot_checkDSTClicked);
  connect(dstModeCombo_, &ZYRComboBox::currentIndexChanged, this, &DeviceZoneDlg::slot_comboDSTChanged);
}

// Creates the six widgets of one rule row and names them from the prefix, as in "startMonth". Only
// the hour combo is filled here; month, week and weekday stay empty until the fill methods run, so
// those must come after both rows exist.
DeviceZoneDlg::RuleRow DeviceZoneDlg::makeRuleRow(const char* key, const char* prefix) {
  const auto named = [prefix](QWidget* widget, const char* part) {
    widget->setObjectName(QLatin1String(prefix) + QLatin1String(part));
  };
  RuleRow row;
  row.label = new ZYRLabel(languageText(key), this);
  named(row.label, "Label");
  row.month = new ZYRComboBox(this);
  named(row.month, "Month");
  row.week = new ZYRComboBox(this);
  named(row.week, "Week");
  row.weekday = new ZYRComboBox(this);
  named(row.weekday, "Weekday");
  row.hour = new ZYRComboBox(this);
  named(row.hour, "Hour");
  // The item position is the hour itself, so "00" to "23" need no item data.
  for (int hour = 0; hour < kHours; ++hour) row.hour->addItem(QString::asprintf("%02d", hour));
  row.hourLabel = new ZYRLabel(languageText("IDCS_HOUR"), this);
  named(row.hourLabel, "HourLabel");
  return row;
}

void DeviceZoneDlg::fillTimeZones() {
  zoneCombo_->clear();
  // The shown text is translated, while the item data keeps the key, which is what the devices
  // send and receive.
  for (const char* zone : kTimeZones) zoneCombo_->addItem(shownText(zone), QString::fromLatin1(zone));
  zoneCombo_->setCurrentIndex(kDefaultTimeZoneIndex);
}

// Clearing drops the selection, so both defaults are set again: january for the start and february
// for the end.
void DeviceZoneDlg::fillMonths() {
  for (ZYRComboBox* combo : {start_.month, end_.month}) {
    combo->clear();
    for (const char* key : kMonthKeys) combo->addItem(shownText(key));
  }
  start_.month->setCurrentIndex(0);
  end_.month->setCurrentIndex(kDefaultEndMonthIndex);
}

void DeviceZoneDlg::fillWeeks() {
  for (ZYRComboBox* combo : {start_.week, end_.week}) {
    combo->clear();
    for (const char* key : kWeekKeys) combo->addItem(shownText(key));
  }
}

void DeviceZoneDlg::fillWeekdays() {
  for (ZYRComboBox* combo : {start_.weekday, end_.weekday}) {
    combo->clear();
    for (const char* key : kWeekdayKeys) combo->addItem(shownText(key));
  }
}

void DeviceZoneDlg::fillOffsets() {
  offsetCombo_->clear();
  for (const char* offset : kOffsets)
    offsetCombo_->addItem(QLatin1String(offset) + languageText("IDCS_MINUTES"), QString::fromLatin1(offset));
  offsetCombo_->setCurrentIndex(kDefaultOffsetIndex);
}

// The one list behind both enabling and showing: six widgets for each of the two rows plus the
// offset pair, 14 in all. A new rule widget has to be added here to follow the check box and the
// mode.
QList<QWidget*> DeviceZoneDlg::ruleWidgets() const {
  QList<QWidget*> widgets;
  for (const RuleRow* row : {&start_, &end_})
    widgets << row->label << row->month << row->week << row->weekday << row->hour << row->hourLabel;
  widgets << offsetLabel_ << offsetCombo_;
  return widgets;
}

void DeviceZoneDlg::setDstEnabled(bool enabled) {
  dstModeCombo_->setEnabled(enabled);
  for (QWidget* widget : ruleWidgets()) widget->setEnabled(enabled);
}

void DeviceZoneDlg::setManualRulesVisible(bool visible) {
  for (QWidget* widget : ruleWidgets()) widget->setVisible(visible);
}

// Places everything by fixed coordinates; only the set button depends on the page's height. With a
// step of 102 the row's boxes start at 167, 269, 371 and 473, the hour at 575 and its label at
// 657.
void DeviceZoneDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  zoneLabel_->setGeometry(kLeftX, 10, 100, 30);
  zoneCombo_->setGeometry(kFieldX, 10, 520, 30);
  dstCheck_->setGeometry(kLeftX, 43, 120, 30);
  dstModeCombo_->setGeometry(kFieldX, 43, 200, 30);
  const RuleRow* rows[2] = {&start_, &end_};
  for (int i = 0; i < 2; ++i) {
    const int y = kRuleRowY[i];
    QWidget* boxes[4] = {rows[i]->label, rows[i]->month, rows[i]->week, rows[i]->weekday};
    for (int b = 0; b < 4; ++b) boxes[b]->setGeometry(kFieldX + b * kRuleStep, y, 100, 25);
    rows[i]->hour->setGeometry(kFieldX + 4 * kRuleStep, y, 80, 25);
    rows[i]->hourLabel->setGeometry(kFieldX + 4 * kRuleStep + 82, y, 80, 25);
  }
  offsetLabel_->setGeometry(kFieldX, kOffsetRowY, 100, 25);
  // Starts under the week combo and ends at 269 + 386 = 655, the right edge of the hour combos.
  offsetCombo_->setGeometry(kFieldX + kRuleStep, kOffsetRowY, 386, 25);
  // Anchored to the bottom edge: at the initial height of 207 its top is 165, below the offset row
  // that ends at 157.
  btnSet_->setGeometry(kSetButtonX, height() - kSetButtonBottom, kSetButtonWidth, 30);
}

void DeviceZoneDlg::slot_btnSetClicked() { emit sig_setZone(); }

void DeviceZoneDlg::slot_checkDSTClicked() { setDstEnabled(dstCheck_->checkState() == Qt::Checked); }

void DeviceZoneDlg::slot_comboDSTChanged(int index) { setManualRulesVisible(index != 0); }

// Month and week count from 1 in a rule and from 0 in the combos, while weekday and hour count
// from 0 in both. Month 3, week 5, weekday 0, hour 2 selects march, "end", sunday and "02".
void DeviceZoneDlg::applyRule(const std::string& rule, RuleRow& row) {
  int month = 1, week = 1, weekday = 0, hour = 0;
  parseDstRule(rule, month, week, weekday, hour);
  selectIfValid(row.month, month - 1);
  selectIfValid(row.week, week - 1);
  selectIfValid(row.weekday, weekday);
  selectIfValid(row.hour, hour);
}

void DeviceZoneDlg::parseConfig(const XmlDocPtr& reply) {
  // Off the GUI thread this queues the same call there and returns, so no widget is touched from a
  // worker.
  if (postToGuiThread(this, [reply](DeviceZoneDlg& page) { page.parseConfig(reply); })) return;
  if (!reply) return;
  CMarkupSTL doc(reply->GetDoc());
  TimeZoneDocument values;
  if (values.read(doc)) {
    // Each value is applied only when the reply carries it; an absent one leaves its widget as
    // shown.
    if (values.timeZone) selectByData(zoneCombo_, QString::fromStdString(*values.timeZone));
    if (values.startTime) applyRule(*values.startTime, start_);
    if (values.endTime) applyRule(*values.endTime, end_);
    if (values.offSet) selectByData(offsetCombo_, QString::fromStdString(*values.offSet));
    if (values.daylightSwitch) {
      // 0 is off, 1 automatic and 2 manual. For 0 only the box is cleared and the mode combo keeps
      // its item, so ticking the box again brings back the last mode.
      const int n = values.daylightMode();
      dstCheck_->setChecked(n > 0);
      if (n > 0) selectIfValid(dstModeCombo_, n - 1);
    }
  }
  // setChecked does not emit clicked, and choosing the item already current emits no index change,
  // so neither slot can be relied on here; both states are derived again from the widgets.
  setDstEnabled(dstCheck_->isChecked());
  setManualRulesVisible(dstModeCombo_->currentIndex() != 0);
}

// The inverse of applyRule: adds one to month and week and passes weekday and hour through.
std::string DeviceZoneDlg::ruleText(const RuleRow& row) const {
  return formatDstRule(currentOrFirst(row.month) + 1, currentOrFirst(row.week) + 1, currentOrFirst(row.weekday),
                       currentOrFirst(row.hour));
}

// Writes the whole zone block whatever the daylight setting is: the rules and the offset go out
// even when daylight saving is off or automatic, taken from the hidden or disabled widgets.
std::string DeviceZoneDlg::buildConfigXml() const {
  CMarkupSTL doc = newRequestDocument("1.7");
  doc.AddElem("types");
  doc.IntoElem();
  addEnumList(doc, "synchronizeType", {"manually", "NTP", "PC"});
  // Steps back out of types so that time becomes its sibling and not its child.
  doc.OutOfElem();
  doc.AddElem("time");
  doc.IntoElem();
  doc.AddElem("timezoneInfo");
  doc.IntoElem();
  addTypedElem(doc, "timeZone", zoneCombo_->currentData().toString().toStdString(),
               {{"type", "string"}, {"maxLen", "127"}}, true);
  addTypedElem(doc, "startTime", ruleText(start_), {{"type", "string"}, {"maxLen", "64"}}, true);
  addTypedElem(doc, "endTime", ruleText(end_), {{"type", "string"}, {"maxLen", "64"}}, true);
  const QString offset = offsetCombo_->currentData().toString();
  // Without a current item the data is empty and the default, "120", is sent in its place.
  addTypedElem(doc, "offSet", offset.isEmpty() ? std::string(kOffsets[kDefaultOffsetIndex]) : offset.toStdString(),
               {{"type", "uint16"}, {"min", "30"}, {"max", "120"}});
  // The reverse of the mapping in parseConfig: unticked gives 0, ticked with the first mode 1,
  // with the second 2.
  const int daylight = dstCheck_->isChecked() ? currentOrFirst(dstModeCombo_) + 1 : 0;
  addTypedElem(doc, "daylightSwitch", std::to_string(daylight), {{"type", "uint32"}});
  return doc.GetDoc();
}
