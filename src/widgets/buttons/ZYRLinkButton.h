#pragma once

#include "widgets/buttons/ZYRButton.h"

// A text link: a command button exactly as large as its text, which sends its identifying text when clicked.
class ZYRLinkButton : public ZYRButton {
  Q_OBJECT

 public:
  explicit ZYRLinkButton(const QString& id, QWidget* parent = nullptr);
  ZYRLinkButton(const QString& text, const QString& id, QWidget* parent = nullptr);

  QString id() const { return id_; }
  void setId(const QString& id) { id_ = id; }
  // Sets the text and fits the button to it.
  virtual void setText(const QString& text);

 signals:
  void sig_CMDIDSel(QString id);

 private slots:
  void slot_clicked();

 protected:
  void changeEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void fitToText();

  QString id_;
  // A button built without a text keeps the size it is given until a text is set.
  bool fitsText_ = false;
};
