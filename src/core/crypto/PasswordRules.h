#pragma once

// Password-strength rules: regular-expression templates over a length range. Any thread.

#include <string>

namespace zyr {

// The templates, with "%min%" and "%max%" standing for the length range.
extern const char* const kPasswordStrongTemplate;
extern const char* const kPasswordMediumTemplate;
extern const char* const kPasswordWeakTemplate;

// An upper-case letter, a lower-case letter, a digit and a special character; minLen to maxLen characters.
bool checkPasswordStrong(const std::string& text, int minLen, int maxLen);
// A letter or special character and a digit.
bool checkPasswordMedium(const std::string& text, int minLen, int maxLen);
// At least one letter, digit or special character.
bool checkPasswordWeak(const std::string& text, int minLen, int maxLen);

// The rule check itself: false also for a range the expression cannot hold (negative, min > max).
bool checkPasswordRule(const char* ruleTemplate, const std::string& text, int minLen, int maxLen);

}  // namespace zyr
