#include "widgets/dialogs/MessageBoxes.h"

#include <QAbstractButton>

#include "core/text/Language.h"

namespace {

int runMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box.setTextFormat(Qt::PlainText);
  const struct {
    QMessageBox::StandardButton button;
    const char* key;
  } texts[] = {{QMessageBox::Ok, "IDCS_OK"},
               {QMessageBox::Cancel, "IDCS_CANCEL"},
               {QMessageBox::Yes, "IDCS_YES"},
               {QMessageBox::No, "IDCS_NO"}};
  for (const auto& entry : texts) {
    if (QAbstractButton* button = box.button(entry.button)) {
      button->setText(zyr::Language::instance().text(entry.key));
    }
  }
  return box.exec();
}

}  // namespace

int messageBoxInformation(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButtons buttons) {
  return runMessageBox(QMessageBox::Information, parent, title, text, buttons);
}

int messageBoxQuestion(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons) {
  return runMessageBox(QMessageBox::Question, parent, title, text, buttons);
}

int messageBoxWarning(QWidget* parent, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons) {
  return runMessageBox(QMessageBox::Warning, parent, title, text, buttons);
}

int messageBoxCritical(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::StandardButtons buttons) {
  return runMessageBox(QMessageBox::Critical, parent, title, text, buttons);
}
