// The rules of the password and activation batches that need no window: a new password against a
// device's strength level, and the security question documents with their hashed answers.
#include <gtest/gtest.h>

#include "app/batches/FirmwareUpgradeBatch.h"
#include "app/batches/PasswordBatch.h"
#include "app/batches/SecurityQuestionDocument.h"
#include "app/model/UpdateInfo.h"
#include "core/crypto/Digest.h"
#include "device/upgrade/UpgradeStatus.h"

namespace {

struct LevelRow {
  const char* password;
  int level;
  int expected;
};

TEST(PasswordBatchRulesTest, PasswordByLevel) {
  constexpr int ok = PasswordBatch::kPasswordFits;
  constexpr int no = PasswordBatch::kPasswordRejected;
  const std::vector<LevelRow> rows = {
      {"abcde1", 2, ok},  // letters and one digit: the medium rule
      {"abcde1", 0, no},  // the strong rule wants 9 characters and all four classes
      {"abcde1", 3, no},
      {"abcdef", 1, ok},
      {"abcdef", 2, no},  // no digit
      {"abcd1", 1, no},   // five characters
      {"Abcdefg1!", 0, ok},
      {"Abcdefg1", 0, no},  // no special character
      {"Abcdefghijk1!xy", 0, ok},
      {"Abcdefghijk1!xyz", 0, no},  // 16 characters: every level refuses
      {"Abcdefghijk1!xyz", 1, no},
      {"Abcdefghijk1!xyz", 2, no},
      {"", 1, no},
  };
  for (const LevelRow& row : rows)
    EXPECT_EQ(PasswordBatch::checkPasswordByLevel(row.level, row.password), row.expected)
        << row.password << " at level " << row.level;
}

// Which batches send to a device of a firmware version and activation state: the batches of the
// common frame (network, video streams, image, time zone, on-screen text) only to firmware older
// than "5.1." or activated devices, the date and time batch to all, the password batch only to
// activated cameras whatever their version, the activation batch only to devices not activated.
TEST(BatchEligibilityTest, VersionActivationAndKind) {
  enum Kind { kFrame, kDateTime, kPassword, kActivation };
  struct Row {
    const char* version;
    bool activated;
    bool frame, dateTime, password, activation;
  };
  const std::vector<Row> rows = {
      {"4.2.1(100)", false, true, true, false, true},
      {"4.2.1(100)", true, true, true, true, false},
      {"5.0.9", false, true, true, false, true},
      {"5.0.9", true, true, true, true, false},
      {"5.1.0", false, false, true, false, true},
      {"5.1.0", true, true, true, true, false},
      {"5.2.0.1(230601)", false, false, true, false, true},
      {"5.10.0", false, false, true, false, true},  // compared byte by byte: "5.10" is not below "5.1."
      {"6.0.0", true, true, true, true, false},
  };
  for (const Row& row : rows) {
    _DEVICE_ONLIVE_INFO_ record;
    record.mac = QStringLiteral("00:16:5E:00:10:01");
    record.version = QLatin1String(row.version);
    record.activated = row.activated;
    record.typeCode = DeviceTypeCode::kIpc;
    const _update_Info entry = _update_Info::fromDevice(record, "admin", "Pw");
    zyr::DeviceInfo device;
    device.productSeries = "IPC";
    device.softwareVer = row.version;
    device.activated = row.activated ? 1 : 0;
    device.passwordLevel = 1;
    const bool sent[] = {entry.passesActivationRule(), true, PasswordBatch::refusalKey(device, "abcdef1") == nullptr,
                         device.activated == 0};
    const bool expected[] = {row.frame, row.dateTime, row.password, row.activation};
    for (int kind : {kFrame, kDateTime, kPassword, kActivation})
      EXPECT_EQ(sent[kind], expected[kind])
          << row.version << (row.activated ? " activated" : " new") << " kind " << kind;
  }
  zyr::DeviceInfo recorder;
  recorder.productSeries = "NVR";
  recorder.activated = 1;
  EXPECT_STREQ(PasswordBatch::refusalKey(recorder, "abcdef1"), "IDCS_UNSUPPORTED_DEVICETYPE");
  zyr::DeviceInfo unreported;
  unreported.productSeries = "IPC";  // activation -1: not reported, counts as activated
  EXPECT_EQ(PasswordBatch::refusalKey(unreported, "abcdef1"), nullptr);
}

std::string questionDocument(const std::string& enums, int items) {
  std::string list;
  for (int i = 0; i < items; ++i) list += "<item><questionID>0</questionID><answer/></item>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\"><types><questionType>" + enums +
         "</questionType></types><securityQuestion><question type=\"list\" count=\"" + std::to_string(items) + "\">" +
         list + "</question></securityQuestion></config>";
}

zyr::SecretText secret(const std::string& text) {
  zyr::SecretText out;
  out.assign(text);
  return out;
}

TEST(SecurityQuestionDocumentTest, ParsesTheOfferedQuestions) {
  CMarkupSTL reply(questionDocument(
      "<enum value=\"First pet?\">1</enum><enum value=\"Home town?\">2</enum><enum value=\"城市?\">7</enum>", 3));
  const SecurityQuestionList questions = SecurityQuestionDocument::parseQuestions(reply);
  const SecurityQuestionList expected = {{1, "First pet?"}, {2, "Home town?"}, {7, QString::fromUtf8("城市?")}};
  EXPECT_EQ(questions, expected);
  CMarkupSTL none("<config><types/></config>");
  EXPECT_TRUE(SecurityQuestionDocument::parseQuestions(none).empty());
}

TEST(SecurityQuestionDocumentTest, AnswersAreHashedFromTheirUtf8Bytes) {
  const std::vector<std::string> answers = {"Rex", "北京", "Ça va"};
  for (const std::string& answer : answers) {
    const std::string expected = zyr::md5Hex(answer.data(), answer.size(), false);
    EXPECT_EQ(SecurityQuestionDocument::answerDigest(secret(answer)), expected) << answer;
    EXPECT_EQ(expected.size(), 32u);
    EXPECT_EQ(QString::fromStdString(expected).toUpper().toStdString(), expected);
  }
  // Two answers that agree only in the low byte of each character must not hash alike.
  EXPECT_NE(SecurityQuestionDocument::answerDigest(secret("北京")),
            SecurityQuestionDocument::answerDigest(secret("\x17\xac")));
}

// The same answers given for two devices whose question lists differ: each request carries the ids
// the user chose and the same digests, item by item, and never more items than answers.
TEST(SecurityQuestionDocumentTest, IdenticalAnswersAgainstDifferentQuestionLists) {
  SecurityAnswerList answers;
  answers.push_back({2, secret("Rex")});
  answers.push_back({1, secret("北京")});
  answers.push_back({3, secret("blue")});
  struct Row {
    const char* name;
    std::string document;
    int items;
  };
  const std::vector<Row> rows = {
      {"three questions",
       questionDocument("<enum value=\"a\">1</enum><enum value=\"b\">2</enum><enum value=\"c\">3</enum>", 3), 3},
      {"five questions, two items",
       questionDocument("<enum value=\"x\">1</enum><enum value=\"y\">2</enum><enum value=\"z\">3</enum><enum "
                        "value=\"v\">4</enum><enum value=\"w\">5</enum>",
                        2),
       2},
  };
  for (const Row& row : rows) {
    CMarkupSTL request(row.document);
    ASSERT_TRUE(SecurityQuestionDocument::fillAnswers(request, answers)) << row.name;
    CMarkupSTL read(request.GetDoc());
    ASSERT_TRUE(read.FindElem("config") && read.IntoElem() && read.FindElem("securityQuestion") && read.IntoElem() &&
                read.FindElem("question") && read.IntoElem())
        << row.name;
    int index = 0;
    while (read.FindElem("item")) {
      read.IntoElem();
      ASSERT_TRUE(read.FindElem("questionID"));
      EXPECT_EQ(read.GetData(), std::to_string(answers[static_cast<std::size_t>(index)].questionId)) << row.name;
      read.ResetMainPos();
      ASSERT_TRUE(read.FindElem("answer"));
      EXPECT_EQ(read.GetData(), SecurityQuestionDocument::answerDigest(answers[static_cast<std::size_t>(index)].answer))
          << row.name;
      read.OutOfElem();
      ++index;
    }
    EXPECT_EQ(index, row.items) << row.name;
    EXPECT_NE(request.GetDoc().find("<![CDATA["), std::string::npos) << row.name;
    EXPECT_EQ(request.GetDoc().find("Rex"), std::string::npos) << "no answer in the clear: " << row.name;
  }
  CMarkupSTL noList("<config><types/></config>");
  EXPECT_FALSE(SecurityQuestionDocument::fillAnswers(noList, answers));
}

// Every upgrade that fails says why on its row: the package, the device, the login.
TEST(FirmwareResultTest, EachFinalStatusHasItsCause) {
  const std::vector<std::pair<int, const char*>> rows = {
      {kUpgradeSuccess, "IDCS_SUCCESS_UPDATE"},
      {kUpgradeInvalidPackage, "IDCS_UPDATE_PACKAGE_REFUSED"},
      {kUpgradeUnsupportedDevice, "IDCS_UNSUPPORTED_DEVICETYPE"},
      {kUpgradeWrongCredentials, "IDCS_USERPWD_ERROR"},
      {kUpgradeLoginRefused, "IDCS_REFUSE"},
      {kUpgradeFailed, "IDCS_UPDATE_FAIL"},
      {kUpgradeTimeout, "IDCS_UPDATE_FAIL"},
  };
  for (const auto& [status, key] : rows) EXPECT_STREQ(FirmwareUpgradeBatch::resultKey(status), key) << status;
}

}  // namespace
