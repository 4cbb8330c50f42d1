#pragma once

#include "app/filter/RangeFilterMenu.h"

// The IPv4 range filter.
class IPFilterMenu : public RangeFilterMenu {
  Q_OBJECT

 public:
  explicit IPFilterMenu(int index, QWidget* parent = nullptr);
};
