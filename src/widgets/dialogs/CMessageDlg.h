#pragma once

#include <QStringList>
#include <array>

#include "widgets/dialogs/FramelessDialog.h"

// The icons of the program's messages.
inline constexpr const char* kErrorIconPath = ":/skin/Error.png";
inline constexpr const char* kWarningIconPath = ":/skin/Warning.png";
inline constexpr const char* kInformationIconPath = ":/skin/Information.png";
inline constexpr const char* kSuccessIconPath = ":/skin/success.png";

// The buttons a message offers: OK alone, or a Yes/No question.
enum class MessageButtons { Ok, YesNo };

// The program's modal message: title bar, an icon on the left, up to five lines of text wrapped by display width,
// and OK or Yes/No. exec() gives QDialog::Accepted after OK or Yes, QDialog::Rejected after No, the close button or
// Escape. Construct it, call setMessage once, run exec.
class CMessageDlg : public FramelessDialog {
  Q_OBJECT

 public:
  explicit CMessageDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // The icon is a resource path, drawn at 47 by 47 pixels; a path that does not load leaves the icon empty.
  // Callers name the buttons: MessageButtons::YesNo to ask, MessageButtons::Ok to tell. The title no longer picks
  // them, so a main-window or page call that asked by passing the warning title passes YesNo with it, and every other
  // call passes Ok; exec() then gives Accepted for OK or Yes.
  void setMessage(const QString& title, const QString& iconPath, const QString& text, MessageButtons buttons);
  // Shows the first count line labels and hides the others.
  void showLines(int count);

  int lineCount() const { return lineCount_; }
  bool isQuestion() const { return questionMode_; }

  // Builds, fills and runs a message; the exec() result (QDialog::Accepted after OK or Yes). The buttons are named as
  // in setMessage.
  static int showMessage(QWidget* parent, const QString& title, const QString& iconPath, const QString& text,
                         MessageButtons buttons);

  // The text cut into at most five lines, at each "\n" and where a line reaches 40 width units (a character counts 2
  // for the common CJK ideographs and four full-width punctuation marks, else 1 for each UTF-16 unit). A full line
  // ends at the last place in it where the text may break (QTextBoundaryFinder's line breaks: between English words,
  // after a hyphen, between Chinese characters) or before a space, and the spaces there are dropped; a word longer
  // than a line is cut between characters, never inside a surrogate pair. Text beyond the fifth line is left out and
  // the fifth line then ends with "…"; trailing empty lines are dropped.
  static QStringList wrapLines(const QString& text);
  static int displayWidth(QChar c);

  static constexpr int kMaxLines = 5;
  static constexpr int kLineWidthUnits = 40;
  static constexpr int kIconSize = 47;
  static constexpr int kWidth = 365;
  static constexpr int kHeight = 203;

 protected:
  void layoutContent(QSize size) override;

 private:
  ZYRLabel* iconLabel_;
  std::array<ZYRLabel*, kMaxLines> lineLabels_{};
  ZYRButton* okButton_;
  ZYRButton* yesButton_;
  ZYRButton* noButton_;
  bool questionMode_ = false;
  int lineCount_ = 0;
};
