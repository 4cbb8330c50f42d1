// The activation page, the password page and the security question dialog: what each gives back
// for what the user typed, and that no password stays in a field once the batch has taken it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "PageTestSupport.h"
#include "core/text/IniFile.h"
#include "pages/CDeviceActivateDlg.h"
#include "pages/DevicePwdConfigDlg.h"
#include "pages/SecurityQuestionDlg.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/controls/ZYRCheckBox.h"

namespace {

template <typename T>
T* child(QWidget& parent, const char* name) {
  T* widget = parent.findChild<T*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

class PasswordPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pagetest::loadLanguage(zyr::Language::kEnglish); }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    zyr::setUserIniFile(dir_.filePath("user.ini").toStdWString());
  }
  QTemporaryDir dir_;
};

// ---- activation page ----

// What the user typed into a password field and its confirmation, and the page's answer.
struct TypedRow {
  const char* name;
  QString password;
  QString confirmation;
  int expected;
};

TEST_F(PasswordPagesTest, ActivationCheckCodes) {
  const std::vector<TypedRow> rows = {
      {"both equal", "Abcdef1!", "Abcdef1!", CDeviceActivateDlg::kPasswordOk},
      {"new empty, confirmation set", "", "Abcdef1!", CDeviceActivateDlg::kPasswordEmpty},
      {"both empty", "", "", CDeviceActivateDlg::kPasswordEmpty},
      {"confirmation empty", "Abcdef1!", "", CDeviceActivateDlg::kPasswordsDiffer},
      {"trailing blank", "Abcdef1!", "Abcdef1! ", CDeviceActivateDlg::kPasswordsDiffer},
      {"letter case", "Abcdef1!", "abcdef1!", CDeviceActivateDlg::kPasswordsDiffer},
      {"non-Latin text", QString::fromUtf8("密码Ab1!密码"), QString::fromUtf8("密码Ab1!密码"),
       CDeviceActivateDlg::kPasswordOk},
  };
  for (const TypedRow& row : rows) {
    CDeviceActivateDlg page;
    child<QLineEdit>(page, "newPasswordEdit")->setText(row.password);
    child<QLineEdit>(page, "confirmEdit")->setText(row.confirmation);
    EXPECT_EQ(page.checkPassword(), row.expected) << row.name;
    int onvif = -1;
    const zyr::SecretText kept = page.getPassword(&onvif);
    EXPECT_EQ(kept.get(), row.password.toUtf8().toStdString()) << row.name;
    EXPECT_EQ(onvif, 2) << row.name;
  }
}

TEST_F(PasswordPagesTest, ActivationKeepsTheCheckedPasswordUntilCleared) {
  CDeviceActivateDlg page;
  auto* edit = child<QLineEdit>(page, "newPasswordEdit");
  auto* confirm = child<QLineEdit>(page, "confirmEdit");
  EXPECT_EQ(edit->maxLength(), 19);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(confirm->echoMode(), QLineEdit::Password);

  int onvif = -1;
  EXPECT_TRUE(page.getPassword(&onvif).empty()) << "nothing before a check";

  QString user;
  zyr::SecretText password;
  EXPECT_TRUE(page.getUserPassword(user, password)) << "an empty new password counts as missing";
  EXPECT_EQ(user, QStringLiteral("admin"));

  edit->setText(QStringLiteral("First-Pass1"));
  confirm->setText(QStringLiteral("First-Pass1"));
  ASSERT_EQ(page.checkPassword(), 0);
  edit->setText(QStringLiteral("Changed-Since2"));
  EXPECT_EQ(page.getPassword(&onvif).get(), "First-Pass1") << "the checked text, not the edit's";
  EXPECT_FALSE(page.getUserPassword(user, password));
  EXPECT_EQ(password.get(), "Changed-Since2");

  page.onvifCheckBox()->setChecked(false);
  page.getPassword(&onvif);
  EXPECT_EQ(onvif, 0);

  page.clearPasswords();
  EXPECT_TRUE(page.getPassword(&onvif).empty());
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(confirm->text().isEmpty());
  EXPECT_FALSE(edit->isUndoAvailable()) << "no undo step keeps the old text";
}

TEST_F(PasswordPagesTest, ActivationLayoutIsFixed) {
  CDeviceActivateDlg page;
  page.show();
  for (const QSize size : {QSize(1000, 207), QSize(500, 100), QSize(1600, 400)}) {
    page.resize(size);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QWidget>(page, "newPasswordLabel")->geometry(), QRect(49, 40, 110, 30));
    EXPECT_EQ(child<QWidget>(page, "newPasswordEdit")->geometry(), QRect(159, 35, 150, 30));
    EXPECT_EQ(child<QWidget>(page, "activateButton")->geometry(), QRect(339, 35, 85, 30));
    EXPECT_EQ(child<QWidget>(page, "onvifCheck")->pos(), QPoint(459, 35));
    EXPECT_EQ(child<QWidget>(page, "confirmLabel")->geometry(), QRect(49, 90, 110, 30));
    EXPECT_EQ(child<QWidget>(page, "confirmEdit")->geometry(), QRect(159, 85, 150, 30));
    EXPECT_EQ(child<QWidget>(page, "tipLabel")->geometry(), QRect(49, 135, 1000, 30));
  }
  int emitted = 0;
  QObject::connect(&page, &CDeviceActivateDlg::sig_activated, [&] { ++emitted; });
  QTest::mouseClick(child<QPushButton>(page, "activateButton"), Qt::LeftButton);
  EXPECT_EQ(emitted, 1);
}

// ---- password page ----

TEST_F(PasswordPagesTest, PasswordCheckCodes) {
  const std::vector<TypedRow> rows = {
      {"equal", "Abc123", "Abc123", DevicePwdConfigDlg::kPasswordOk},
      {"new empty", "", "Abc123", DevicePwdConfigDlg::kFieldEmpty},
      {"confirmation empty", "Abc123", "", DevicePwdConfigDlg::kFieldEmpty},
      {"differ in case", "Abc123", "abc123", DevicePwdConfigDlg::kPasswordsDiffer},
      {"trailing blank", "Abc123", "Abc123 ", DevicePwdConfigDlg::kPasswordsDiffer},
  };
  for (const TypedRow& row : rows) {
    DevicePwdConfigDlg page;
    child<QLineEdit>(page, "newPasswordEdit")->setText(row.password);
    child<QLineEdit>(page, "confirmEdit")->setText(row.confirmation);
    zyr::SecretText out;
    out.assign(std::string("before"));
    EXPECT_EQ(page.checkPassword(out), row.expected) << row.name;
    EXPECT_EQ(out.get(), row.expected == 0 ? row.password.toStdString() : std::string("before")) << row.name;
  }
}

struct OnvifRow {
  const char* name;
  QString user;
  QString password;
  QString confirmation;
  int expected;
  const char* userOut;
  const char* passwordOut;
};

TEST_F(PasswordPagesTest, OnvifCheckCodes) {
  const std::vector<OnvifRow> rows = {
      {"all set", "onvif", "Pw-1234", "Pw-1234", 0, "onvif", "Pw-1234"},
      {"user empty", "", "Pw-1234", "Pw-1234", 1, "", "before"},
      {"password empty", "onvif", "", "Pw-1234", 1, "onvif", ""},
      {"confirmation differs", "onvif", "Pw-1234", "Pw-1235", 2, "onvif", "Pw-1234"},
      {"confirmation empty", "onvif", "Pw-1234", "", 2, "onvif", "Pw-1234"},
  };
  for (const OnvifRow& row : rows) {
    DevicePwdConfigDlg page;
    child<QLineEdit>(page, "onvifUserEdit")->setText(row.user);
    child<QLineEdit>(page, "onvifPasswordEdit")->setText(row.password);
    child<QLineEdit>(page, "onvifConfirmEdit")->setText(row.confirmation);
    QString user = QStringLiteral("before");
    zyr::SecretText password;
    password.assign(std::string("before"));
    EXPECT_EQ(page.checkOnvifAccount(user, password), row.expected) << row.name;
    EXPECT_EQ(user.toStdString(), row.userOut) << row.name;
    EXPECT_EQ(password.get(), row.passwordOut) << row.name;
  }
}

TEST_F(PasswordPagesTest, OnvifGroupFollowsTheProfile) {
  const auto groupEnabled = [](DevicePwdConfigDlg& page) {
    int enabled = 0;
    for (const char* name : {"onvifUserEdit", "onvifPasswordEdit", "onvifConfirmEdit", "onvifSetButton"})
      enabled += child<QWidget>(page, name)->isEnabled();
    return enabled;
  };
  {
    DevicePwdConfigDlg page;
    EXPECT_EQ(groupEnabled(page), 0) << "off by default";
    EXPECT_EQ(child<QLineEdit>(page, "onvifUserEdit")->text(), QStringLiteral("admin"));
    EXPECT_TRUE(child<QWidget>(page, "onvifUserLabel")->isEnabled());
    child<ZYRCheckBox>(page, "onvifCheck")->setChecked(true);
    EXPECT_EQ(groupEnabled(page), 4);
  }
  EXPECT_TRUE(zyr::userIniFile().readBool("ModifyOnvifEnable", false, "CONFIG"));
  {
    DevicePwdConfigDlg page;
    EXPECT_EQ(groupEnabled(page), 4) << "the stored choice";
    child<ZYRCheckBox>(page, "onvifCheck")->setChecked(false);
  }
  EXPECT_FALSE(zyr::userIniFile().readBool("ModifyOnvifEnable", true, "CONFIG"));
}

TEST_F(PasswordPagesTest, PasswordPageSignalsAndClearing) {
  DevicePwdConfigDlg page;
  page.show();
  child<ZYRCheckBox>(page, "onvifCheck")->setChecked(true);
  std::vector<int> modes;
  QObject::connect(&page, &DevicePwdConfigDlg::sig_pwdParamConfig, [&](int mode) { modes.push_back(mode); });
  QTest::mouseClick(child<QPushButton>(page, "setButton"), Qt::LeftButton);
  QTest::mouseClick(child<QPushButton>(page, "onvifSetButton"), Qt::LeftButton);
  EXPECT_EQ(modes, (std::vector<int>{0, 1}));

  for (const char* name : {"newPasswordEdit", "confirmEdit", "onvifPasswordEdit", "onvifConfirmEdit"}) {
    EXPECT_EQ(child<QLineEdit>(page, name)->echoMode(), QLineEdit::Password) << name;
    EXPECT_EQ(child<QLineEdit>(page, name)->maxLength(), 19) << name;
    child<QLineEdit>(page, name)->setText(QStringLiteral("Secret-1"));
  }
  page.clearPasswords();
  EXPECT_TRUE(child<QLineEdit>(page, "newPasswordEdit")->text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>(page, "confirmEdit")->text().isEmpty());
  EXPECT_FALSE(child<QLineEdit>(page, "onvifPasswordEdit")->text().isEmpty()) << "the other group stays";
  page.clearOnvifPasswords();
  EXPECT_TRUE(child<QLineEdit>(page, "onvifPasswordEdit")->text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>(page, "onvifConfirmEdit")->text().isEmpty());
  EXPECT_EQ(child<QLineEdit>(page, "onvifUserEdit")->text(), QStringLiteral("admin"));
}

TEST_F(PasswordPagesTest, PasswordLayoutSharesColumns) {
  DevicePwdConfigDlg page;
  page.show();
  page.resize(1200, 300);
  QCoreApplication::processEvents();
  const int a = child<QWidget>(page, "newPasswordLabel")->width();
  const int b = child<QWidget>(page, "confirmLabel")->width();
  const int c = child<QWidget>(page, "onvifConfirmLabel")->width();
  EXPECT_GE(a, 85);
  EXPECT_EQ(child<QWidget>(page, "onvifUserLabel")->width(), a);
  EXPECT_EQ(child<QWidget>(page, "onvifPasswordLabel")->width(), b);
  EXPECT_EQ(child<QWidget>(page, "newPasswordEdit")->geometry(), QRect(15 + a, 35, 150, 30));
  EXPECT_EQ(child<QWidget>(page, "confirmEdit")->geometry(), QRect(a + b + 170, 35, 150, 30));
  EXPECT_EQ(child<QWidget>(page, "setButton")->geometry(), QRect(a + b + 325, 35, 84, 30));
  EXPECT_EQ(child<QWidget>(page, "onvifCheck")->pos(), QPoint(15, 85));
  EXPECT_EQ(child<QWidget>(page, "onvifConfirmEdit")->geometry(), QRect(a + b + c + 325, 135, 150, 30));
  EXPECT_EQ(child<QWidget>(page, "onvifSetButton")->geometry(), QRect(a + b + c + 480, 135, 84, 30));
}

// ---- security question dialog ----

SecurityQuestionList fiveQuestions() {
  SecurityQuestionList list;
  for (int id = 11; id <= 15; ++id) list.push_back({id, QStringLiteral("Question %1?").arg(id)});
  return list;
}

struct DialogRow {
  const char* name;
  SecurityQuestionList questions;
  unsigned rows;
  std::vector<int> choose;  // the list index to pick in each row; -1 keeps the preselection
  std::vector<QString> answers;
  const char* warning;  // empty: accepted
  std::vector<int> ids;
};

TEST_F(PasswordPagesTest, SecurityDialogCodes) {
  const std::vector<DialogRow> rows = {
      {"preselected", fiveQuestions(), 3, {-1, -1, -1}, {"a", "b", "c"}, "", {11, 12, 13}},
      {"other choice", fiveQuestions(), 3, {4, -1, 0}, {"a", " ", "c"}, "", {15, 12, 11}},
      {"answer empty", fiveQuestions(), 3, {-1, -1, -1}, {"a", "", "c"}, "IDCS_ANSWER_CANNOT_BE_EMPTY", {}},
      {"same question twice", fiveQuestions(), 3, {-1, 0, -1}, {"a", "b", "c"}, "IDCS_QUESTION_REPEATED", {}},
      {"fewer questions than rows",
       {{7, "Only?"}, {8, "Second?"}},
       3,
       {-1, -1, -1},
       {"a", "b", "c"},
       "IDCS_QUESTION_NOT_CHOSEN",
       {}},
      {"no rows", fiveQuestions(), 0, {}, {}, "", {}},
  };
  for (const DialogRow& row : rows) {
    SecurityQuestionDlg dialog;
    QStringList warnings;
    dialog.setWarningSink([&](QWidget*, const QString& title, const QString& text) {
      EXPECT_EQ(title, zyr::Language::instance().text("IDCS_SECURITY_QUESTION"));
      warnings << text;
    });
    dialog.setQuestions(row.questions, row.rows);
    for (unsigned i = 0; i < row.rows; ++i) {
      QWidget* line = child<QWidget>(dialog, QStringLiteral("question_%1").arg(i).toLatin1().constData());
      ASSERT_NE(line, nullptr);
      auto* combo = line->findChild<QComboBox*>(QStringLiteral("question_list"));
      auto* answer = line->findChild<QLineEdit*>(QStringLiteral("answer"));
      ASSERT_TRUE(combo && answer) << row.name;
      EXPECT_EQ(combo->count(), static_cast<int>(row.questions.size()));
      if (row.choose[i] >= 0) combo->setCurrentIndex(row.choose[i]);
      answer->setText(row.answers[i]);
    }
    dialog.on_ok_clicked();
    if (*row.warning) {
      ASSERT_EQ(warnings.size(), 1) << row.name;
      EXPECT_EQ(warnings.front(), zyr::Language::instance().text(row.warning)) << row.name;
      EXPECT_NE(dialog.result(), QDialog::Accepted) << row.name;
      EXPECT_TRUE(dialog.answers().empty()) << row.name;
      continue;
    }
    EXPECT_TRUE(warnings.isEmpty()) << row.name;
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.name;
    std::vector<int> ids;
    for (const SecurityAnswer& answer : dialog.answers()) ids.push_back(answer.questionId);
    EXPECT_EQ(ids, row.ids) << row.name;
    const SecurityAnswerList taken = dialog.takeAnswers();
    for (std::size_t i = 0; i < taken.size(); ++i)
      EXPECT_EQ(taken[i].answer.get(), row.answers[i].toStdString()) << row.name;
    EXPECT_TRUE(dialog.answers().empty());
  }
}

// The dialog has the program's own title bar, with its title and a close button, as every other
// dialog of the program has: without a window manager's frame it would have neither. Escape does
// not dismiss it; the close button rejects it, so the user can always end the run.
TEST_F(PasswordPagesTest, SecurityDialogHasATitleBarAndIgnoresEscape) {
  SecurityQuestionDlg dialog;
  dialog.setQuestions(fiveQuestions(), 3);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  ASSERT_NE(dialog.titleLabel(), nullptr);
  EXPECT_TRUE(dialog.titleLabel()->isVisible());
  EXPECT_EQ(dialog.titleLabel()->text(), zyr::Language::instance().text("IDCS_SECURITY_QUESTION"));
  // The rows lie below the title bar and inside the dialog.
  QWidget* last = child<QWidget>(dialog, "question_2");
  const QRect rowArea(last->mapTo(&dialog, QPoint(0, 0)), last->size());
  EXPECT_GE(rowArea.top(), FramelessDialog::kTitleHeight);
  EXPECT_LE(rowArea.bottom(), dialog.height());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  auto* answer = child<QWidget>(dialog, "question_1")->findChild<QLineEdit*>(QStringLiteral("answer"));
  EXPECT_EQ(answer->echoMode(), QLineEdit::Normal);
  ASSERT_TRUE(dialog.closeButton()->isVisible());
  QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
