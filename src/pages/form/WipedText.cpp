#include "pages/form/WipedText.h"

#include <QByteArray>
#include <QLineEdit>

zyr::SecretText secretFromText(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  zyr::SecretText secret;
  secret.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  zyr::wipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return secret;
}

zyr::SecretText secretFromEdit(const QLineEdit* edit) {
  if (!edit) return {};
  return secretFromText(edit->text());
}

void clearSecretEdit(QLineEdit* edit) {
  // setText, unlike clear, also drops the undo history, which would keep the old text.
  if (edit) edit->setText(QString());
}

void wipeText(QString& text) {
  if (!text.isDetached()) {
    text = QString();
    return;
  }
  zyr::wipeBytes(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  text = QString();
}
