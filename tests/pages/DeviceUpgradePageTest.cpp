// The upgrade page: its type and file as the window reads them, and the file choice.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "PageTestSupport.h"
#include "pages/DeviceUpgradePage.h"

namespace {

// Drives the upgrade page through its buttons and reads the result back with getUpgradeType() and
// getUpgradeFile(). The fixture puts a chooser in place of the file dialog that returns answer_,
// so a test sets answer_ and then clicks. Labels are compared with the language table through
// text().
QString text(const char* key) { return zyr::Language::instance().text(key); }

class UpgradePage : public ::testing::Test {
 protected:
  // Runs before the fixture object is made. page_ is a member, so loading the language in SetUp()
  // would come after the page was built.
  static void SetUpTestSuite() { pagetest::loadLanguage(zyr::Language::kEnglish); }
  void SetUp() override {
    // answer_ is read at the click, not here, so a test can change it between clicks.
    page_.setFileChooser([this](QWidget*) { return answer_; });
    page_.show();
  }
  QPushButton* button(const char* name) {
    auto* b = page_.findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }

  DeviceUpgradePage page_;
  QString answer_;
};

TEST_F(UpgradePage, StartsWithASoftwareUpgradeAndNoFile) {
  EXPECT_EQ(page_.getUpgradeType(), DeviceUpgradePage::kSoftware);
  EXPECT_TRUE(page_.getUpgradeFile().isEmpty());
  auto* type = page_.findChild<QComboBox*>(QStringLiteral("cbType"));
  ASSERT_NE(type, nullptr);
  ASSERT_EQ(type->count(), 2);
  EXPECT_EQ(type->itemText(0), text("IDCS_UP_SORFTWARE"));
  EXPECT_EQ(type->itemText(1), text("IDCS_UP_KERNEL"));
  type->setCurrentIndex(1);
  EXPECT_EQ(page_.getUpgradeType(), DeviceUpgradePage::kKernel);
  EXPECT_EQ(button("btnUpgrade")->text(), text("IDCS_UPDATE"));
  EXPECT_EQ(button("btnSelectFile")->text(), text("IDCS_DEVICE_BROWSER"));
}

TEST_F(UpgradePage, TheChosenFileIsShownAbsoluteAndACancelClearsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The order matters: the cancel and the bare directory each follow a row that set a file, which
  // shows that they clear it. A path ending in "/" names no file.
  const struct {
    QString answer;
    QString shown;
  } rows[] = {{dir.filePath("fw.bin"), dir.filePath("fw.bin")},
              {QString(), QString()},
              {dir.filePath("other.pkg"), dir.filePath("other.pkg")},
              {dir.path() + "/", QString()}};
  for (const auto& row : rows) {
    answer_ = row.answer;
    QTest::mouseClick(button("btnSelectFile"), Qt::LeftButton);
    EXPECT_EQ(page_.getUpgradeFile(), row.shown) << row.answer.toStdString();
  }
}

TEST_F(UpgradePage, TheUpgradeButtonAsksTheWindow) {
  int asked = 0;
  QObject::connect(&page_, &DeviceUpgradePage::upgrade, [&] { ++asked; });
  QTest::mouseClick(button("btnUpgrade"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
}

}  // namespace
