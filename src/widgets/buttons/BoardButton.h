#pragma once

#include "widgets/buttons/ZYRButton.h"

// A command button that carries an identifying text, sends it when clicked and swaps between a normal and a
// hover style sheet as the mouse comes and goes.
class BoardButton : public ZYRButton {
  Q_OBJECT

 public:
  explicit BoardButton(const QString& id, QWidget* parent = nullptr);
  BoardButton(const QString& text, const QString& id, QWidget* parent = nullptr);

  QString id() const { return id_; }
  void setId(const QString& id) { id_ = id; }
  // Kept for the next time the mouse enters.
  void setHoverStyleSheet(const QString& styleSheet) { hoverStyleSheet_ = styleSheet; }
  // Kept, and applied at once.
  void setNormalStyleSheet(const QString& styleSheet);

 signals:
  void sig_CMDIDSel(QString id);

 private slots:
  void slot_clicked();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString id_;
  QString hoverStyleSheet_;
  QString normalStyleSheet_;
};
