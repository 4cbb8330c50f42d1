#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crypto/PasswordRules.h"

namespace {

enum class Rule { kStrong, kMedium, kWeak };

struct Row {
  Rule rule;
  std::string text;
  int minLen;
  int maxLen;
  bool accepted;
};

bool check(Rule rule, const std::string& text, int minLen, int maxLen) {
  switch (rule) {
    case Rule::kStrong:
      return zyr::checkPasswordStrong(text, minLen, maxLen);
    case Rule::kMedium:
      return zyr::checkPasswordMedium(text, minLen, maxLen);
    case Rule::kWeak:
      return zyr::checkPasswordWeak(text, minLen, maxLen);
  }
  return false;
}

const char* name(Rule rule) { return rule == Rule::kStrong ? "strong" : rule == Rule::kMedium ? "medium" : "weak"; }

TEST(PasswordRulesTest, Table) {
  const std::vector<Row> rows = {
      {Rule::kStrong, "Abcdef1!", 8, 16, true},
      {Rule::kStrong, "abcdef1!", 8, 16, false},  // no upper-case letter
      {Rule::kStrong, "ABCDEF1!", 8, 16, false},  // no lower-case letter
      {Rule::kStrong, "Abcdefg!", 8, 16, false},  // no digit
      {Rule::kStrong, "Abcdefg1", 8, 16, false},  // no special character
      {Rule::kStrong, "Abcde1!", 8, 16, false},   // 7 characters
      {Rule::kStrong, "Abcdefghijklm1!x", 8, 16, true},
      {Rule::kStrong, "Abcdefghijklmn1!x", 8, 16, false},    // 17 characters
      {Rule::kStrong, "Abcdef1 ", 8, 16, false},             // a space is no special character
      {Rule::kStrong, "Abcdef1\xE2\x82\xAC", 8, 16, false},  // nor is a non-ASCII one
      {Rule::kStrong, "Abcdef1!\n", 8, 16, false},           // a line break never matches
      {Rule::kMedium, "abc123", 6, 15, true},
      {Rule::kMedium, "abcdef", 6, 15, false},  // letters only
      {Rule::kMedium, "123456", 6, 15, false},  // digits only
      {Rule::kMedium, "!@#123", 6, 15, true},
      {Rule::kMedium, "abc12", 6, 15, false},
      {Rule::kWeak, "abcdef", 6, 15, true},
      {Rule::kWeak, "abcde", 6, 15, false},
      {Rule::kWeak, "      ", 6, 15, false},  // nothing but blanks
      {Rule::kWeak, "     !", 6, 15, true},
      {Rule::kWeak, "abcdef", 8, 6, false},  // a range that cannot hold
      {Rule::kWeak, "abcdef", -1, 6, false},
      {Rule::kWeak, std::string(100000, 'a'), 6, 15, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(check(row.rule, row.text, row.minLen, row.maxLen), row.accepted)
        << name(row.rule) << " \"" << row.text.substr(0, 20) << "\" " << row.minLen << ".." << row.maxLen;
  }
}

TEST(PasswordRulesTest, EverySpecialCharacterCountsForTheStrongRule) {
  const std::string specials = "`~!@#$%^&*()-_=+[{]}\\|;:'\",<.>/?";
  ASSERT_EQ(specials.size(), 32u);
  for (const char c : specials) EXPECT_TRUE(zyr::checkPasswordStrong(std::string("Abcdef1") + c, 8, 16)) << c;
  for (const char c : std::string(" \t\x7f")) EXPECT_FALSE(zyr::checkPasswordStrong(std::string("Abcdef1") + c, 8, 16));
}

}  // namespace
