#pragma once

#include "app/filter/RangeFilterMenu.h"

// The MAC range filter.
class MacFilterMenu : public RangeFilterMenu {
  Q_OBJECT

 public:
  explicit MacFilterMenu(int index, QWidget* parent = nullptr);
};
