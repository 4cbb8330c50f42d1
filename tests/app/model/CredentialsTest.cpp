/*
 * Checks how the batch login and the export password are stored in, and read back from, an
 * application profile and a user profile. Each fixture test works on both profiles in a temporary
 * directory of its own, so nothing carries over between tests. The batch password passes through a
 * cipher with a key file and can be read back, whereas the export password is kept as a digest and
 * only compared. Tables of rows drive the precedence, matching and change rules; single tests
 * cover the key file, file modes and the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "app/model/BatchCredentials.h"
#include "app/model/ExportPassword.h"
#include "app/model/StoredPasswordCipher.h"
#include "core/text/IniFile.h"

namespace {

// Stored as plain text under DefaultPassword, unlike the value under Password, which the cipher
// has encoded.
constexpr const char* kFactory = "739150";

class CredentialsTest : public ::testing::Test {
 protected:
  // Both files are only named here; a profile holds nothing until a test writes to it. The user
  // profile is set to owner-only before any write, which the file-mode check depends on, and ZYR
  // is made up front because the user profile and the key file lie in it.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    app_.setResolvedPath(path("app.ini"));
    user_.setResolvedPath(path("ZYR/user.ini"));
    user_.setOwnerOnly(true);
    std::filesystem::create_directories(path("ZYR"));
  }
  std::string path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
  // A failed ASSERT in a helper leaves only the helper: the test is marked as failed but goes on
  // running.
  void write(const zyr::IniFile& profile, const std::string& key, const std::string& value) {
    ASSERT_TRUE(profile.writeStringA(key, value, "CONFIG"));
  }
  // Gives 0 when the file cannot be examined, so a missing file cannot pass for one with mode
  // 0600. The mask drops the file-type bits.
  static unsigned modeOf(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  QTemporaryDir dir_;
  zyr::IniFile app_;
  zyr::IniFile user_;
};

struct PrecedenceRow {
  const char* name;
  std::vector<std::pair<std::string, std::string>> app;  // plain values; "Password" is stored encoded
  std::vector<std::pair<std::string, std::string>> user;
  std::string user_name;
  std::string password;
};

class CredentialPrecedence : public CredentialsTest, public ::testing::WithParamInterface<PrecedenceRow> {};

// User name and password are resolved separately. In OnlyAUserNameStored the name comes from the
// user profile while the password falls back to the factory one.
TEST_P(CredentialPrecedence, LaterProfilesWinWhereTheyHoldAValue) {
  const PrecedenceRow& row = GetParam();
  StoredPasswordCipher cipher(path("ZYR/password-key.pem"));
  // An empty password is written as it is, not encoded. Encoding it would store a non-empty text,
  // and the row about empty user values would no longer test an empty entry.
  const auto fill = [&](const zyr::IniFile& profile, const auto& values) {
    for (const auto& [key, value] : values)
      write(profile, key, key == "Password" && !value.empty() ? cipher.encode(value) : value);
  };
  fill(app_, row.app);
  fill(user_, row.user);
  const BatchCredentials credentials = BatchCredentials::load(app_, user_, cipher);
  EXPECT_EQ(credentials.user, row.user_name);
  EXPECT_EQ(credentials.password.get(), row.password);
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, CredentialPrecedence,
    ::testing::Values(
        PrecedenceRow{
            "NothingStoredGivesAdminAndTheFactoryPassword", {{"DefaultPassword", kFactory}}, {}, "admin", kFactory},
        PrecedenceRow{"NoFactoryPasswordConfigured", {}, {}, "admin", ""},
        PrecedenceRow{"AppProfileUserAndPassword",
                      {{"DefaultPassword", kFactory}, {"Username", "installer"}, {"Password", "App#Pass1"}},
                      {},
                      "installer",
                      "App#Pass1"},
        PrecedenceRow{"UserProfileOverridesTheAppProfile",
                      {{"DefaultPassword", kFactory}, {"Username", "installer"}, {"Password", "App#Pass1"}},
                      {{"Username", "operator"}, {"Password", "User#Pass2"}},
                      "operator",
                      "User#Pass2"},
        PrecedenceRow{"EmptyUserProfileValuesKeepTheAppProfileOnes",
                      {{"DefaultPassword", kFactory}, {"Username", "installer"}, {"Password", "App#Pass1"}},
                      {{"Username", ""}, {"Password", ""}},
                      "installer",
                      "App#Pass1"},
        PrecedenceRow{
            "OnlyAUserNameStored", {{"DefaultPassword", kFactory}}, {{"Username", "operator"}}, "operator", kFactory}),
    [](const ::testing::TestParamInfo<PrecedenceRow>& row) { return std::string(row.param.name); });

// Creating the cipher leaves the disk alone; the first encode makes the key file.
TEST_F(CredentialsTest, TheKeyPairIsMadeOnFirstUseForTheOwnerOnly) {
  const std::string keyFile = path("ZYR/password-key.pem");
  StoredPasswordCipher cipher(keyFile);
  EXPECT_FALSE(std::filesystem::exists(keyFile));
  const std::string stored = cipher.encode("Batch#Pass9");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(modeOf(keyFile), 0600u);
  // A profile entry takes one line, so a line break inside the encoded text would cut the password
  // short when it is read back.
  EXPECT_EQ(stored.find('\n'), std::string::npos);
  EXPECT_EQ(stored.find("Batch#Pass9"), std::string::npos);
  // The same key serves later runs; the stored form is not the same text twice.
  StoredPasswordCipher later(keyFile);
  zyr::SecretText password;
  ASSERT_TRUE(later.decode(stored, password));
  EXPECT_EQ(password.get(), "Batch#Pass9");
  // Encoding the same password again gives a different text, so comparing stored texts cannot tell
  // whether a password has changed; decode them instead.
  EXPECT_NE(later.encode("Batch#Pass9"), stored);
  // The profile that holds it is the owner's only as well.
  ASSERT_TRUE(BatchCredentials::save(user_, later, "operator", "Batch#Pass9"));
  EXPECT_EQ(modeOf(user_.path()), 0600u);
}

// An entry that does not decode counts as missing: load keeps the value it had before, here the
// factory password, and leaves a line in the log.
TEST_F(CredentialsTest, AStoredPasswordOfAnotherKeyIsRefusedAndTheEarlierOneStays) {
  StoredPasswordCipher mine(path("ZYR/password-key.pem"));
  StoredPasswordCipher theirs(path("other-key.pem"));
  write(app_, "DefaultPassword", kFactory);
  write(user_, "Password", theirs.encode("Their#Pass3"));
  // Has to exist before load runs, or the line about the failed decoding would not be captured.
  testsupport::LogCapture log;
  const BatchCredentials credentials = BatchCredentials::load(app_, user_, mine);
  EXPECT_EQ(credentials.password.get(), kFactory);
  EXPECT_TRUE(log.contains("does not decode"));
  zyr::SecretText password;
  EXPECT_FALSE(mine.decode("not base64 at all!", password));
  EXPECT_FALSE(mine.decode("", password));
  // Neither failed decode may leave anything in the output.
  EXPECT_TRUE(password.empty());
}

TEST_F(CredentialsTest, AUserNameAloneIsStoredWithoutAPasswordOrAKey) {
  const std::string keyFile = path("ZYR/password-key.pem");
  StoredPasswordCipher cipher(keyFile);
  ASSERT_TRUE(BatchCredentials::save(user_, cipher, "operator", ""));
  EXPECT_EQ(user_.readStringA("Username", "", "CONFIG"), "operator");
  // The fallback text "absent" tells a missing entry from an empty one: saving without a password
  // writes no Password entry at all.
  EXPECT_EQ(user_.readStringA("Password", "absent", "CONFIG"), "absent");
  EXPECT_FALSE(std::filesystem::exists(keyFile));
}

// Without a setting the key file lies beside the user profile. Once PasswordKeyFile is written to
// the application profile, the next call returns that path, so the setting is read at each call.
TEST_F(CredentialsTest, TheKeyFileIsASettingOfTheAppProfile) {
  EXPECT_EQ(StoredPasswordCipher::configuredKeyPath(app_, user_), path("ZYR/password-key.pem"));
  write(app_, "PasswordKeyFile", path("keys/batch.pem"));
  EXPECT_EQ(StoredPasswordCipher::configuredKeyPath(app_, user_), path("keys/batch.pem"));
}

// Capture starts before the cipher is made, so making the key, saving and loading all fall within
// it. Reading the password back first proves that it really went through those steps, without
// which a clean log would mean little.
TEST_F(CredentialsTest, NoPasswordReachesTheLog) {
  testsupport::LogCapture log;
  StoredPasswordCipher cipher(path("ZYR/password-key.pem"));
  ASSERT_TRUE(BatchCredentials::save(user_, cipher, "operator", "Secret#Pass4"));
  const BatchCredentials credentials = BatchCredentials::load(app_, user_, cipher);
  EXPECT_EQ(credentials.password.get(), "Secret#Pass4");
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find("Secret#Pass4"), std::string::npos) << line;
    EXPECT_EQ(line.find("PRIVATE KEY"), std::string::npos) << line;
  }
}

struct ExportRow {
  const char* name;
  std::string defaultDigest;   // of "app.ini"; empty: none
  std::string storedPassword;  // whose digest the user profile holds; empty: none
  std::string typed;
  bool opens;
};

class ExportPasswordRows : public CredentialsTest, public ::testing::WithParamInterface<ExportRow> {};

// The checker is built before store runs, so matches has to use a digest stored during its
// lifetime. With both present the one in the user profile wins, and the default no longer opens.
TEST_P(ExportPasswordRows, OnlyThePasswordOfTheStoredDigestOpens) {
  const ExportRow& row = GetParam();
  if (!row.defaultDigest.empty()) write(app_, "DefaultExportPassword", row.defaultDigest);
  const ExportPassword check(app_, user_);
  if (!row.storedPassword.empty()) {
    ASSERT_TRUE(check.store(row.storedPassword));
  }
  EXPECT_EQ(check.matches(row.typed), row.opens);
}

// The refused "factory#1" differs from the right password only in the case of its first letter.
// The two rows with New#Pass22 share one setup and type the old and the new password in turn.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExportPasswordRows,
    ::testing::Values(
        ExportRow{"DefaultDigestOpens", ExportPassword::digestOf("Factory#1"), "", "Factory#1", true},
        ExportRow{"WrongPasswordIsRefused", ExportPassword::digestOf("Factory#1"), "", "factory#1", false},
        ExportRow{"AfterAChangeOnlyTheNewOne", ExportPassword::digestOf("Factory#1"), "New#Pass22", "Factory#1", false},
        ExportRow{"TheNewOneOpens", ExportPassword::digestOf("Factory#1"), "New#Pass22", "New#Pass22", true},
        ExportRow{"NoDigestConfiguredOpensNothing", "", "", "", false}),
    [](const ::testing::TestParamInfo<ExportRow>& row) { return std::string(row.param.name); });

struct ChangeRow {
  const char* name;
  std::string current;
  std::string fresh;
  std::string confirm;
  ExportPassword::Change outcome;
};

class ExportPasswordChange : public CredentialsTest, public ::testing::WithParamInterface<ChangeRow> {};

// The checks run in order: a weak new password is refused before the current one is looked at.
TEST_P(ExportPasswordChange, ChecksStrengthThenConfirmationThenTheCurrentOne) {
  const ChangeRow& row = GetParam();
  write(app_, "DefaultExportPassword", ExportPassword::digestOf("Factory#1"));
  const ExportPassword check(app_, user_);
  EXPECT_EQ(check.change(row.current, row.fresh, row.confirm), row.outcome);
  // Either the new password opens and the old one does not, or the reverse. A refused change must
  // therefore leave the stored digest as it was.
  const bool changed = row.outcome == ExportPassword::Change::kChanged;
  EXPECT_EQ(check.matches(row.fresh), changed);
  EXPECT_EQ(check.matches("Factory#1"), !changed);
}

// The first two rows also give a wrong current password yet expect kTooWeak, which shows that
// strength is judged first. The lengths tried are 7 and 17, both refused, and 10, which is
// accepted; the nine-character password fails only for want of a special character.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExportPasswordChange,
    ::testing::Values(
        ChangeRow{"SevenCharacters", "wrong", "Ab#4567", "Ab#4567", ExportPassword::Change::kTooWeak},
        ChangeRow{"NoSpecialCharacter", "wrong", "Abcd45678", "Abcd45678", ExportPassword::Change::kTooWeak},
        ChangeRow{"SeventeenCharacters", "Factory#1", "Abcdefgh#12345678", "Abcdefgh#12345678",
                  ExportPassword::Change::kTooWeak},
        ChangeRow{"ConfirmationDiffers", "Factory#1", "New#Pass22", "New#Pass23",
                  ExportPassword::Change::kConfirmDiffers},
        ChangeRow{"WrongCurrent", "factory#1", "New#Pass22", "New#Pass22", ExportPassword::Change::kWrongCurrent},
        ChangeRow{"Changed", "Factory#1", "New#Pass22", "New#Pass22", ExportPassword::Change::kChanged}),
    [](const ::testing::TestParamInfo<ChangeRow>& row) { return std::string(row.param.name); });

// The second input is two characters written as six escaped UTF-8 bytes, so the expected digest
// does not depend on the encoding of the source file. Upper case matters, because a digest written
// in another case is a different text.
TEST(ExportPasswordDigest, IsUpperCaseMd5OfTheUtf8Bytes) {
  EXPECT_EQ(ExportPassword::digestOf("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
  EXPECT_EQ(ExportPassword::digestOf("\xE5\xAF\x86\xE7\xA0\x81"), "A85A637767E0589C9390E500113EB6CE");
}

}  // namespace
