#pragma once

#include <QMessageBox>

// A standard message box with the icon of the function's name and the language table's button texts. Each returns
// the box's exec() result: the value of the standard button pressed. The text is shown as plain text.
int messageBoxInformation(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButtons buttons = QMessageBox::Ok);
int messageBoxQuestion(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);
int messageBoxWarning(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons = QMessageBox::Ok);
int messageBoxCritical(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);
