#include "app/filter/RangeFilterMenu.h"

#include "core/text/Language.h"
#include "widgets/edits/AddrPartsEdit.h"
#include "widgets/controls/ZYRLabel.h"

namespace {
constexpr int kEditorWidth = 200;
}

RangeFilterMenu::RangeFilterMenu(int index, int clearType, const char* startKey, const char* endKey,
                                 AddrPartsEdit* startEditor, AddrPartsEdit* endEditor, int labelWidth, QSize size,
                                 QWidget* parent)
    : FormFilterMenu(index, clearType, parent),
      startLabel_(new ZYRLabel(zyr::Language::instance().text(startKey), this)),
      startEditor_(startEditor),
      endLabel_(new ZYRLabel(zyr::Language::instance().text(endKey), this)),
      endEditor_(endEditor),
      labelWidth_(labelWidth) {
  startEditor_->setParent(this);
  endEditor_->setParent(this);
  setFields({startLabel_, startEditor_, endLabel_, endEditor_});
  setFixedSize(size);
}

void RangeFilterMenu::emitFilter() { emit filterChanged(startEditor_->text(), endEditor_->text()); }

void RangeFilterMenu::resizeEvent(QResizeEvent* event) {
  FormFilterMenu::resizeEvent(event);
  placeCommon();
  startLabel_->setGeometry(10, 45, labelWidth_, 26);
  startEditor_->setGeometry(10 + labelWidth_, 45, kEditorWidth, 26);
  endLabel_->setGeometry(10, 80, labelWidth_, 26);
  endEditor_->setGeometry(10 + labelWidth_, 80, kEditorWidth, 26);
}
