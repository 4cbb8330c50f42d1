#pragma once

#include <vector>

#include "core/crypto/Wiped.h"

// One answered row of the security question dialog: the chosen question's id and the answer as
// typed, as UTF-8 in the wiped type.
struct SecurityAnswer {
  int questionId = 0;
  zyr::SecretText answer;
};

using SecurityAnswerList = std::vector<SecurityAnswer>;
