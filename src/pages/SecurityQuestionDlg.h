#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "pages/SecurityAnswer.h"
#include "pages/SecurityQuestionItem.h"
#include "widgets/dialogs/FramelessDialog.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The modal dialog in which the user picks security questions a device offers and answers each.
// One row per answer, each with every offered question to choose from; OK accepts only when every
// row has a question, no question is chosen twice and no answer is empty. It has the program's
// own title bar, as every dialog of it has; its close button rejects the dialog, which ends the
// run that asked, while Escape does not close it. GUI thread.
class SecurityQuestionDlg : public FramelessDialog {
  Q_OBJECT

 public:
  // How a refusal is told to the user (title, text); a message box unless replaced (tests).
  using WarningSink = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

  static constexpr int kWidth = 450;
  static constexpr int kHeight = 360;  // below the title bar

  explicit SecurityQuestionDlg(QWidget* parent = nullptr);
  ~SecurityQuestionDlg() override;

  // Adds rowCount rows; row i starts with question i of the list (none when the list is shorter).
  // Called once, before the dialog is shown.
  void setQuestions(const SecurityQuestionList& questions, unsigned rowCount);
  // After an accepted run: one answer per row, in row order. Empty before.
  const SecurityAnswerList& answers() const { return answers_; }
  // Hands the answers over and leaves none behind in the dialog or its fields.
  SecurityAnswerList takeAnswers();

  void setWarningSink(WarningSink sink) { warningSink_ = std::move(sink); }

 public slots:
  void on_ok_clicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void layoutContent(QSize size) override;

 private:
  struct Row {
    QWidget* widget = nullptr;
    QComboBox* questions = nullptr;
    QLineEdit* answer = nullptr;
  };

  void warn(const char* key);

  QWidget* content_ = nullptr;  // the rows and the button, over the body frame
  QVBoxLayout* verticalLayout_ = nullptr;
  QWidget* buttonBar_ = nullptr;
  QPushButton* ok_ = nullptr;
  SecurityAnswerList answers_;
  std::vector<Row> rows_;
  WarningSink warningSink_;
};
