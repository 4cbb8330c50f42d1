#pragma once

#include <QHash>

#include "app/filter/HeaderFilterMenu.h"

class QActionGroup;

// The device-type filter: "all devices" and one checkable entry per type text listed, exactly one
// of them checked.
class DeviceTypeFilterMenu : public HeaderFilterMenu {
  Q_OBJECT

 public:
  explicit DeviceTypeFilterMenu(int index, QWidget* parent = nullptr);

  QAction* allAction() const { return allAction_; }
  // Adds an entry for the type unless it has one.
  void addType(const QString& type);
  // Drops the type's entry; a checked one gives its check to "all devices".
  void removeType(const QString& type);
  QAction* typeAction(const QString& type) const { return types_.value(type, nullptr); }

 private:
  QActionGroup* group_;
  QAction* allAction_;
  QHash<QString, QAction*> types_;
};
