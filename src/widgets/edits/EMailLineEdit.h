#pragma once

#include "widgets/edits/ZYRLineEdit.h"

// A line edit for an e-mail address: up to 60 characters, local part, "@", domain with a top-level part.
class EMailLineEdit : public ZYRLineEdit {
  Q_OBJECT

 public:
  explicit EMailLineEdit(QWidget* parent = nullptr);
  explicit EMailLineEdit(const QString& text, QWidget* parent = nullptr);

  // The pattern an address must match.
  static QString pattern();

 private:
  void init();
};
