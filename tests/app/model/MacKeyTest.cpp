#include <gtest/gtest.h>

#include <string>

#include "app/model/MacKey.h"
#include "core/system/MacAddress.h"

namespace {

// The window's rows and the device manager's list are keyed alike: the window's form of the key
// is the core one, in a QString, whether or not the text already is in the normal form.
TEST(MacKeyTest, TheWindowsKeyIsTheCoreKey) {
  const char* const texts[] = {
      "00:16:5E:0A:BC:01",
      "00:16:5e:0a:bc:01",
      "00-16-5E-0A-BC-01",
      "00165e0abc01",
      " 00:16:5e:0a:bc:01 ",
      "00:16-5e:0a:bc:01",
      "00:16:5e:0a:bc",
      "camera-1",
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const QString key = macKey(QString::fromLatin1(text));
    EXPECT_EQ(key.toStdString(), zyr::macKey(text));
    EXPECT_EQ(macKey(key), key) << "a key is its own key";
  }
  EXPECT_TRUE(isMacKey(QStringLiteral("00:16:5E:0A:BC:01")));
  EXPECT_FALSE(isMacKey(QStringLiteral("00:16:5e:0a:bc:01")));
  EXPECT_FALSE(isMacKey(QStringLiteral("00-16-5E-0A-BC-01")));
}

}  // namespace
