#pragma once

#include <QList>

#include "app/filter/HeaderFilterMenu.h"

class ZYRButton;
class ZYRCheckBox;

// A filter menu with a form: an enable box, the menu's fields, OK and Cancel. OK sends the filter
// when the box is ticked and clears it otherwise; Cancel only closes.
class FormFilterMenu : public HeaderFilterMenu {
  Q_OBJECT

 public:
  // clearType: the filter type filterCleared reports.
  FormFilterMenu(int index, int clearType, QWidget* parent);

  ZYRCheckBox* enableBox() const { return enableBox_; }
  ZYRButton* okButton() const { return okButton_; }
  ZYRButton* cancelButton() const { return cancelButton_; }

 signals:
  void filterCleared(int filterType);

 public slots:
  void slot_enter();
  void slot_toggled(bool checked);

 protected:
  // The labels and editors that the enable box switches; call once they exist.
  void setFields(QList<QWidget*> fields);
  virtual void emitFilter() = 0;
  void placeCommon();

 private:
  ZYRCheckBox* enableBox_;
  ZYRButton* okButton_;
  ZYRButton* cancelButton_;
  QList<QWidget*> fields_;
  int clearType_;
};
