#include "app/filter/DeviceTypeFilterMenu.h"

#include <QActionGroup>

#include "core/text/Language.h"

DeviceTypeFilterMenu::DeviceTypeFilterMenu(int index, QWidget* parent)
    : HeaderFilterMenu(index, parent), group_(new QActionGroup(this)) {
  group_->setExclusive(true);
  allAction_ = addAction(zyr::Language::instance().text("IDCS_ALL_DEVICE"));
  allAction_->setCheckable(true);
  allAction_->setChecked(true);
  group_->addAction(allAction_);
}

void DeviceTypeFilterMenu::addType(const QString& type) {
  if (types_.contains(type)) return;
  QAction* action = addAction(type);
  action->setCheckable(true);
  group_->addAction(action);
  types_.insert(type, action);
}

void DeviceTypeFilterMenu::removeType(const QString& type) {
  QAction* action = types_.take(type);
  if (!action) return;
  if (action->isChecked()) allAction_->setChecked(true);
  group_->removeAction(action);
  removeAction(action);
  delete action;
}
