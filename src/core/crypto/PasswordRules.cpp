#include "core/crypto/PasswordRules.h"

#include <regex>
#include <string_view>

#include "log/LogObject.h"

namespace zyr {

namespace {

// The special characters, as a character-class body: `~!@#$%^&*()\-_=+\[{\]}\\|;:'",<.>/?'
#define ZYR_PASSWORD_SPECIALS "`~!@#$%^&*()\\-_=+\\[{\\]}\\\\|;:'\",<.>/?'"

constexpr char kStrong[] = "^(?=.*?[A-Z])(?=.*?[a-z])(?=.*?[0-9])(?=.*?[" ZYR_PASSWORD_SPECIALS "]).{%min%,%max%}$";
constexpr char kMedium[] = "^(?=.*?[A-Za-z" ZYR_PASSWORD_SPECIALS "])(?=.*?[0-9]).{%min%,%max%}$";
constexpr char kWeak[] = "^(?=.*?[A-Za-z0-9" ZYR_PASSWORD_SPECIALS "]).{%min%,%max%}$";

static_assert(sizeof(ZYR_PASSWORD_SPECIALS) - 1 == 37);
static_assert(sizeof(kStrong) - 1 == 98 && sizeof(kMedium) - 1 == 80 && sizeof(kWeak) - 1 == 71);

#undef ZYR_PASSWORD_SPECIALS

void replaceFirst(std::string& text, std::string_view pattern, const std::string& value) {
  const std::size_t at = text.find(pattern);
  if (at != std::string::npos) text.replace(at, pattern.size(), value);
}

}  // namespace

const char* const kPasswordStrongTemplate = kStrong;
const char* const kPasswordMediumTemplate = kMedium;
const char* const kPasswordWeakTemplate = kWeak;

bool checkPasswordRule(const char* ruleTemplate, const std::string& text, int minLen, int maxLen) {
  if (!ruleTemplate || minLen < 0 || maxLen < minLen) return false;
  // A longer text can never match; refusing it here also keeps the matcher's recursion short.
  if (text.size() > static_cast<std::size_t>(maxLen)) return false;
  std::string pattern(ruleTemplate);
  replaceFirst(pattern, "%min%", std::to_string(minLen));
  replaceFirst(pattern, "%max%", std::to_string(maxLen));
  try {
    const std::regex rule(pattern, std::regex::ECMAScript | std::regex::nosubs);
    return std::regex_match(text, rule);
  } catch (const std::regex_error& error) {
    ZYR_LOG(3, "password rule cannot be compiled: %s", error.what());
    return false;
  }
}

bool checkPasswordStrong(const std::string& text, int minLen, int maxLen) {
  return checkPasswordRule(kStrong, text, minLen, maxLen);
}

bool checkPasswordMedium(const std::string& text, int minLen, int maxLen) {
  return checkPasswordRule(kMedium, text, minLen, maxLen);
}

bool checkPasswordWeak(const std::string& text, int minLen, int maxLen) {
  return checkPasswordRule(kWeak, text, minLen, maxLen);
}

}  // namespace zyr
