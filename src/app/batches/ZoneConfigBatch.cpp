#include "app/batches/ZoneConfigBatch.h"

#include "pages/DeviceZoneDlg.h"

std::string ZoneConfigBatch::buildBody() { return page_.buildConfigXml(); }
