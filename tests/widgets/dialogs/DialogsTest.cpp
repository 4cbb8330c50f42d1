/*
 * Drives the program's dialogs the way a user would and compares texts, geometry and results with
 * fixed tables. exec() blocks until a dialog closes, so a test first hands a ModalDriver its
 * scripted steps, each under the class name of the window it acts on. It then runs the dialog and
 * asks done() afterwards. The steps copy what they see into locals, because a message window is
 * gone by the time exec() returns. Expected texts are looked up by key in the one shared Language
 * instance, so a language must be loaded before the dialogs are built and unloaded when their
 * tests are over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <vector>

#include "ModalDriver.h"
#include "core/system/BuildInfo.h"
#include "core/text/Language.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/MaxLabelWidth.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/dialogs/CAboutDlg.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/dialogs/CModExportPwdDlg.h"
#include "widgets/dialogs/CModifyDlg.h"
#include "widgets/dialogs/MessageBoxes.h"

using widgettest::clickChild;
using widgettest::ModalDriver;

namespace {

// The lookup happens at the moment of the call, so the same key gives English text in DialogTest
// and Chinese text while DialogChineseTest has its language loaded.
QString text(const char* key) { return zyr::Language::instance().text(key); }

// The dialogs show the shipped English texts.
class DialogTest : public ::testing::Test {
 protected:
  // googletest runs this once before the first test of the suite, so the tests share one loaded
  // language and must not unload it themselves.
  static void SetUpTestSuite() {
    ASSERT_TRUE(zyr::Language::instance().loadWithLocale(zyr::Language::kEnglish,
                                                         QString::fromUtf8(MOVANTA_RESOURCES_DIR), QString(), "en_US"));
    // One literal text is read back. Many tests compare a label with text(key), and both sides
    // would agree on a wrong value if the lookup gave something other than the shipped English.
    ASSERT_EQ(text("IDCS_OK"), QStringLiteral("OK"));
  }
  // The Language instance is a singleton that outlives the suite, so it is emptied here and the
  // next suite loads what it needs.
  static void TearDownTestSuite() { zyr::Language::instance().unload(); }
};

// Finds a descendant by type and object name, at any depth. The check is an EXPECT because ASSERT
// can only be used in functions that return void. The object names are therefore part of what the
// tests rely on: renaming one in a dialog breaks them here.
template <typename T>
T* child(QWidget* window, const char* name) {
  T* found = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The text of a message dialog's lines in use, joined again.
// The message as the user reads it: the lines of the shipped English texts break between words, so each break
// stands for a space.
QString shownText(QWidget* message) {
  // Reads line0 up to lineCount() - 1 and leaves out the labels not in use. Two lines "The gateway
  // lies outside the address" and "range." come back as one sentence. The cast is unchecked, so
  // the argument must be a CMessageDlg. Text cut with an ellipsis would not equal its original.
  QStringList lines;
  const int count = static_cast<CMessageDlg*>(message)->lineCount();
  for (int i = 0; i < count; ++i) {
    lines << message->findChild<ZYRLabel*>(QStringLiteral("line%1").arg(i))->text();
  }
  return lines.join(QLatin1Char(' '));
}

// A user and password typed into a CModifyDlg and OK clicked. When the dialog refuses them, its
// message (judged by isWarning) is answered with answerButton and the fields it shows afterwards
// are read before it is cancelled.
struct CredentialsAttempt {
  // Copied from the driver after exec() has returned, so a test can tell a run that followed its
  // script from one that ended some other way.
  bool driven = false;
  // Starts at 0, which is also the value of QDialog::Rejected, so a refused row needs driven and
  // warned as well to prove anything.
  int result = 0;
  // Stays false when the message step does not run or when isWarning finds the wrong kind of
  // message.
  bool warned = false;
  QString fieldsAfterWarning;  // "user|password"
};

// Builds the whole script before the dialog runs. The steps capture the parameters and attempt by
// reference, which holds because they run inside the exec() call below, while this function is
// still active.
CredentialsAttempt typeCredentials(CModifyDlg& dialog, const QString& user, const QString& typed, bool refused,
                                   const std::function<bool(QWidget*)>& isWarning, const char* answerButton) {
  CredentialsAttempt attempt;
  std::vector<ModalDriver::Step> steps{{"CModifyDlg", [&](QWidget* w) {
                                          child<QLineEdit>(w, "userEdit")->setText(user);
                                          child<QLineEdit>(w, "passwordEdit")->setText(typed);
                                          clickChild(w, "okButton");
                                        }}};
  // The row's expectation decides the length of the script, not what the dialog does. An accepted
  // attempt has one step and exec() ends with OK. A refused one has three: fill in, answer the
  // message, then read the fields and cancel.
  if (refused) {
    // The message runs inside the exec() of the CModifyDlg, which is still open beneath it and
    // comes back as the window of the next step.
    steps.push_back({"CMessageDlg", [&](QWidget* w) {
                       attempt.warned = isWarning(w);
                       clickChild(w, answerButton);
                     }});
    steps.push_back({"CModifyDlg", [&](QWidget* w) {
                       attempt.fieldsAfterWarning =
                           child<QLineEdit>(w, "userEdit")->text() + "|" + child<QLineEdit>(w, "passwordEdit")->text();
                       // After a refusal the dialog stays open, so without this click exec() would
                       // not return.
                       clickChild(w, "cancelButton");
                     }});
  }
  // The driver has to exist before exec(), because no line of this function runs again until the
  // dialog has closed.
  ModalDriver driver(std::move(steps));
  attempt.result = dialog.exec();
  attempt.driven = driver.done();
  return attempt;
}

// Children report isVisible() only once their window is shown, so tests of visibility call this
// first. A failing ASSERT leaves just this helper; the calling test carries on with the failure
// recorded.
void showAndWait(QWidget* window) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

// ---- Wrapping ----

QString repeat(const char* unit, int count) { return QString::fromUtf8(unit).repeated(count); }

// Lies between U+4E00 and U+9FA5, the range whose characters count two units, so 20 of them make
// the 40 units of a full line.
const QString kIdeograph = QStringLiteral("汉");
// Lies above U+FFFF, so QString stores it as two QChars, a high and a low surrogate. Wrapping
// works on QChars and must keep the two together.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Sums the widths per QChar, not per visible character: 39 letters and one ideograph give 39 + 2 =
// 41, and a surrogate pair is added up from its two halves.
int units(const QString& line) {
  int n = 0;
  for (QChar c : line) n += CMessageDlg::displayWidth(c);
  return n;
}

// One input with the exact lines expected from it; name is printed when a check fails.
struct WrapRow {
  const char* name;
  QString text;
  QStringList lines;
};

// The width rows rest on one rule: a line takes characters while it holds fewer than 40 units, so
// its last one may carry it to 41. After 39 letters an ideograph still goes on the line (39 + 2 =
// 41) and the "b" behind it starts the next. After 40 letters the line is full and the 41st letter
// stands alone.
std::vector<WrapRow> wrapRows() {
  // Has no space or hyphen, so it offers no place to break between words and can only be cut
  // between characters.
  const QString a40 = repeat("a", 40);
  // Also the base of the comma row. Twenty ideographs fill the line and a full-width comma
  // follows, which may not start a line. The last ideograph therefore moves down with it: 19 on
  // the first line, then ideograph, comma and the rest.
  const QString cjk20 = kIdeograph.repeated(20);
  // A single character, U+2026, not three dots, so it takes the place of one letter at the end of
  // a full line.
  const QString ellipsis = QString(QChar(0x2026));
  // When text is left over after five lines, the fifth ends with the ellipsis. Of 201 letters four
  // lines take 160, and the fifth keeps 39 plus the ellipsis. A pair at the end goes as a whole:
  // 38 letters and the smiley become 38 letters and the ellipsis. A line with room loses nothing:
  // "5" becomes "5" plus the ellipsis. At a word break the spaces vanish: 13 times "ab " and
  // "abcd" would pass 40 units inside "abcd", so the first line ends after 38 and "abcd" moves
  // down whole.
  return {
      {"empty", QString(), {}},
      {"short", QStringLiteral("Device offline"), {QStringLiteral("Device offline")}},
      {"ascii 40 fills one line", a40, {a40}},
      {"ascii 41 puts the last alone", a40 + "b", {a40, QStringLiteral("b")}},
      {"cjk 20 fills one line", cjk20, {cjk20}},
      {"cjk 21 puts the last alone", cjk20 + kIdeograph, {cjk20, kIdeograph}},
      {"an ideograph that reaches 41 stays", repeat("a", 39) + kIdeograph + "b", {repeat("a", 39) + kIdeograph, "b"}},
      {"full-width comma counts two", repeat("a", 38) + QStringLiteral("，") + "b", {repeat("a", 38) + "，", "b"}},
      {"kana counts one", QStringLiteral("ア").repeated(41), {QStringLiteral("ア").repeated(40), QStringLiteral("ア")}},
      {"line feed breaks", QStringLiteral("first\nsecond"), {QStringLiteral("first"), QStringLiteral("second")}},
      {"windows line end breaks once", QStringLiteral("first\r\nsecond"), {"first", "second"}},
      {"blank line kept", QStringLiteral("a\n\nb"), {"a", "", "b"}},
      {"line feed after a full line adds no blank line", a40 + "\nb", {a40, "b"}},
      {"trailing line feeds dropped", QStringLiteral("done\n\n"), {"done"}},
      {"surrogate pair not split at the limit", repeat("a", 39) + kSmiley + "b", {repeat("a", 39) + kSmiley, "b"}},
      {"surrogate pair filling the line", repeat("a", 38) + kSmiley + "b", {repeat("a", 38) + kSmiley, "b"}},
      {"five full lines, no ellipsis", repeat("a", 200), {a40, a40, a40, a40, a40}},
      {"one more ends the fifth line with an ellipsis",
       repeat("a", 201),
       {a40, a40, a40, a40, repeat("a", 39) + ellipsis}},
      {"300 ascii", repeat("a", 300), {a40, a40, a40, a40, repeat("a", 39) + ellipsis}},
      {"300 cjk", kIdeograph.repeated(300), {cjk20, cjk20, cjk20, cjk20, kIdeograph.repeated(19) + ellipsis}},
      {"ellipsis does not split a pair",
       repeat("a", 160) + repeat("a", 38) + kSmiley + "tail",
       {a40, a40, a40, a40, repeat("a", 38) + ellipsis}},
      {"sixth short line", QStringLiteral("1\n2\n3\n4\n5\n6"), {"1", "2", "3", "4", "5" + ellipsis}},
      {"english breaks between words",
       QStringLiteral("The gateway lies outside the address range."),
       {"The gateway lies outside the address", "range."}},
      {"the spaces at a break are dropped",
       repeat("ab ", 13) + "abcd",
       {repeat("ab ", 12) + "ab", QStringLiteral("abcd")}},
      {"a full line ending before a space breaks there", a40 + "  next", {a40, QStringLiteral("next")}},
      {"after a hyphen", repeat("a", 36) + "-well", {repeat("a", 36) + "-", QStringLiteral("well")}},
      {"a word longer than a line is cut between characters",
       QStringLiteral("x ") + repeat("a", 45),
       {QStringLiteral("x"), a40, QStringLiteral("aaaaa")}},
      {"leading spaces are not a break", QStringLiteral("  ") + repeat("a", 45), {"  " + repeat("a", 38), "aaaaaaa"}},
      {"chinese breaks between characters, never before a full-width comma",
       kIdeograph.repeated(20) + QStringLiteral("，好"),
       {kIdeograph.repeated(19), kIdeograph + QStringLiteral("，好")}},
      {"chinese and english mixed",
       QStringLiteral("升级失败，设备没有回应。The device did not answer"),
       {QStringLiteral("升级失败，设备没有回应。The device did"), QStringLiteral("not answer")}},
      {"words on the fifth line, then the ellipsis",
       repeat("word ", 50),
       {repeat("word ", 7) + "word", repeat("word ", 7) + "word", repeat("word ", 7) + "word",
        repeat("word ", 7) + "word", repeat("word ", 7) + "word" + ellipsis}},
  };
}

TEST(CMessageDlgWrapTest, CutsTextIntoAtMostFiveLines) {
  for (const WrapRow& row : wrapRows()) {
    // wrapLines() is static and needs neither a window nor a loaded language, which is why these
    // tests stand outside the DialogTest fixture.
    const QStringList lines = CMessageDlg::wrapLines(row.text);
    EXPECT_EQ(lines, row.lines) << row.name;
    // From here on the checks are rules that hold for every row. They also guard a new row whose
    // expected lines were written down wrongly.
    EXPECT_LE(lines.size(), CMessageDlg::kMaxLines) << row.name;
    for (const QString& line : lines) {
      // The extra unit allows for a two-unit character that starts when 39 units are taken and
      // ends at 41.
      EXPECT_LE(units(line), CMessageDlg::kLineWidthUnits + 1) << row.name;
      // Blank lines are legal results, as in "a\n\nb", but back() and front() must not be called
      // on an empty string.
      if (line.isEmpty()) continue;
      // A high surrogate at the end of a line, or a low one at the start, would mean that a pair
      // was cut in two and neither half could be drawn.
      EXPECT_FALSE(line.back().isHighSurrogate()) << row.name;
      EXPECT_FALSE(line.front().isLowSurrogate()) << row.name;
    }
  }
}

// English messages as the program shows them: a line never ends inside a word that would have fitted on it, and
// the words come through in order with single spaces.
TEST(CMessageDlgWrapTest, EnglishLinesAreFilledWithWholeWords) {
  // These texts use single spaces, hold no line feeds and fit into five lines. The join below
  // gives the original back only under these conditions, so a new text has to meet them too.
  const QString texts[] = {
      QStringLiteral("The device did not answer the upgrade request within 60 seconds; check its network cable and "
                     "power, then try again."),
      QStringLiteral("The gateway lies outside the address range of the new IP address and mask."),
      QStringLiteral("Incomplete information: fill in the user name and the password before you press OK."),
  };
  // The loop variable hides the lookup function of the same name inside this loop.
  for (const QString& text : texts) {
    const QStringList lines = CMessageDlg::wrapLines(text);
    ASSERT_LE(lines.size(), CMessageDlg::kMaxLines) << text.toStdString();
    // Wrapping drops the space at a break and join() puts one back, so equality shows that no word
    // was lost, doubled, moved or cut.
    EXPECT_EQ(lines.join(' '), text) << text.toStdString();
    // Stops before the last line, which may be as short as it likes because no word follows it.
    for (int i = 0; i + 1 < lines.size(); ++i) {
      const QString nextWord = lines[i + 1].section(' ', 0, 0);
      // A line counts as filled when one space and the next word would no longer fit. "The gateway
      // lies outside the address" has 36 units and "range" has 5, so 36 + 1 + 5 = 42 exceeds 40
      // and the break is right.
      EXPECT_GT(units(lines[i]) + 1 + units(nextWord), CMessageDlg::kLineWidthUnits)
          << "\"" << nextWord.toStdString() << "\" fits after \"" << lines[i].toStdString() << "\"";
      EXPECT_FALSE(lines[i].endsWith(' ')) << lines[i].toStdString();
      EXPECT_FALSE(lines[i + 1].startsWith(' ')) << lines[i + 1].toStdString();
    }
  }
}

TEST(CMessageDlgWrapTest, DisplayWidths) {
  // The rows test both edges of the ideograph range: U+4E00 and U+9FA5 count two, their outer
  // neighbours U+4DFF and U+9FA6 count one. Punctuation goes by single characters and not by
  // block: U+FF1A counts two, the next one, U+FF1B, counts one. Kana, Hangul and a lone high
  // surrogate count one.
  const struct {
    char16_t c;
    int width;
  } rows[] = {{u'a', 1},   {u'\n', 1},  {0x4E00, 2}, {0x9FA5, 2}, {0x9FA6, 1}, {0x4DFF, 1}, {0xFF0C, 2},
              {0x3002, 2}, {0xFF01, 2}, {0xFF1A, 2}, {0xFF1B, 1}, {0x30A2, 1}, {0xAC00, 1}, {0xD83D, 1}};
  // The cast prints the code as a number, since several of these characters would be unreadable in
  // a failure message.
  for (const auto& row : rows) EXPECT_EQ(CMessageDlg::displayWidth(QChar(row.c)), row.width) << int(row.c);
}

// ---- The message dialog ----

TEST_F(DialogTest, MessageLinesAreCentredOnTheirBlock) {
  // Starts at 0 on purpose: joining no parts gives an empty message, which must leave every line
  // label hidden and lineCount() at 0.
  for (int n = 0; n <= CMessageDlg::kMaxLines; ++n) {
    CMessageDlg dialog;
    QStringList parts;
    for (int i = 0; i < n; ++i) parts << QStringLiteral("line %1").arg(i);
    dialog.setMessage(text("IDCS_TIPS"), QString::fromLatin1(kInformationIconPath), parts.join('\n'),
                      MessageButtons::Ok);
    showAndWait(&dialog);
    EXPECT_EQ(dialog.size(), QSize(365, 203));
    EXPECT_EQ(dialog.lineCount(), n);
    for (int i = 0; i < CMessageDlg::kMaxLines; ++i) {
      auto* line = child<ZYRLabel>(&dialog, QStringLiteral("line%1").arg(i).toLatin1().constData());
      // All kMaxLines labels exist whatever the message is; the ones past the text are hidden, not
      // removed.
      EXPECT_EQ(line->isVisible(), i < n) << n << " lines, label " << i;
      if (i < n) {
        // Rows are 20 pixels high and the block is centred on y = 103, so it starts at 103 - 10 *
        // n. One line stands at 93; five lines start at 53 and the last stands at 53 + 80 = 133.
        EXPECT_EQ(line->geometry(), QRect(79, 103 - 10 * n + 20 * i, 270, 20)) << n << " lines, label " << i;
        EXPECT_EQ(line->text(), parts[i]);
      }
    }
    EXPECT_EQ(child<ZYRLabel>(&dialog, "titleLabel")->geometry(), QRect(0, 0, 365, 46));
    EXPECT_EQ(child<ZYRButton>(&dialog, "closeButton")->geometry(), QRect(328, 3, 34, 40));
    EXPECT_EQ(child<ZYRLabel>(&dialog, "iconLabel")->geometry(), QRect(25, 82, 47, 47));
  }
}

TEST_F(DialogTest, TheCallerChoosesYesNoWhateverTheTitle) {
  // The warning title comes with both button sets and the icon is the same in every row, so
  // neither of them can be what decides the buttons.
  const struct {
    const char* titleKey;
    MessageButtons buttons;
  } rows[] = {{"IDCS_WARNING", MessageButtons::YesNo},
              {"IDCS_WARNING", MessageButtons::Ok},
              {"IDCS_ERROR", MessageButtons::YesNo},
              {"IDCS_TIPS", MessageButtons::Ok}};
  for (const auto& row : rows) {
    CMessageDlg dialog;
    dialog.setMessage(text(row.titleKey), QString::fromLatin1(kWarningIconPath), QStringLiteral("text"), row.buttons);
    // Needed before the visibility checks below: children of a window that is not shown report
    // isVisible() as false, whichever buttons were chosen.
    showAndWait(&dialog);
    const bool question = row.buttons == MessageButtons::YesNo;
    EXPECT_EQ(dialog.isQuestion(), question);
    EXPECT_EQ(child<ZYRLabel>(&dialog, "titleLabel")->text(), text(row.titleKey));
    auto* ok = child<ZYRButton>(&dialog, "okButton");
    auto* yes = child<ZYRButton>(&dialog, "yesButton");
    auto* no = child<ZYRButton>(&dialog, "noButton");
    EXPECT_EQ(ok->isVisible(), !question) << row.titleKey;
    EXPECT_EQ(yes->isVisible(), question) << row.titleKey;
    EXPECT_EQ(no->isVisible(), question) << row.titleKey;
    if (question) {
      EXPECT_EQ(yes->geometry(), QRect(168, 160, 84, 30));
      EXPECT_EQ(no->geometry(), QRect(268, 160, 84, 30));
      EXPECT_EQ(yes->text(), QStringLiteral("Yes"));
      EXPECT_EQ(no->text(), QStringLiteral("No"));
    } else {
      // The same place as the No button. The two can share it because OK belongs to the plain
      // message and No to the question, and they are not visible together.
      EXPECT_EQ(ok->geometry(), QRect(268, 160, 84, 30));
      EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    }
  }
}

TEST_F(DialogTest, MessageTextIsShownAsPlainText) {
  CMessageDlg dialog;
  dialog.setMessage(text("IDCS_ERROR"), QString::fromLatin1(kErrorIconPath), QStringLiteral("<b>cam</b> & <img>"),
                    MessageButtons::Ok);
  // The format has to be checked as well as the text, because QLabel::text() returns the string as
  // it was set even when the label would draw it as rich text. The message is short enough to
  // stand on line0 alone.
  EXPECT_EQ(child<ZYRLabel>(&dialog, "line0")->textFormat(), Qt::PlainText);
  EXPECT_EQ(child<ZYRLabel>(&dialog, "line0")->text(), QStringLiteral("<b>cam</b> & <img>"));
}

TEST_F(DialogTest, IconIsScaledIntoItsSquare) {
  // The last path names no existing resource. The dialog must then leave the icon empty and still
  // take the message.
  const struct {
    const char* path;
    bool loads;
  } rows[] = {{kSuccessIconPath, true}, {kErrorIconPath, true}, {":/skin/no-such-icon.png", false}};
  for (const auto& row : rows) {
    CMessageDlg dialog;
    dialog.setMessage(text("IDCS_TIPS"), QString::fromLatin1(row.path), QStringLiteral("x"), MessageButtons::Ok);
    const QPixmap icon = child<ZYRLabel>(&dialog, "iconLabel")->pixmap();
    EXPECT_EQ(icon.isNull(), !row.loads) << row.path;
    if (row.loads) {
      // 47 pixels is also the width and height of iconLabel, so the scaled picture fills its label
      // exactly.
      EXPECT_EQ(icon.size(), QSize(47, 47)) << row.path;
    }
  }
}

TEST_F(DialogTest, MessageExecResults) {
  // The two positive buttons give Accepted. No, the close button and Escape give Rejected, so a
  // caller of showMessage() cannot tell an answered No from a closed window.
  const struct {
    const char* name;
    MessageButtons buttons;
    std::function<void(QWidget*)> act;
    int result;
  } rows[] = {
      {"OK", MessageButtons::Ok, [](QWidget* w) { clickChild(w, "okButton"); }, QDialog::Accepted},
      {"Yes", MessageButtons::YesNo, [](QWidget* w) { clickChild(w, "yesButton"); }, QDialog::Accepted},
      {"No", MessageButtons::YesNo, [](QWidget* w) { clickChild(w, "noButton"); }, QDialog::Rejected},
      {"close button", MessageButtons::Ok, [](QWidget* w) { clickChild(w, "closeButton"); }, QDialog::Rejected},
      {"Escape", MessageButtons::YesNo, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, QDialog::Rejected},
  };
  for (const auto& row : rows) {
    // Has to be set up before showMessage(), which runs the dialog itself and returns only once it
    // is closed.
    ModalDriver driver({{"CMessageDlg", row.act}});
    const int result = CMessageDlg::showMessage(nullptr, text("IDCS_WARNING"), QString::fromLatin1(kWarningIconPath),
                                                QStringLiteral("Continue?"), row.buttons);
    EXPECT_TRUE(driver.done()) << row.name;
    EXPECT_EQ(result, row.result) << row.name;
  }
}

// sendEvent() delivers the event at once and without the real pointer, so positions are exact and
// the result can be checked on the next line. button is the one that caused the event, buttons are
// those held during it: a move has Qt::NoButton with held buttons, a release names its button with
// none held.
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
  const QPointF local = target->mapFromGlobal(QPointF(global));
  QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

TEST_F(DialogTest, DragsOnlyByTheTitleBarWithTheLeftButton) {
  // pressY 45 and 46 are the two sides of the title bar's lower edge, since the bar takes rows 0
  // to 45. In the last row the press is a proper left click, but a move with a second button held
  // must not drag.
  const struct {
    const char* name;
    int pressY;
    Qt::MouseButton pressButton;
    Qt::MouseButtons moveButtons;
    bool moves;
  } rows[] = {
      {"title bar", 20, Qt::LeftButton, Qt::LeftButton, true},
      {"last title row", 45, Qt::LeftButton, Qt::LeftButton, true},
      {"below the title bar", 46, Qt::LeftButton, Qt::LeftButton, false},
      {"right button", 20, Qt::RightButton, Qt::RightButton, false},
      {"left and right held", 20, Qt::LeftButton, Qt::LeftButton | Qt::RightButton, false},
  };
  for (const auto& row : rows) {
    CMessageDlg dialog;
    dialog.setMessage(text("IDCS_TIPS"), QString::fromLatin1(kInformationIconPath), QStringLiteral("x"),
                      MessageButtons::Ok);
    dialog.move(200, 150);
    showAndWait(&dialog);
    // Read back after showing, because the window system may have put the window somewhere other
    // than the place asked for.
    const QPoint start = dialog.pos();
    // The press lands on the title label, which passes it to the dialog as a click on the bar would.
    QWidget* target = row.pressY < FramelessDialog::kTitleHeight ? static_cast<QWidget*>(dialog.titleLabel())
                                                                 : static_cast<QWidget*>(&dialog);
    // Worked out once, before the drag. The dialog moves under the pointer, so mapping the same
    // local point again later would give a different global one.
    const QPoint press = dialog.mapToGlobal(QPoint(120, row.pressY));
    sendMouse(target, QEvent::MouseButtonPress, press, row.pressButton, row.pressButton);
    // Sent to the dialog even when the press went to the label, as the drag is followed by the
    // dialog itself.
    sendMouse(&dialog, QEvent::MouseMove, press + QPoint(30, 40), Qt::NoButton, row.moveButtons);
    EXPECT_EQ(dialog.pos(), row.moves ? start + QPoint(30, 40) : start) << row.name;
    sendMouse(&dialog, QEvent::MouseButtonRelease, press + QPoint(30, 40), row.pressButton, Qt::NoButton);
    // Must hold for the rows that never started a drag as well.
    EXPECT_FALSE(dialog.isDragging()) << row.name;
    // A move after the release leaves the dialog where it is.
    const QPoint released = dialog.pos();
    // The event still claims that the left button is held, so nothing but the ended drag keeps the
    // dialog in place.
    sendMouse(&dialog, QEvent::MouseMove, press + QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(dialog.pos(), released) << row.name;
  }
}

// ---- Message boxes ----

TEST_F(DialogTest, MessageBoxesShowTheirIconAndTranslatedButtons) {
  using Function = int (*)(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons);
  const struct {
    Function function;
    QMessageBox::Icon icon;
  } rows[] = {{messageBoxInformation, QMessageBox::Information},
              {messageBoxQuestion, QMessageBox::Question},
              {messageBoxWarning, QMessageBox::Warning},
              {messageBoxCritical, QMessageBox::Critical}};
  for (const auto& row : rows) {
    // No row expects NoIcon, so a step that did not run shows up as a wrong icon.
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QString seenTitle, seenText, seenOk, seenNo;
    // Everything is copied out here, while the box is open; the calling function returns nothing
    // but the number of the clicked button.
    ModalDriver driver({{"QMessageBox", [&](QWidget* w) {
                           auto* box = static_cast<QMessageBox*>(w);
                           seenIcon = box->icon();
                           seenTitle = box->windowTitle();
                           seenText = box->text();
                           seenOk = box->button(QMessageBox::Ok)->text();
                           seenNo = box->button(QMessageBox::No)->text();
                           // Closes the box, and with it ends the blocking call below. Clicking
                           // No, not Ok, shows that the result follows the button pressed.
                           box->button(QMessageBox::No)->click();
                         }}});
    const int result = row.function(nullptr, QStringLiteral("Movanta"), QStringLiteral("<i>already running</i>"),
                                    QMessageBox::Ok | QMessageBox::No);
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(result, QMessageBox::No);
    EXPECT_EQ(seenIcon, row.icon);
    EXPECT_EQ(seenTitle, QStringLiteral("Movanta"));
    EXPECT_EQ(seenText, QStringLiteral("<i>already running</i>"));
    EXPECT_EQ(seenOk, QStringLiteral("OK"));
    EXPECT_EQ(seenNo, QStringLiteral("No"));
  }
  // With a single button there is no No to click, so this run shows that Ok is passed through too.
  ModalDriver okDriver(
      {{"QMessageBox", [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); }}});
  EXPECT_EQ(messageBoxWarning(nullptr, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok), QMessageBox::Ok);
}

// ---- About ----

TEST_F(DialogTest, AboutShowsTheBuildsVersionAndDate) {
  CAboutDlg dialog;
  const QStringList lines = dialog.lineTexts();
  // An ASSERT, because the lines are indexed directly below.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], QStringLiteral("Name : Movanta"));
  // The project version of the build, four numbers.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")).match(zyr::programVersion()).hasMatch())
      << zyr::programVersion().toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("Version : ") + zyr::programVersion());
  // Matches a single space and a day without padding or leading zero. The comparison with
  // buildDate() below would accept any form that function returned, so the form needs its own
  // check.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^Date : [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}$")).match(lines[2]).hasMatch())
      << lines[2].toStdString();
  EXPECT_EQ(lines[2], QStringLiteral("Date : ") + zyr::buildDate());
  EXPECT_EQ(lines[3], text("IDCS_COPYRIGHT"));
  showAndWait(&dialog);
  EXPECT_EQ(dialog.size(), QSize(400, 220));
  EXPECT_EQ(child<QLabel>(&dialog, "logoLabel")->geometry(), QRect(40, 86, 60, 60));
  const QRect ok(303, 177, 84, 30);
  EXPECT_EQ(child<ZYRButton>(&dialog, "okButton")->geometry(), ok);
  for (int i = 0; i < 4; ++i) {
    auto* line = child<ZYRLabel>(&dialog, QStringLiteral("line%1").arg(i).toLatin1().constData());
    EXPECT_EQ(line->geometry(), QRect(120, 56 + 26 * i, 264, 26)) << i;
    // Clear of the logo, of the 6-pixel side border and of the OK button, with the whole text inside.
    EXPECT_GE(line->x(), 40 + 60 + 20) << i;
    // QRect::right() and bottom() name the last pixel inside: 120 + 264 - 1 = 383 against a limit
    // of 384. The fourth line ends at 56 + 78 + 26 - 1 = 159, against 177 - 10 = 167 above the
    // button.
    EXPECT_LE(line->geometry().right(), 400 - 6 - 10) << i;
    EXPECT_LE(line->geometry().bottom(), ok.top() - 10) << i;
    // The text width depends on the font of the machine, so it is measured here and not taken from
    // a fixed number.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width()) << line->text().toStdString();
  }
  EXPECT_EQ(child<ZYRLabel>(&dialog, "titleLabel")->text(), text("IDCS_ABOUT_TOOL"));
}

TEST_F(DialogTest, AboutClosesByOkCloseButtonAndEscape) {
  // The three ways out are checked for closing the dialog. The value of exec() is left aside,
  // since an about box has no answer to report.
  const std::function<void(QWidget*)> acts[] = {
      [](QWidget* w) { clickChild(w, "okButton"); },
      [](QWidget* w) { clickChild(w, "closeButton"); },
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
  };
  for (const auto& act : acts) {
    CAboutDlg dialog;
    ModalDriver driver({{"CAboutDlg", act}});
    dialog.exec();
    EXPECT_TRUE(driver.done());
    EXPECT_FALSE(dialog.isVisible());
  }
}

// ---- Device credentials ----

TEST_F(DialogTest, CredentialsDialogNeverHoldsTheStoredPassword) {
  // The constructor gets a user name and a flag saying that a password exists, not the password
  // itself. The field therefore starts empty and a placeholder tells the user that leaving it so
  // keeps the current one.
  CModifyDlg dialog(QStringLiteral("admin"), true);
  showAndWait(&dialog);
  auto* user = child<QLineEdit>(&dialog, "userEdit");
  auto* password = child<QLineEdit>(&dialog, "passwordEdit");
  auto* show = child<QCheckBox>(&dialog, "showPasswordBox");
  EXPECT_EQ(user->text(), QStringLiteral("admin"));
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_EQ(password->placeholderText(), text("IDCS_PWD_KEEP_CURRENT"));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(show->isChecked());
  QTest::keyClicks(password, QStringLiteral("Typed1!"));
  show->setChecked(true);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  // displayText() is what the edit paints, masked in Password mode, so this proves that the typed
  // characters can be read while the box is checked.
  EXPECT_EQ(password->displayText(), QStringLiteral("Typed1!"));
  show->setChecked(false);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(user->geometry(), QRect(130, 75, 200, 30));
  EXPECT_EQ(password->geometry(), QRect(130, 125, 200, 30));
  EXPECT_EQ(show->geometry(), QRect(130, 165, 200, 20));
  EXPECT_EQ(child<ZYRButton>(&dialog, "okButton")->geometry(), QRect(209, 197, 84, 30));
  EXPECT_EQ(child<ZYRButton>(&dialog, "cancelButton")->geometry(), QRect(303, 197, 84, 30));
}

TEST_F(DialogTest, CredentialsDialogWithoutAPasswordShowsNoHint) {
  // Without a stored password there is nothing to keep, so the hint would mislead; an empty field
  // is refused in this case.
  CModifyDlg dialog(QStringLiteral("admin"), false);
  EXPECT_TRUE(child<QLineEdit>(&dialog, "passwordEdit")->placeholderText().isEmpty());
}

TEST_F(DialogTest, CredentialsDialogOk) {
  // hasCurrentPassword decides what an empty password means: with one it is accepted, without one
  // it is incomplete. An empty user is refused either way. The "operator" row differs from the
  // "admin" the dialog starts with, so it shows that the typed name is the one returned.
  const struct {
    const char* name;
    bool hasCurrentPassword;
    QString user;
    QString typed;
    bool accepted;
  } rows[] = {
      {"new password", false, "admin", "Secret1!", true},
      {"empty password keeps the current one", true, "operator", "", true},
      {"new password over a current one", true, "admin", "Other2@", true},
      {"no password at all", false, "admin", "", false},
      {"empty user", true, "", "Secret1!", false},
  };
  for (const auto& row : rows) {
    CModifyDlg dialog(QStringLiteral("admin"), row.hasCurrentPassword);
    // The message for missing input is a question, answered with Yes here; the dialog must stay
    // open even so, with the fields as typed.
    const CredentialsAttempt attempt = typeCredentials(
        dialog, row.user, row.typed, !row.accepted,
        [](QWidget* w) {
          return static_cast<CMessageDlg*>(w)->isQuestion() &&
                 child<ZYRLabel>(w, "titleLabel")->text() == text("IDCS_WARNING") &&
                 shownText(w) == text("IDCS_INCOMPLETE_INFO");
        },
        "yesButton");
    EXPECT_TRUE(attempt.driven) << row.name;
    EXPECT_EQ(attempt.result, row.accepted ? QDialog::Accepted : QDialog::Rejected) << row.name;
    if (row.accepted) {
      // The dialog object outlives its exec(), so the fields can still be read. An empty password
      // comes back empty, and the caller has to take that as keeping the current one.
      QString user, password;
      dialog.getUserAndPassword(user, password);
      EXPECT_EQ(user, row.user) << row.name;
      EXPECT_EQ(password, row.typed) << row.name;
    } else {
      EXPECT_TRUE(attempt.warned) << row.name;
      EXPECT_EQ(attempt.fieldsAfterWarning, row.user + "|" + row.typed) << row.name;
    }
  }
}

// A device's login holds 31 bytes of each; nothing cuts a longer one later, so OK refuses it with
// a message and the dialog stays open with what was typed.
TEST_F(DialogTest, CredentialsDialogRefusesWhatTheDevicesCannotHold) {
  // The limit is on UTF-8 bytes, not characters. A CJK character takes three bytes: ten make 30
  // and pass, eleven make 33 and do not. Eleven characters are well within the 16 the password
  // edit takes, so the byte check at OK is what refuses them.
  const struct {
    const char* name;
    QString user;
    QString typed;
    bool accepted;
  } rows[] = {
      {"31-byte user", QString(31, QLatin1Char('u')), "Secret1!", true},
      {"32-byte user", QString(32, QLatin1Char('u')), "Secret1!", false},
      {"ten CJK characters: 30 bytes", "admin", QString::fromUtf8("密码密码密码密码密码"), true},
      {"eleven CJK characters: 33 bytes", "admin", QString::fromUtf8("密码密码密码密码密码密"), false},
      {"CJK user of 33 bytes", QString::fromUtf8("管理员管理员管理员管理员"), "Secret1!", false},
  };
  for (const auto& row : rows) {
    CModifyDlg dialog(QStringLiteral("admin"), true);
    // Unlike the message for missing input, this one is a plain statement with an OK button, so
    // isWarning demands that it is not a question.
    const CredentialsAttempt attempt = typeCredentials(
        dialog, row.user, row.typed, !row.accepted,
        [](QWidget* w) {
          return !static_cast<CMessageDlg*>(w)->isQuestion() && shownText(w) == text("IDCS_CREDENTIAL_TOO_LONG");
        },
        "okButton");
    EXPECT_TRUE(attempt.driven) << row.name;
    EXPECT_EQ(attempt.result, row.accepted ? QDialog::Accepted : QDialog::Rejected) << row.name;
    if (!row.accepted) {
      EXPECT_TRUE(attempt.warned) << row.name;
      EXPECT_EQ(attempt.fieldsAfterWarning, row.user + "|" + row.typed) << row.name;
    }
  }
}

TEST_F(DialogTest, CredentialsDialogCancelCloseAndEscapeReject) {
  const std::function<void(QWidget*)> acts[] = {
      [](QWidget* w) { clickChild(w, "cancelButton"); },
      [](QWidget* w) { clickChild(w, "closeButton"); },
      [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
  };
  for (const auto& act : acts) {
    CModifyDlg dialog(QStringLiteral("admin"), true);
    ModalDriver driver({{"CModifyDlg", act}});
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(driver.done());
  }
}

TEST_F(DialogTest, PasswordEditsTakeSixteenCharacters) {
  // One character more than the edits take, typed key by key; the seventeenth must be dropped and
  // the first sixteen kept.
  const QString seventeen = QStringLiteral("Abcdefgh1!abcdefg");
  CModifyDlg credentials(QStringLiteral("admin"), false);
  CModExportPwdDlg exportPassword;
  std::vector<QLineEdit*> edits{
      child<QLineEdit>(&credentials, "passwordEdit"), child<QLineEdit>(&exportPassword, "currentEdit"),
      child<QLineEdit>(&exportPassword, "newEdit"), child<QLineEdit>(&exportPassword, "confirmEdit")};
  for (QLineEdit* edit : edits) {
    QTest::keyClicks(edit, seventeen);
    EXPECT_EQ(edit->text(), seventeen.left(16)) << edit->objectName().toStdString();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  }
  auto* user = child<QLineEdit>(&credentials, "userEdit");
  // The dialog was opened with "admin", which would otherwise be counted among the characters
  // below.
  user->clear();
  QTest::keyClicks(user, repeat("u", 40));
  // The user edit does not stop at sixteen. A name that is too long can be typed in full and is
  // refused at OK by its bytes.
  EXPECT_EQ(user->text().size(), 40);
}

// ---- Export password ----

TEST_F(DialogTest, ExportPasswordDialogOk) {
  // Names which message the first OK leads to: none, the question about missing input, or the
  // error about unequal passwords.
  enum class Outcome { Accepted, Incomplete, Differ };
  const struct {
    const char* name;
    QString current, fresh, confirm;
    Outcome outcome;
  } rows[] = {
      {"all filled and equal", "Old1!old", "New2@new", "New2@new", Outcome::Accepted},
      {"current empty", "", "New2@new", "New2@new", Outcome::Incomplete},
      {"confirmation empty", "Old1!old", "New2@new", "", Outcome::Incomplete},
      {"confirmation differs", "Old1!old", "New2@new", "New2@neW", Outcome::Differ},
  };
  for (const auto& row : rows) {
    CModExportPwdDlg dialog;
    // Filled by the message step and compared after exec(), when the message window no longer
    // exists.
    QString messageTitle, messageLine;
    bool messageAsks = false;
    std::vector<ModalDriver::Step> steps{{"CModExportPwdDlg", [&](QWidget* w) {
                                            child<QLineEdit>(w, "currentEdit")->setText(row.current);
                                            child<QLineEdit>(w, "newEdit")->setText(row.fresh);
                                            child<QLineEdit>(w, "confirmEdit")->setText(row.confirm);
                                            clickChild(w, "okButton");
                                          }}};
    // A refused row gets two more steps: answer the message, then correct the fields and press OK
    // again.
    if (row.outcome != Outcome::Accepted) {
      steps.push_back({"CMessageDlg", [&](QWidget* w) {
                         messageAsks = static_cast<CMessageDlg*>(w)->isQuestion();
                         messageTitle = child<ZYRLabel>(w, "titleLabel")->text();
                         messageLine = shownText(w);
                         // The question is answered with No and the error with OK; the next step
                         // expects the dialog to be open after both.
                         clickChild(w, messageAsks ? "noButton" : "okButton");
                       }});
      // Still open with its fields: mend the confirmation and try again.
      steps.push_back({"CModExportPwdDlg", [&](QWidget* w) {
                         EXPECT_EQ(child<QLineEdit>(w, "newEdit")->text(), row.fresh);
                         // All three fields are set again, because the one that was missing or
                         // wrong differs from row to row.
                         child<QLineEdit>(w, "currentEdit")->setText(QStringLiteral("Old1!old"));
                         child<QLineEdit>(w, "newEdit")->setText(QStringLiteral("New2@new"));
                         child<QLineEdit>(w, "confirmEdit")->setText(QStringLiteral("New2@new"));
                         clickChild(w, "okButton");
                       }});
    }
    ModalDriver driver(std::move(steps));
    // Holds for the refused rows too, since their last step mends the input. Every row therefore
    // ends with the same three passwords, and the refusal itself is checked through the message in
    // the switch below.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted) << row.name;
    EXPECT_TRUE(driver.done()) << row.name;
    QString current, fresh, confirm;
    dialog.getPasswords(current, fresh, confirm);
    EXPECT_EQ(QStringList({current, fresh, confirm}), QStringList({"Old1!old", "New2@new", "New2@new"})) << row.name;
    switch (row.outcome) {
      case Outcome::Accepted:
        EXPECT_TRUE(messageTitle.isEmpty()) << row.name;
        break;
      case Outcome::Incomplete:
        EXPECT_TRUE(messageAsks) << row.name;
        EXPECT_EQ(messageTitle, text("IDCS_WARNING")) << row.name;
        EXPECT_EQ(messageLine, text("IDCS_INCOMPLETE_INFO")) << row.name;
        break;
      case Outcome::Differ:
        EXPECT_FALSE(messageAsks) << row.name;
        EXPECT_EQ(messageTitle, text("IDCS_ERROR")) << row.name;
        EXPECT_EQ(messageLine, text("IDCS_PWD_NOT_EQUAL")) << row.name;
        break;
    }
  }
}

TEST_F(DialogTest, ExportPasswordEditsStartRightOfTheWidestLabel) {
  CModExportPwdDlg dialog;
  showAndWait(&dialog);
  EXPECT_EQ(dialog.size(), QSize(400, 300));
  const char* const edits[] = {"currentEdit", "newEdit", "confirmEdit"};
  // Taken from the first edit and then demanded of all three, so the loop proves that they share
  // one left edge without fixing where it lies.
  const int x = child<QLineEdit>(&dialog, edits[0])->x();
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(child<QLineEdit>(&dialog, edits[r])->geometry(), QRect(x, 65 + 35 * r, 200, 30)) << r;
  }
  // An English label is wider than the 60-pixel minimum.
  int widest = 0;
  for (ZYRLabel* label : dialog.findChildren<ZYRLabel*>()) {
    // Picks the labels of the three rows, at y 65, 100 and 135, by their left edge at 60. The
    // title lies above this band and the tips text below it.
    if (label->geometry().y() >= 65 && label->geometry().y() <= 135 && label->x() == 60) {
      widest = qMax(widest, label->fontMetrics().horizontalAdvance(label->text()));
      EXPECT_EQ(label->width(), x - 70);
    }
  }
  // Also fails when the loop found no label at all, as widest would still be 0.
  EXPECT_GT(widest, 60);
  // Labels start at 60 and 10 pixels separate them from the edits, so x = 60 + widest + 10. This
  // is the same sum as the label width of x - 70 above.
  EXPECT_EQ(x, widest + 70);
  auto* tips = child<ZYRLabel>(&dialog, "tipsLabel");
  EXPECT_TRUE(tips->wordWrap());
  EXPECT_EQ(tips->geometry(), QRect(60, 170, 300, tips->heightForWidth(300)));
  EXPECT_GT(tips->height(), 30);
}

// The labels of a dialog's rows, top to bottom, found by their rows' y.
std::vector<ZYRLabel*> rowLabels(QWidget* dialog, std::initializer_list<int> rowsY) {
  // Filled row by row, so the order follows rowsY and not the order in which the children were
  // created. The height of 30 tells row labels from others at the same y.
  std::vector<ZYRLabel*> labels;
  for (int y : rowsY) {
    for (ZYRLabel* label : dialog->findChildren<ZYRLabel*>()) {
      if (label->y() == y && label->height() == 30) labels.push_back(label);
    }
  }
  return labels;
}

TEST_F(DialogTest, CredentialLabelsEndWhereTheEditsBegin) {
  CModifyDlg dialog(QStringLiteral("admin"), true);
  showAndWait(&dialog);
  const std::vector<ZYRLabel*> labels = rowLabels(&dialog, {75, 125});
  // The fixed indexes below need both labels, and a stray third one would make them point at the
  // wrong row.
  ASSERT_EQ(labels.size(), 2u);
  for (ZYRLabel* label : labels) {
    // The last pixel before the edits at x = 130. The edits stay put in this dialog, so a wider
    // label grows to the left, whereas in the export dialog the edits move right.
    EXPECT_EQ(label->geometry().right(), 129) << label->text().toStdString();
    // The text keeps 10 pixels from its edit, also the English "Password" that is wider than 60 pixels.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()) + 10)
        << label->text().toStdString();
    EXPECT_GE(label->width(), 60);
  }
  EXPECT_EQ(labels[1]->text(), QStringLiteral("Password"));
  // Makes sure that the English text really needs more than the minimum; otherwise the width check
  // above would pass with a fixed 60 pixels as well.
  EXPECT_GT(labels[1]->fontMetrics().horizontalAdvance(labels[1]->text()) + 10, 60);
}

// Chinese texts fit the 60-pixel label column, which then stands where the layout puts it without translations.
TEST(DialogChineseTest, LabelsKeepTheirSixtyPixels) {
  // Stands outside DialogTest, whose setup would load English, and so loads and unloads its own
  // language.
  ASSERT_TRUE(zyr::Language::instance().loadWithLocale(zyr::Language::kChineseSimplified,
                                                       QString::fromUtf8(MOVANTA_RESOURCES_DIR), QString(), "zh_CN"));
  {
    CModifyDlg credentials(QStringLiteral("admin"), true);
    showAndWait(&credentials);
    const std::vector<ZYRLabel*> labels = rowLabels(&credentials, {75, 125});
    ASSERT_EQ(labels.size(), 2u);
    // 70 + 60 = 130, where the edits begin: with texts this short the label keeps the minimum
    // width.
    EXPECT_EQ(labels[0]->geometry(), QRect(70, 75, 60, 30));
    EXPECT_EQ(labels[1]->geometry(), QRect(70, 125, 60, 30));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("密码"));

    CModExportPwdDlg exportPassword;
    showAndWait(&exportPassword);
    const char* const edits[] = {"currentEdit", "newEdit", "confirmEdit"};
    for (int r = 0; r < 3; ++r) {
      // By the sum that holds for the English labels, a column of 60 pixels puts the edits at 60 +
      // 60 + 10 = 130.
      EXPECT_EQ(child<QLineEdit>(&exportPassword, edits[r])->geometry(), QRect(130, 65 + 35 * r, 200, 30)) << r;
    }
    for (ZYRLabel* label : rowLabels(&exportPassword, {65, 100, 135})) EXPECT_EQ(label->width(), 60);
  }
  // Both dialogs went out of scope with the block above, so no window is left when the texts are
  // dropped.
  zyr::Language::instance().unload();
}

TEST(MaxLabelWidthTest, TakesTheWidestTextOrTheMinimum) {
  QLabel narrow(QStringLiteral("ab"));
  QLabel wide(QStringLiteral("a considerably wider label text"));
  // A style may change a label's font when it is polished. Doing this first makes the width
  // measured here the one maxLabelWidth() finds.
  wide.ensurePolished();
  const int wideWidth = QFontMetrics(wide.font()).horizontalAdvance(wide.text());
  // The expectations below tell the widest text from the minimum only if the text is wider than
  // 60.
  ASSERT_GT(wideWidth, 60);
  // Without labels the minimum is the answer.
  EXPECT_EQ(maxLabelWidth(60, 0, {}), 60);
  EXPECT_EQ(maxLabelWidth(60, 0, {&narrow}), 60);
  // A null entry is passed over, so a caller may list a label it did not create.
  EXPECT_EQ(maxLabelWidth(60, 0, {&narrow, &wide, nullptr}), wideWidth);
  // The second argument is added to the width of the text: with 5 the result is wideWidth + 5.
  EXPECT_EQ(maxLabelWidth(60, 5, {&wide}), wideWidth + 5);
  // Measuring must leave the label's text as it was.
  EXPECT_EQ(narrow.text(), QStringLiteral("ab"));
}

}  // namespace
