#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/model/DeviceRecords.h"
#include "app/model/OnliveDeviceInfo.h"

class DeviceFilter;
class QTreeWidget;
class QTreeWidgetItem;

// The device list's one owner: the records of the found devices and their rows in the device
// tree, with the index from MAC to row, the rows the filters hide (out of the tree, so that the
// view spends nothing on them) and the counts of the shown and the ticked shown rows. A device
// has a row exactly while it has a record; every change goes through here, so the indexes never
// disagree. Every MAC is looked up through macKey.
//
// GUI thread, but for records().findFromAnyThread and records().forEach.
class DeviceList {
 public:
  // The filter decides which rows are shown; both outlive the list.
  DeviceList(QTreeWidget& tree, const DeviceFilter& filter);
  // The rows out of the tree are owned here.
  ~DeviceList();
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  struct Placed {
    QTreeWidgetItem* row = nullptr;
    bool added = false;         // a new row
    bool shownChanged = false;  // an existing row the filters now show or hide (the counts are redone)
  };
  // Files the record and adds its row at the top, or updates its row in place; a row the filters
  // hide is kept out of the tree. disableNewRow: a new row comes disabled.
  Placed put(const OnliveDeviceInfoPtr& record, bool disableNewRow = false);

  struct Removed {
    bool hadRow = false;
    OnliveDeviceInfoPtr record;  // null when there was none
  };
  // Takes the record and the row of a MAC out of every index and deletes the row.
  Removed remove(const QString& mac);
  // Forgets every device and deletes every row; the kept names stay.
  void clear();

  // The row of a MAC, shown or not; null when none.
  QTreeWidgetItem* row(const QString& mac) const;
  // The record of a MAC; null for an empty or unknown one.
  OnliveDeviceInfoPtr record(const QString& mac) const { return records_.find(mac); }
  DeviceRecords& records() { return records_; }
  const DeviceRecords& records() const { return records_; }

  using RowFunction = std::function<bool(const QString& mac, QTreeWidgetItem* row)>;
  // The rows in the tree, in tree order, until the function returns false.
  void forEachTreeRow(const RowFunction& function) const;
  // Every row: those in the tree, then those the filters hide.
  void forEachRow(const RowFunction& function) const;

  // Writes a record's cells into its row.
  void updateRow(QTreeWidgetItem* row, const _DEVICE_ONLIVE_INFO_& device);
  // The name the device details gave: kept over the names of later search records, and shown.
  void setName(const QString& mac, const QString& name);

  // Shows and hides the rows by the filters: the shown ones go back into the tree newest first,
  // the hidden ones wait outside it. Ticks stay on every row. Recounts.
  void refilter();
  // While held (a burst of search events is applied), new shown rows wait and go into the tree
  // together when the hold ends, or before any row moves or leaves: one insertion for the view
  // instead of one per row.
  void holdNewRows(bool hold);
  bool holdsNewRows() const { return holdNewRows_; }
  void insertNewRows();

  // The shown rows and the ticked ones among them.
  int shownCount() const { return shownCount_; }
  int checkedCount() const { return checkedCount_; }
  void recount();

 private:
  QTreeWidgetItem* makeRow(const _DEVICE_ONLIVE_INFO_& record, const QString& key, bool shown, bool disabled);
  void dropHiddenRow(QTreeWidgetItem* row);

  QTreeWidget& tree_;
  const DeviceFilter& filter_;
  DeviceRecords records_;
  QHash<QString, QTreeWidgetItem*> rowsByMac_;  // by macKey; every row, shown or not
  std::vector<QTreeWidgetItem*> hiddenRows_;
  // New shown rows waiting for the end of the hold, oldest first.
  std::vector<QTreeWidgetItem*> newRows_;
  bool holdNewRows_ = false;
  std::uint64_t rowArrivals_ = 0;
  int shownCount_ = 0;
  int checkedCount_ = 0;
};
