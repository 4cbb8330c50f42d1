#include "app/batches/SecurityQuestionDocument.h"

#include <cstdlib>

#include "core/crypto/Digest.h"

SecurityQuestionList SecurityQuestionDocument::parseQuestions(CMarkupSTL& reply) {
  SecurityQuestionList questions;
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("types") || !reply.IntoElem() ||
      !reply.FindElem("questionType") || !reply.IntoElem())
    return questions;
  while (reply.FindElem("enum")) {
    const std::string id = reply.GetData();
    questions.push_back({std::atoi(id.c_str()), QString::fromStdString(reply.GetAttrib("value"))});
  }
  return questions;
}

bool SecurityQuestionDocument::fillAnswers(CMarkupSTL& reply, const SecurityAnswerList& answers) {
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("securityQuestion") || !reply.IntoElem() ||
      !reply.FindElem("question") || !reply.IntoElem())
    return false;
  for (const SecurityAnswer& answer : answers) {
    if (!reply.FindElem("item")) break;
    reply.IntoElem();
    reply.ResetMainPos();
    if (reply.FindElem("questionID"))
      reply.SetData(answer.questionId);
    else
      reply.AddElem("questionID", answer.questionId);
    reply.ResetMainPos();
    const std::string digest = answerDigest(answer.answer);
    if (reply.FindElem("answer"))
      reply.SetData(digest, CMarkupSTL::MNF_WITHCDATA);
    else
      reply.AddElem("answer", digest, CMarkupSTL::MNF_WITHCDATA);
    reply.OutOfElem();
  }
  return true;
}

std::string SecurityQuestionDocument::answerDigest(const zyr::SecretText& answer) {
  return zyr::md5Hex(answer.data(), answer.size(), false);
}
