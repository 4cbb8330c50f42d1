#pragma once

#include "app/filter/FormFilterMenu.h"

class AddrPartsEdit;
class ZYRLabel;

// A filter on an address range: a start and an end editor with their labels.
class RangeFilterMenu : public FormFilterMenu {
  Q_OBJECT

 public:
  AddrPartsEdit* startEditor() const { return startEditor_; }
  AddrPartsEdit* endEditor() const { return endEditor_; }

 signals:
  void filterChanged(const QString& start, const QString& end);

 protected:
  // The editors are made by the subclass; the menu owns them as its children. labelWidth: the
  // width of the labels, the editors follow them.
  RangeFilterMenu(int index, int clearType, const char* startKey, const char* endKey, AddrPartsEdit* startEditor,
                  AddrPartsEdit* endEditor, int labelWidth, QSize size, QWidget* parent);
  void emitFilter() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ZYRLabel* startLabel_;
  AddrPartsEdit* startEditor_;
  ZYRLabel* endLabel_;
  AddrPartsEdit* endEditor_;
  int labelWidth_;
};
