#pragma once

#include <QString>
#include <vector>

// One security question a device offers: its id and its text.
struct SecurityQuestionItem {
  int id = 0;
  QString text;

  bool operator==(const SecurityQuestionItem& other) const { return id == other.id && text == other.text; }
  bool operator!=(const SecurityQuestionItem& other) const { return !(*this == other); }
};

using SecurityQuestionList = std::vector<SecurityQuestionItem>;
