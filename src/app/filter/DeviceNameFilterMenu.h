#pragma once

#include "app/filter/FormFilterMenu.h"

class ZYRLabel;
class ZYRLineEdit;

// The device-name filter: rows whose name contains the text.
class DeviceNameFilterMenu : public FormFilterMenu {
  Q_OBJECT

 public:
  explicit DeviceNameFilterMenu(int index, QWidget* parent = nullptr);
  ZYRLineEdit* editor() const { return editor_; }

 signals:
  void filterChanged(const QString& name);

 protected:
  void emitFilter() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ZYRLabel* label_;
  ZYRLineEdit* editor_;
};
