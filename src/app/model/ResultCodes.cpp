#include "app/model/ResultCodes.h"

#include <array>

namespace resultcodes {

namespace {

constexpr int kPasswordRuleCode = -2;
constexpr std::array<const char*, 16> kResultKeys = {
    "IDCS_SUCCESS",         "IDCS_SUCCESS_START",   "IDCS_SUCCESS_UPDATE",  "IDCS_SUCCESS_GET",
    "IDCS_SUCCESS_SET",     "IDCS_CONNECT_FAIL",    "IDCS_USERPWD_ERROR",   "IDCS_OVERFLOW",
    "IDCS_REFUSE",          "IDCS_START_FAIL",      "IDCS_UPDATE_ERROR",    "IDCS_UPDATE_FAIL",
    "IDCS_CONFIG_GET_FAIL", "IDCS_CONFIG_SET_FAIL", "IDCS_FRAME_RATE_OVER", "IDCS_I_SPACE_RANGE_ERROR",
};
constexpr int kConnectFail = 5;
constexpr int kUserPasswordError = 6;

constexpr int kLoginOk = 0;
constexpr int kLoginUserPassword = 1;
constexpr int kLoginRefused = 6;
constexpr int kLoginOverflow = 19;

constexpr int kHttpOk = 200;
constexpr int kHttpUnauthorized = 401;

// The activation failures of the search library.
constexpr int kActivationNotInitialised = 101;
constexpr int kActivationSendFailed = 103;
constexpr int kActivationNoAnswer = 104;
constexpr int kActivationWrongPassword = 105;
constexpr int kActivationRefused = 106;
constexpr int kActivationAlreadyDone = 107;
constexpr int kActivationWeakPassword = 108;

}  // namespace

const char* resultKey(int code) {
  if (code == kPasswordRuleCode) return "IDCS_PWD_NOT_ERROR";
  if (code < 0 || code >= static_cast<int>(kResultKeys.size())) return nullptr;
  return kResultKeys[static_cast<std::size_t>(code)];
}

bool showsOverPreview(int code) { return code == kConnectFail || code == kUserPasswordError; }

const char* loginResultKey(int code) {
  switch (code) {
    case kLoginOk:
      return "IDCS_SUCCESS";
    case kLoginUserPassword:
      return "IDCS_USERPWD_ERROR";
    case kLoginRefused:
      return "IDCS_REFUSE";
    case kLoginOverflow:
      return "IDCS_OVERFLOW";
    default:
      return "IDCS_CONNECT_FAIL";
  }
}

const char* setResultKey(int status) {
  if (status == kHttpOk) return "IDCS_SUCCESS_SET";
  if (status == kHttpUnauthorized) return "IDCS_USERPWD_ERROR";
  return "IDCS_CONFIG_SET_FAIL";
}

const char* activationResultKey(int code) {
  // The operation codes keep their shared texts (4 is the activation's success).
  if (const char* shared = resultKey(code)) return shared;
  switch (code) {
    case kActivationNotInitialised:
    case kActivationSendFailed:
    case kActivationNoAnswer:
      return "IDCS_CONNECT_FAIL";
    case kActivationWrongPassword:
      return "IDCS_USERPWD_ERROR";
    case kActivationRefused:
      return "IDCS_REFUSE";
    case kActivationAlreadyDone:
      return "IDCS_DEVICE_YES_ACTIVATED";
    case kActivationWeakPassword:
      return "IDCS_PWD_NOT_ERROR";
    default:
      return "IDCS_ACTIVATE_FAIL";
  }
}

}  // namespace resultcodes
