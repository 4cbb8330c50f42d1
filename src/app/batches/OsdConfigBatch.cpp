#include "app/batches/OsdConfigBatch.h"

#include "pages/DeviceOsdDlg.h"

std::string OsdConfigBatch::buildBody() { return page_.buildConfigXml(); }

QString OsdConfigBatch::pageCheck() {
  return page_.checkConfig() ? QString() : QStringLiteral("IDCS_DEVICENAME_EMPTY");
}
