#include "app/batches/DatetimeConfigBatch.h"

#include "pages/DeviceDatetimeDlg.h"

std::string DatetimeConfigBatch::buildBody() { return page_.buildConfigXml(); }
