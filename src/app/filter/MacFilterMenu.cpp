#include "app/filter/MacFilterMenu.h"

#include "app/model/DeviceFilter.h"
#include "widgets/edits/MacAddrEdit.h"

MacFilterMenu::MacFilterMenu(int index, QWidget* parent)
    : RangeFilterMenu(index, DeviceFilter::kClearMac, "IDCS_MAC_START", "IDCS_MAC_END", new MacAddrEdit,
                      new MacAddrEdit, 100, QSize(320, 155), parent) {}
