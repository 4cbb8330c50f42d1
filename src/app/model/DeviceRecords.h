#pragma once

#include <QHash>
#include <QString>
#include <cstddef>
#include <map>

#include "app/model/LockedDeviceList.h"
#include "app/model/OnliveDeviceInfo.h"

// The window's records of the found devices, one a MAC, and the names the device details read,
// which the names of later search records do not replace. Every MAC is looked up through macKey,
// so any case or form finds the same record.
//
// Changes and the indexed lookups run on the GUI thread; findFromAnyThread and forEach may run on
// any thread (the device-details and device-time threads read records there).
class DeviceRecords {
 public:
  // Files the record in place of the one of its MAC, with the name kept for it, if any. GUI thread.
  void put(const OnliveDeviceInfoPtr& record);
  // The record of a MAC; null for an empty or unknown one. GUI thread.
  OnliveDeviceInfoPtr find(const QString& mac) const;
  // The same, walking the list under its lock. Any thread.
  OnliveDeviceInfoPtr findFromAnyThread(const QString& mac) const;
  // Takes the record of a MAC out of the list; null when there was none. GUI thread.
  OnliveDeviceInfoPtr take(const QString& mac);
  // Whether some record has this (translated) type text. GUI thread.
  bool anyOfType(const QString& type) const;
  // Each record in list order (a changed record goes to the end), with the list's lock held: the
  // function must not wait for another thread that uses the records. Any thread.
  template <typename Function>
  void forEach(Function function) {
    list_.forEach(function);
  }
  std::size_t size() const { return list_.size(); }
  // Forgets every record; the kept names stay. GUI thread.
  void clear();

  // The name to keep for a MAC over the search's, for its current record and every later one. GUI
  // thread.
  void keepName(const QString& mac, const QString& name);
  void forgetNames() { names_.clear(); }

 private:
  LockedDeviceList<_DEVICE_ONLIVE_INFO_> list_{true};
  QHash<QString, OnliveDeviceInfoPtr> byMac_;  // by macKey, so that a lookup per row does not walk the list
  std::map<QString, QString> names_;           // by macKey
};
