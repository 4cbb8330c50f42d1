#pragma once

#include <string>

#include "core/crypto/Wiped.h"
#include "core/text/CMarkupSTL.h"
#include "pages/SecurityAnswer.h"
#include "pages/SecurityQuestionItem.h"

// The security question documents of a device: the questions its "GetSecurityQuestion" reply
// offers, and the "SetSecurityQuestion" request made from that reply with the user's answers.
// Any thread; one document is used by one thread at a time.
class SecurityQuestionDocument {
 public:
  // Every config/types/questionType/enum: id = the element's number, text = its "value".
  static SecurityQuestionList parseQuestions(CMarkupSTL& reply);
  // Writes the answers into the reply's config/securityQuestion/question items, one per item
  // while answers last: questionID = the answer's question, answer = answerDigest (CDATA). False
  // when the reply has no such list.
  static bool fillAnswers(CMarkupSTL& reply, const SecurityAnswerList& answers);
  // The MD5 of the answer's UTF-8 bytes, 32 upper-case hex digits; empty when no digest could
  // be taken. Whatever language the answer is typed in, each character counts whole.
  static std::string answerDigest(const zyr::SecretText& answer);
};
