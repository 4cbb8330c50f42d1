#pragma once

#include <QWidget>
#include <string>

#include "core/text/CMarkupSTL.h"

class QComboBox;
class ZYRButton;
class ZYRCheckBox;
class ZYRComboBox;
class ZYRLabel;

// The time zone of the batch tabs: a zone from a fixed list and its daylight-saving rule (off,
// automatic, or manual with start and end as month, week, weekday and hour, and an offset). The
// window hands the page a device's current settings and asks it for one request body per device.
// GUI thread, unless a call says otherwise.
class DeviceZoneDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMonths = 12;
  static constexpr int kWeeks = 5;  // the fifth is the month's last
  static constexpr int kWeekdays = 7;
  static constexpr int kHours = 24;

  explicit DeviceZoneDlg(QWidget* parent = nullptr);

  // The zone part of a GetDateAndTime reply. Any thread: elsewhere than the GUI thread it
  // re-posts itself there.
  void parseConfig(const XmlDocPtr& reply);
  // The SetDateAndTime request of the zone.
  std::string buildConfigXml() const;
  // Nothing to undo: the page keeps what it shows.
  void resetConfig() {}
  // The window reads the device itself.
  void loadConfig(const QString&) {}
  // The fifteen daylight-saving widgets.
  void setDstEnabled(bool enabled);
  // The fourteen widgets of the manual rule rows.
  void setManualRulesVisible(bool visible);
  void fillTimeZones();
  void fillMonths();
  void fillWeeks();
  void fillWeekdays();
  void fillOffsets();

 signals:
  void sig_setZone();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_btnSetClicked();
  void slot_checkDSTClicked();
  void slot_comboDSTChanged(int index);

 private:
  struct RuleRow {
    ZYRLabel* label = nullptr;
    ZYRComboBox* month = nullptr;
    ZYRComboBox* week = nullptr;
    ZYRComboBox* weekday = nullptr;
    ZYRComboBox* hour = nullptr;
    ZYRLabel* hourLabel = nullptr;
  };

  RuleRow makeRuleRow(const char* key, const char* prefix);
  void applyRule(const std::string& rule, RuleRow& row);
  std::string ruleText(const RuleRow& row) const;
  QList<QWidget*> ruleWidgets() const;

  ZYRLabel* zoneLabel_ = nullptr;
  ZYRComboBox* zoneCombo_ = nullptr;
  ZYRCheckBox* dstCheck_ = nullptr;
  ZYRComboBox* dstModeCombo_ = nullptr;
  RuleRow start_;
  RuleRow end_;
  ZYRLabel* offsetLabel_ = nullptr;
  ZYRComboBox* offsetCombo_ = nullptr;
  ZYRButton* btnSet_ = nullptr;
};
