#pragma once

#include "widgets/edits/ZYRLineEdit.h"

class QIntValidator;

// A line edit for a port number, 0 to 65535 unless narrowed.
class PortLineEdit : public ZYRLineEdit {
  Q_OBJECT

 public:
  explicit PortLineEdit(QWidget* parent = nullptr);
  explicit PortLineEdit(const QString& text, QWidget* parent = nullptr);

  void setBottom(qint32 bottom);
  void setTop(qint32 top);
  void setRange(qint32 bottom, qint32 top);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void init();

  QIntValidator* validator_ = nullptr;
};
