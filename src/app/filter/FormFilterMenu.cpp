#include "app/filter/FormFilterMenu.h"

#include "core/text/Language.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"

FormFilterMenu::FormFilterMenu(int index, int clearType, QWidget* parent)
    : HeaderFilterMenu(index, parent),
      enableBox_(new ZYRCheckBox(zyr::Language::instance().text("IDCS_FILTER_CONDITION"), this)),
      okButton_(new ZYRButton(zyr::Language::instance().text("IDCS_OK"), this)),
      cancelButton_(new ZYRButton(zyr::Language::instance().text("IDCS_CANCEL"), this)),
      clearType_(clearType) {
  enableBox_->setChecked(false);
  connect(enableBox_, &ZYRCheckBox::toggled, this, &FormFilterMenu::slot_toggled);
  connect(okButton_, &ZYRButton::clicked, this, &FormFilterMenu::slot_enter);
  connect(cancelButton_, &ZYRButton::clicked, this, &FormFilterMenu::close);
}

void FormFilterMenu::setFields(QList<QWidget*> fields) {
  fields_ = std::move(fields);
  slot_toggled(enableBox_->isChecked());
}

void FormFilterMenu::slot_toggled(bool checked) {
  for (QWidget* field : std::as_const(fields_)) field->setEnabled(checked);
}

void FormFilterMenu::slot_enter() {
  if (enableBox_->isChecked()) {
    emitFilter();
  } else {
    emit filterCleared(clearType_);
  }
  close();
}

void FormFilterMenu::placeCommon() {
  enableBox_->setGeometry(10, 10, 115, 26);
  okButton_->setGeometry(130, 120, 70, 23);
  cancelButton_->setGeometry(220, 120, 70, 23);
}
