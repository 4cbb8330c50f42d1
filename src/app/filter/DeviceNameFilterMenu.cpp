#include "app/filter/DeviceNameFilterMenu.h"

#include "app/model/DeviceFilter.h"
#include "core/text/Language.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRLineEdit.h"

DeviceNameFilterMenu::DeviceNameFilterMenu(int index, QWidget* parent)
    : FormFilterMenu(index, DeviceFilter::kClearName, parent),
      label_(new ZYRLabel(zyr::Language::instance().text("IDCS_DEVICE_NAME"), this)),
      editor_(new ZYRLineEdit(this)) {
  setFields({label_, editor_});
  setFixedSize(300, 155);
}

void DeviceNameFilterMenu::emitFilter() { emit filterChanged(editor_->text()); }

void DeviceNameFilterMenu::resizeEvent(QResizeEvent* event) {
  FormFilterMenu::resizeEvent(event);
  placeCommon();
  label_->setGeometry(10, 45, 100, 26);
  editor_->setGeometry(110, 45, 180, 26);
}
