// The app.ini keys of the device API. Its own program: the profile is read once per process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "core/text/IniFile.h"
#include "device/http/DeviceApi.h"

namespace {

TEST(DeviceApiSettingsTest, NamespaceHostAndTimeServerComeFromAppIni) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  testsupport::writeFile(dir.path().toStdString() + "/app.ini",
                         "[CONFIG]\nXmlNamespaceHost=ns.cameras.test\nNtpServer=ntp.cameras.test\n");
  // The profile is named below by a bare relative path, so the working directory has to be the
  // scratch directory first, with the file already written in it before a key is looked up.
  ASSERT_EQ(chdir(dir.path().toLocal8Bit().constData()), 0);
  zyr::setAppIniFile(L"app.ini");
  // The key holds a bare host; the scheme and the /ver10 path are put around it.
  EXPECT_EQ(DeviceApi::xmlNamespace(), "http://ns.cameras.test/ver10");
  EXPECT_EQ(DeviceApi::ntpServer(), "ntp.cameras.test");
  const std::string request = DeviceApi::dateAndTimeRequest("2024-01-01 00:00:00");
  EXPECT_NE(request.find("xmlns=\"http://ns.cameras.test/ver10\""), std::string::npos);
  EXPECT_NE(request.find(">ntp.cameras.test</ntpServer>"), std::string::npos);
}

}  // namespace
