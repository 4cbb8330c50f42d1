#include "app/filter/IPFilterMenu.h"

#include "app/model/DeviceFilter.h"
#include "widgets/edits/IpAddrEdit.h"

IPFilterMenu::IPFilterMenu(int index, QWidget* parent)
    : RangeFilterMenu(index, DeviceFilter::kClearIp, "IDCS_IP_START", "IDCS_IP_END", new IpAddrEdit, new IpAddrEdit, 80,
                      QSize(300, 155), parent) {}
