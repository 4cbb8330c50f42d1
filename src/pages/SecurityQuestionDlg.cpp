/*
 * Lays out one question and answer row per requested answer, checks the rows on OK and hands over
 * the collected answers. setQuestions inserts the rows above the button bar that the constructor
 * made. on_ok_clicked goes through them in order, reports the first problem through the warning
 * sink and stays open, or stores the whole list and accepts. The caller then takes the list with
 * takeAnswers, which also empties the edit fields.
 */
#include "pages/SecurityQuestionDlg.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <set>

#include "core/text/Language.h"
#include "pages/form/WipedText.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/dialogs/MessageBoxes.h"

namespace {

constexpr int kLayoutSpacing = 6;
constexpr int kLayoutMargin = 11;
constexpr int kButtonBarHeight = 40;
constexpr int kOkMinimumHeight = 25;

QString text(const char* key) { return zyr::Language::instance().text(key); }

}  // namespace

SecurityQuestionDlg::SecurityQuestionDlg(QWidget* parent)
    : FramelessDialog(text("IDCS_SECURITY_QUESTION"), kDialogTitleFontPixels, QSize(kWidth, kTitleHeight + kHeight),
                      parent, Qt::Dialog) {
  setObjectName(QStringLiteral("SecurityQuestionDlg"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
  setModal(true);
  setWindowTitle(text("IDCS_SECURITY_QUESTION"));
  connect(closeButton(), &ZYRButton::clicked, this, &QDialog::reject);

  // A widget of the dialog's own over the body frame, so that the frame's border rules do not
  // reach the labels of the rows.
  content_ = new QWidget(this);
  verticalLayout_ = new QVBoxLayout(content_);
  verticalLayout_->setObjectName(QStringLiteral("verticalLayout"));
  verticalLayout_->setSpacing(kLayoutSpacing);
  verticalLayout_->setContentsMargins(kLayoutMargin, kLayoutMargin, kLayoutMargin, kLayoutMargin);

  buttonBar_ = new QWidget(content_);
  buttonBar_->setObjectName(QStringLiteral("widget"));
  buttonBar_->setFixedHeight(kButtonBarHeight);
  auto* buttons = new QHBoxLayout(buttonBar_);
  buttons->setObjectName(QStringLiteral("horizontalLayout"));
  buttons->setSpacing(kLayoutSpacing);
  buttons->setContentsMargins(kLayoutMargin, kLayoutMargin, kLayoutMargin, kLayoutMargin);
  // Together with the equal spacer after the button this keeps OK centred.
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  ok_ = new QPushButton(text("IDCS_OK"), buttonBar_);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setMinimumHeight(kOkMinimumHeight);
  buttons->addWidget(ok_);
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

  verticalLayout_->addWidget(buttonBar_);
  // Takes up the spare height at the bottom, so the rows and the button stay packed at the top.
  verticalLayout_->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  connect(ok_, &QPushButton::clicked, this, &SecurityQuestionDlg::on_ok_clicked);

  warningSink_ = [](QWidget* owner, const QString& title, const QString& message) {
    messageBoxWarning(owner, title, message);
  };
}

SecurityQuestionDlg::~SecurityQuestionDlg() = default;

// Appends rows and removes none, so a second call would add to the first one's. The widgets belong
// to their Qt parents; a Row only points at them.
void SecurityQuestionDlg::setQuestions(const SecurityQuestionList& questions, unsigned rowCount) {
  for (unsigned i = 0; i < rowCount; ++i) {
    Row row;
    row.widget = new QWidget(content_);
    row.widget->setObjectName(QStringLiteral("question_%1").arg(i));
    auto* lines = new QVBoxLayout(row.widget);

    auto* questionLine = new QWidget(row.widget);
    auto* questionLayout = new QHBoxLayout(questionLine);
    questionLayout->addWidget(new QLabel(text("IDCS_SECURITY_QUESTION") + QString::number(i + 1), questionLine));
    row.questions = new QComboBox(questionLine);
    row.questions->setObjectName(QStringLiteral("question_list"));
    for (const SecurityQuestionItem& question : questions) row.questions->addItem(question.text, question.id);
    // A combo selects its first item when filled, so a row beyond the list must be set to -1
    // explicitly. With two questions and three rows, the rows start at 0, 1 and -1, and OK refuses
    // the third until the user picks.
    row.questions->setCurrentIndex(i < questions.size() ? static_cast<int>(i) : -1);
    questionLayout->addWidget(row.questions, 1);
    lines->addWidget(questionLine);

    auto* answerLine = new QWidget(row.widget);
    auto* answerLayout = new QHBoxLayout(answerLine);
    answerLayout->addWidget(new QLabel(text("IDCS_SECURITY_QUESTION_ANSWER"), answerLine));
    row.answer = new QLineEdit(answerLine);
    row.answer->setObjectName(QStringLiteral("answer"));
    answerLayout->addWidget(row.answer, 1);
    lines->addWidget(answerLine);

    // The bar's position is looked up for each row because every insertion moves it down by one;
    // this keeps the rows in order above the button.
    verticalLayout_->insertWidget(verticalLayout_->indexOf(buttonBar_), row.widget);
    rows_.push_back(row);
  }
}

// An empty sink drops the message only: the refusal stands, since on_ok_clicked returns either
// way.
void SecurityQuestionDlg::warn(const char* key) {
  if (warningSink_) warningSink_(this, text("IDCS_SECURITY_QUESTION"), text(key));
}

void SecurityQuestionDlg::on_ok_clicked() {
  // Collected locally, so a refusal halfway through leaves answers_ untouched.
  SecurityAnswerList collected;
  std::set<int> chosen;
  for (const Row& row : rows_) {
    // Only a text of length zero is refused; the answer is not trimmed, so spaces count as typed.
    if (row.answer->text().isEmpty()) {
      warn("IDCS_ANSWER_CANNOT_BE_EMPTY");
      return;
    }
    // A row without a question would send an answer to no question, and the device keeps only
    // one answer per question: both would leave the user unable to recover the account.
    if (row.questions->currentIndex() < 0) {
      warn("IDCS_QUESTION_NOT_CHOSEN");
      return;
    }
    const int id = row.questions->currentData().toInt();
    // insert reports false for an id already present. If rows 1 and 3 both hold id 4, the check
    // fails at row 3. The comparison is by id, not by question text.
    if (!chosen.insert(id).second) {
      warn("IDCS_QUESTION_REPEATED");
      return;
    }
    collected.push_back(SecurityAnswer{id, secretFromEdit(row.answer)});
  }
  // Stored before accept, which ends the modal run and lets the caller read the answers.
  answers_ = std::move(collected);
  accept();
}

SecurityAnswerList SecurityQuestionDlg::takeAnswers() {
  // The typed text lives in the edit fields as well as in answers_, so both have to be emptied.
  for (const Row& row : rows_) clearSecretEdit(row.answer);
  SecurityAnswerList taken = std::move(answers_);
  // A moved-from vector has no guaranteed content; clearing it makes a second call return an empty
  // list.
  answers_.clear();
  return taken;
}

// content_ is null until the constructor creates it, hence the check. A dialog 450 wide and
// kTitleHeight + 360 high gives a content area of 438 by 354.
void SecurityQuestionDlg::layoutContent(QSize size) {
  // Inside the body frame's 6-pixel border.
  if (content_) content_->setGeometry(6, kTitleHeight, size.width() - 12, size.height() - kTitleHeight - 6);
}

// QDialog itself turns Escape into a reject, so the key has to be stopped before the base class
// sees it. All other keys pass through.
void SecurityQuestionDlg::keyPressEvent(QKeyEvent* event) {
  // The questions must be answered: Escape does not dismiss the dialog.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  FramelessDialog::keyPressEvent(event);
}
