#pragma once

#include "widgets/buttons/ZYRButton.h"

// A command button that carries an identifying text and sends itself when clicked.
class LinkButton : public ZYRButton {
  Q_OBJECT

 public:
  explicit LinkButton(const QString& id, QWidget* parent = nullptr);
  LinkButton(const QString& text, const QString& id, QWidget* parent = nullptr);

  QString id() const { return id_; }
  void setId(const QString& id) { id_ = id; }
  void setClicked(bool clicked) { clicked_ = clicked; }

 signals:
  void sig_CMDIDSel(LinkButton* button);

 private slots:
  void slot_clicked();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString id_;
  bool clicked_ = false;
};
