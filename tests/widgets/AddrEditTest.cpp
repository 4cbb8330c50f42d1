/*
 * Drives the IP and MAC address editors as a user and as a program would, and checks focus, part
 * texts, selection, signals and painted pixels. Most tests walk a table of rows, building a new
 * editor for each row so that nothing carries over from one to the next. Tests that need the
 * keyboard focus go through Harness, which shows a real window and must report it active before
 * any key is sent. The tests of setText and of the signals use a bare editor that is not shown,
 * since they work by direct calls alone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "widgets/edits/AddrPartLineEdit.h"
#include "widgets/edits/IpAddrEdit.h"
#include "widgets/edits/MacAddrEdit.h"

namespace {

enum class Kind { Ip, Mac };

const char* kindName(Kind kind) { return kind == Kind::Ip ? "ip" : "mac"; }

// One editor of either kind in an active window, beside a line edit that can take the focus
// away from it. Keys go to whichever widget has the focus, as they do for a user.
class Harness {
 public:
  // Both widgets are children of window_, which deletes them, so the raw pointers stay valid as
  // long as the harness lives. The wait for activation matters because QApplication::focusWidget()
  // gives null while no window of the application is active; tests check active() first for that
  // reason.
  explicit Harness(Kind kind) {
    auto* layout = new QHBoxLayout(&window_);
    if (kind == Kind::Ip) {
      edit_ = new IpAddrEdit(&window_);
    } else {
      edit_ = new MacAddrEdit(&window_);
    }
    edit_->setFixedSize(kind == Kind::Ip ? 200 : 300, 30);
    outside_ = new QLineEdit(&window_);
    layout->addWidget(edit_);
    layout->addWidget(outside_);
    window_.show();
    window_.activateWindow();
    active_ = QTest::qWaitForWindowActive(&window_, 5000);
  }

  bool active() const { return active_; }
  AddrPartsEdit* edit() const { return edit_; }
  QLineEdit* outside() const { return outside_; }
  QLineEdit* part(int i) const { return edit_->partAt(i); }

  void setParts(const std::vector<QString>& texts) {
    // Parts beyond the end of the list are cleared, so an empty list empties the whole editor and
    // {"0a", "1b"} fills the first two of six MAC parts. QLineEdit::setText does not consult the
    // validator, so half-typed values can be put in as well.
    for (int i = 0; i < edit_->partCount(); ++i) {
      part(i)->setText(i < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(i)] : QString());
    }
  }
  std::vector<QString> parts() const {
    std::vector<QString> texts;
    for (int i = 0; i < edit_->partCount(); ++i) texts.push_back(part(i)->text());
    return texts;
  }

  // Focuses a part; a cursor of -1 keeps the selection that focusing gives.
  void focusPart(int i, int cursor) {
    part(i)->setFocus(Qt::OtherFocusReason);
    // Setting the cursor position drops the selection. A row with a cursor of 0 or more therefore
    // edits inside the existing text, while one with -1 types over the selected text.
    if (cursor >= 0) part(i)->setCursorPosition(cursor);
  }
  // -1: nothing has the focus; -2: a widget outside the editor has it.
  int focusedPart() const {
    // Asks the application rather than the parts, so that focus on the line edit beside the editor
    // can be told from no focus at all.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return -1;
    for (int i = 0; i < edit_->partCount(); ++i) {
      if (focus == part(i)) return i;
    }
    return -2;
  }

  // Characters are typed as they stand; {BS}, {L}, {R} are Backspace, Left, Right, and
  // {U+XXXX} types that character as text (a digit of another script, say).
  void type(const QString& keys) {
    for (int i = 0; i < keys.size(); ++i) {
      // The target is looked up again for each key, because the key before it may have moved the
      // focus. With "192.1" the first three digits go to part 0 and the dot already arrives at
      // part 1.
      QWidget* target = QApplication::focusWidget();
      // A failed ASSERT returns from this function only; the calling test goes on to its own
      // checks.
      ASSERT_NE(target, nullptr) << "no focus before key " << i;
      if (keys[i] != '{') {
        QTest::keyClick(target, keys[i].toLatin1());
        continue;
      }
      const int end = static_cast<int>(keys.indexOf('}', i));
      ASSERT_GT(end, i);
      const QString token = keys.mid(i + 1, end - i - 1);
      // The loop's own increment then steps past the closing brace. For "{BS}{L}" the first token
      // ends at index 3, so reading goes on at index 4, the next opening brace.
      i = end;
      if (token == "BS") {
        QTest::keyClick(target, Qt::Key_Backspace);
      } else if (token == "L") {
        QTest::keyClick(target, Qt::Key_Left);
      } else if (token == "R") {
        QTest::keyClick(target, Qt::Key_Right);
      } else if (token.startsWith("U+")) {
        // The digits after "U+" are read as hexadecimal: "0661" becomes the single character
        // U+0661. It is sent as the text of a key event, since keyClick takes a plain char that
        // cannot hold it.
        const QChar ch(token.mid(2).toUShort(nullptr, 16));
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      } else {
        FAIL() << "unknown key token " << token.toStdString();
      }
    }
  }

  void commit(const QString& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // An input method delivers its text in one event and without key presses, so the editor sees
    // "12" or "1." as a whole instead of one character at a time. sendEvent returns after the
    // event was handled, so the result can be checked at once.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
  }

 private:
  // Held by value: its destructor also destroys the editor and the line edit.
  QWidget window_;
  AddrPartsEdit* edit_ = nullptr;
  QLineEdit* outside_ = nullptr;
  bool active_ = false;
};

// Turns a list of parts into one string, so that a comparison covers number, order and content and
// a failure prints readably. Empty parts stay visible: {"10", "", "", ""} gives "10|||".
std::string join(const std::vector<QString>& texts) {
  QStringList list(texts.begin(), texts.end());
  return list.join('|').toStdString();
}

// ---- keys ------------------------------------------------------------------------------------

struct KeyRow {
  const char* what;
  Kind kind;
  // May be shorter than the number of parts; Harness::setParts leaves the rest empty.
  std::vector<QString> start;
  int startPart;
  int startCursor;  // -1: as focusing leaves it (all selected)
  // Written in the notation of Harness::type.
  const char* keys;
  int focusAfter;
  // Must name every part, empty ones too, because the joined strings are compared: a MAC row needs
  // six entries to give the same five bars.
  std::vector<QString> partsAfter;
  // Selected text of the part that has the focus at the end. A part reached by an automatic move
  // or by the separator has its whole text selected, one reached by an arrow key or Backspace has
  // none.
  const char* selectedAfter;
  int cursorAfter;  // -1: not checked
};

// clang-format off
const std::vector<KeyRow> kKeyRows = {
    // typing and automatic advance
    {"ip three digits move on", Kind::Ip, {"", "168", "", ""}, 0, -1, "192", 1, {"192", "168", "", ""}, "168", -1},
    {"ip 25 may take a third digit", Kind::Ip, {"", "168", "", ""}, 0, -1, "25", 0, {"25", "168", "", ""}, "", 2},
    {"ip 26 cannot", Kind::Ip, {"", "168", "", ""}, 0, -1, "26", 1, {"26", "168", "", ""}, "168", -1},
    {"ip 007 moves on", Kind::Ip, {"", "1", "", ""}, 0, -1, "007", 1, {"007", "1", "", ""}, "1", -1},
    {"ip single digit stays", Kind::Ip, {}, 0, -1, "9", 0, {"9", "", "", ""}, "", 1},
    {"ip 256 refused", Kind::Ip, {}, 0, -1, "256", 0, {"25", "", "", ""}, "", 2},
    {"ip letters refused", Kind::Ip, {}, 0, -1, "a1", 0, {"1", "", "", ""}, "", 1},
    {"ip arabic-indic digit refused", Kind::Ip, {}, 0, -1, "{U+0661}{U+0662}", 0, {"", "", "", ""}, "", 0},
    {"ip fullwidth digit refused", Kind::Ip, {}, 0, -1, "{U+FF11}", 0, {"", "", "", ""}, "", 0},
    {"ip a whole address", Kind::Ip, {}, 0, -1, "10.0.0.1", 3, {"10", "0", "0", "1"}, "", 1},
    {"ip last part stays full", Kind::Ip, {}, 3, -1, "2551", 3, {"", "", "", "255"}, "", 3},
    // the dot
    {"ip dot in empty part stays", Kind::Ip, {"", "5", "", ""}, 0, -1, ".", 0, {"", "5", "", ""}, "", 0},
    {"ip dot in filled part moves", Kind::Ip, {"1", "5", "", ""}, 0, 1, ".", 1, {"1", "5", "", ""}, "5", -1},
    {"ip dot in part 3 stays", Kind::Ip, {"1", "2", "3", "4"}, 3, 1, ".", 3, {"1", "2", "3", "4"}, "", 1},
    {"ip dot after advance stays", Kind::Ip, {}, 0, -1, "192.", 1, {"192", "", "", ""}, "", 0},
    // A dot typed right after an automatic move ends the part the editor already ended: it does
    // not move on a second time, into a filled part either.
    {"ip dot after advance into a filled part stays", Kind::Ip, {"", "255", "0", "0"}, 0, -1, "255.", 1,
     {"255", "255", "0", "0"}, "255", -1},
    {"ip a mask typed over a filled one", Kind::Ip, {"255", "255", "0", "0"}, 0, -1, "255.255.255.0", 3,
     {"255", "255", "255", "0"}, "", 1},
    {"ip a second dot after advance moves", Kind::Ip, {"", "255", "0", "0"}, 0, -1, "255..", 2,
     {"255", "255", "0", "0"}, "0", -1},
    {"ip a digit after advance then a dot moves", Kind::Ip, {"", "255", "0", "0"}, 0, -1, "2557.", 2,
     {"255", "7", "0", "0"}, "0", -1},
    // Backspace
    {"ip backspace in empty part 2", Kind::Ip, {"10", "123", "", ""}, 2, -1, "{BS}", 1, {"10", "12", "", ""}, "", 2},
    {"ip backspace twice walks back", Kind::Ip, {"10", "1", "", ""}, 2, -1, "{BS}{BS}", 0, {"1", "", "", ""}, "", 1},
    {"ip backspace in empty part 0", Kind::Ip, {"", "5", "", ""}, 0, -1, "{BS}", 0, {"", "5", "", ""}, "", 0},
    {"ip backspace in filled part", Kind::Ip, {"1", "23", "", ""}, 1, 2, "{BS}", 1, {"1", "2", "", ""}, "", 1},
    // Left and Right
    {"ip left at start of part 2", Kind::Ip, {"1", "23", "4", ""}, 2, 0, "{L}", 1, {"1", "23", "4", ""}, "", 2},
    {"ip left inside part", Kind::Ip, {"1", "23", "", ""}, 1, 2, "{L}", 1, {"1", "23", "", ""}, "", 1},
    {"ip left at start of part 0", Kind::Ip, {"12", "", "", ""}, 0, 0, "{L}", 0, {"12", "", "", ""}, "", 0},
    {"ip right at end of part 1", Kind::Ip, {"1", "23", "45", ""}, 1, 2, "{R}", 2, {"1", "23", "45", ""}, "", 0},
    {"ip right inside part", Kind::Ip, {"1", "23", "", ""}, 1, 0, "{R}", 1, {"1", "23", "", ""}, "", 1},
    {"ip right at end of part 3", Kind::Ip, {"1", "2", "3", "45"}, 3, 2, "{R}", 3, {"1", "2", "3", "45"}, "", 2},

    {"mac two digits move on", Kind::Mac, {"", "1b"}, 0, -1, "0a", 1, {"0a", "1b", "", "", "", ""}, "1b", -1},
    {"mac upper case kept", Kind::Mac, {}, 0, -1, "Fe", 1, {"Fe", "", "", "", "", ""}, "", 0},
    {"mac one digit stays", Kind::Mac, {}, 0, -1, "a", 0, {"a", "", "", "", "", ""}, "", 1},
    {"mac non-hex refused", Kind::Mac, {}, 0, -1, "g-z", 0, {"", "", "", "", "", ""}, "", 0},
    {"mac fullwidth digit refused", Kind::Mac, {}, 0, -1, "{U+FF10}", 0, {"", "", "", "", "", ""}, "", 0},
    {"mac a whole address", Kind::Mac, {}, 0, -1, "0011aabbccdd", 5, {"00", "11", "aa", "bb", "cc", "dd"}, "", 2},
    {"mac last part stays full", Kind::Mac, {}, 5, -1, "ff1", 5, {"", "", "", "", "", "ff"}, "", 2},
    {"mac dot in filled part moves", Kind::Mac, {"a", "bc"}, 0, 1, ".", 1, {"a", "bc", "", "", "", ""}, "bc", -1},
    {"mac dot after advance into a filled part stays", Kind::Mac, {"", "bc"}, 0, -1, "0a.", 1,
     {"0a", "bc", "", "", "", ""}, "bc", -1},
    {"mac dot in empty part stays", Kind::Mac, {"", "bc"}, 0, -1, ".", 0, {"", "bc", "", "", "", ""}, "", 0},
    {"mac colon key does nothing", Kind::Mac, {"a", "bc"}, 0, 1, ":", 0, {"a", "bc", "", "", "", ""}, "", 1},
    {"mac backspace in empty part 3", Kind::Mac, {"00", "11", "22"}, 3, -1,
     "{BS}", 2, {"00", "11", "2", "", "", ""}, "", 1},
    {"mac backspace in empty part 0", Kind::Mac, {"", "11"}, 0, -1, "{BS}", 0, {"", "11", "", "", "", ""}, "", 0},
    {"mac left at start of part 4", Kind::Mac, {"", "", "", "ab", "cd"}, 4, 0,
     "{L}", 3, {"", "", "", "ab", "cd", ""}, "", 2},
    {"mac left at start of part 0", Kind::Mac, {"ab"}, 0, 0, "{L}", 0, {"ab", "", "", "", "", ""}, "", 0},
    {"mac right at end of part 4", Kind::Mac, {"", "", "", "", "cd", "ef"}, 4, 2,
     "{R}", 5, {"", "", "", "", "cd", "ef"}, "", 0},
    {"mac right at end of part 5", Kind::Mac, {"", "", "", "", "", "ef"}, 5, 2,
     "{R}", 5, {"", "", "", "", "", "ef"}, "", 2},
};
// clang-format on

TEST(AddrEditKeys, KeySequencesMoveBetweenParts) {
  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(std::string(kindName(row.kind)) + ": " + row.what);
    // A new editor for each row also drops what the editor remembers about its last automatic
    // move, which decides what a following dot does.
    Harness h(row.kind);
    ASSERT_TRUE(h.active());
    h.setParts(row.start);
    h.focusPart(row.startPart, row.startCursor);
    // Checked before typing, since keys sent to a wrong starting part would make every later
    // expectation misleading.
    ASSERT_EQ(h.focusedPart(), row.startPart);
    h.type(QString::fromUtf8(row.keys));
    EXPECT_EQ(h.focusedPart(), row.focusAfter);
    EXPECT_EQ(join(h.parts()), join(row.partsAfter));
    if (h.focusedPart() >= 0) {
      QLineEdit* focused = h.part(h.focusedPart());
      EXPECT_EQ(focused->selectedText(), QString::fromUtf8(row.selectedAfter));
      // Rows that end with a selected text leave the cursor unchecked, as the selection already
      // says where the user stands.
      if (row.cursorAfter >= 0) {
        EXPECT_EQ(focused->cursorPosition(), row.cursorAfter);
      }
    }
  }
}

// ---- input method ----------------------------------------------------------------------------

struct CommitRow {
  const char* what;
  Kind kind;
  std::vector<QString> start;
  int startPart;
  // Delivered in a single input method event by Harness::commit.
  const char* commit;
  int focusAfter;
  std::vector<QString> partsAfter;
  // Tells two outcomes apart that leave the same text. A separator that is swallowed keeps the
  // selection, as the dot in IP part 3 keeps "4" selected; text that is refused leaves the part's
  // text but drops the selection, as the colon does in an IP part.
  const char* selectedAfter;
};

// clang-format off
const std::vector<CommitRow> kCommitRows = {
    {"ip dot in filled part", Kind::Ip, {"1", "2", "", ""}, 0, ".", 1, {"1", "2", "", ""}, "2"},
    {"ip dot in empty part", Kind::Ip, {"", "2", "", ""}, 0, ".", 0, {"", "2", "", ""}, ""},
    {"ip dot in part 3", Kind::Ip, {"1", "2", "3", "4"}, 3, ".", 3, {"1", "2", "3", "4"}, "4"},
    {"ip colon is not its separator", Kind::Ip, {"1", "2", "", ""}, 0, ":", 0, {"1", "2", "", ""}, ""},
    {"ip a digit with the dot", Kind::Ip, {"1", "2", "", ""}, 0, "1.", 0, {"1", "2", "", ""}, ""},
    {"ip committed digits", Kind::Ip, {"", "", "", ""}, 0, "12", 0, {"12", "", "", ""}, ""},
    {"ip committed fullwidth digit", Kind::Ip, {"", "", "", ""}, 0, "\xef\xbc\x91", 0, {"", "", "", ""}, ""},
    {"mac colon in filled part", Kind::Mac, {"0a", "1b"}, 0, ":", 1, {"0a", "1b", "", "", "", ""}, "1b"},
    {"mac colon in one-digit part", Kind::Mac, {"a", "1b"}, 0, ":", 1, {"a", "1b", "", "", "", ""}, "1b"},
    {"mac colon in empty part", Kind::Mac, {"", "1b"}, 0, ":", 0, {"", "1b", "", "", "", ""}, ""},
    {"mac colon in part 5", Kind::Mac, {"", "", "", "", "", "ff"}, 5, ":", 5, {"", "", "", "", "", "ff"}, "ff"},
    {"mac dot is not its separator", Kind::Mac, {"0a", "1b"}, 0, ".", 0, {"0a", "1b", "", "", "", ""}, ""},
};

// A click into a filled part selects it, as the Tab key and the automatic move do, so that an
// address typed over a filled one replaces it part by part.
TEST(AddrEditMouse, TypingAfterAClickReplacesAFilledAddress) {
  Harness h(Kind::Ip);
  ASSERT_TRUE(h.active());
  h.setParts({"10", "0", "0", "254"});
  // The focus has to start outside, because only a click that brings the focus into a part selects
  // its text.
  h.outside()->setFocus();
  QLineEdit* first = h.part(0);
  QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
  ASSERT_EQ(h.focusedPart(), 0);
  EXPECT_EQ(first->selectedText(), QStringLiteral("10"));
  // 10 could still become 100 to 109, so part 0 waits and the typed dot moves on. Each part
  // entered this way is selected, so its old text is replaced; in the last one 10 takes the place
  // of 254 instead of being added to it.
  h.type("10.0.0.10");
  EXPECT_EQ(join(h.parts()), "10|0|0|10");
  // A click into a part that already has the focus only places the cursor.
  QTest::mouseClick(h.part(3), Qt::LeftButton, Qt::NoModifier, QPoint(1, h.part(3)->height() / 2));
  EXPECT_EQ(h.part(3)->selectedText(), QString());
}

// Each part is a widget of its own and loses the focus on every move, so the editor has to tell a
// move to a sibling part from a real departure. Listeners of editingFinished would otherwise be
// called in the middle of an address.
TEST(AddrEditFocus, LeavingTheEditorEndsTheEditingButMovingBetweenPartsDoesNot) {
  Harness h(Kind::Ip);
  ASSERT_TRUE(h.active());
  // Attached before the first part is focused, so a signal sent on entering would be counted as
  // well.
  QSignalSpy finished(h.edit(), &AddrPartsEdit::editingFinished);
  h.focusPart(0, -1);
  h.type("10.1");
  // Goes from part 1, where typing "10.1" ended, straight to part 3, so the rule is checked for
  // parts that are not neighbours too.
  h.focusPart(3, -1);
  EXPECT_EQ(finished.count(), 0) << "still inside the editor";
  h.outside()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(finished.count(), 1);
}
// clang-format on

TEST(AddrEditInputMethod, CommittedSeparatorMovesOn) {
  for (const CommitRow& row : kCommitRows) {
    SCOPED_TRACE(std::string(kindName(row.kind)) + ": " + row.what);
    Harness h(row.kind);
    ASSERT_TRUE(h.active());
    h.setParts(row.start);
    // Always -1, so a filled part starts with its text selected; CommitRow has no cursor column
    // for that reason.
    h.focusPart(row.startPart, -1);
    h.commit(QString::fromUtf8(row.commit));
    // The separator moves on only when it is the whole committed text, belongs to this kind of
    // editor and the part is filled: "." moves in an IP part holding 1, while "1." and ":" stay.
    EXPECT_EQ(h.focusedPart(), row.focusAfter);
    EXPECT_EQ(join(h.parts()), join(row.partsAfter));
    if (h.focusedPart() >= 0) {
      EXPECT_EQ(h.part(h.focusedPart())->selectedText(), QString::fromUtf8(row.selectedAfter));
    }
  }
}

// ---- setText, text, completeness -------------------------------------------------------------

struct SetTextRow {
  Kind kind;
  const char* input;
  // The value setText() returns. A refused input also empties the editor, so each such row expects
  // an empty text.
  bool accepted;
  const char* text;  // text() afterwards
  bool complete;
  const char* normalized;
};

// clang-format off
const std::vector<SetTextRow> kSetTextRows = {
    {Kind::Ip, "10.1.2.3", true, "10.1.2.3", true, "10.1.2.3"},
    {Kind::Ip, "255.255.255.255", true, "255.255.255.255", true, "255.255.255.255"},
    {Kind::Ip, "0.0.0.0", true, "0.0.0.0", true, "0.0.0.0"},
    {Kind::Ip, "010.001.000.255", true, "010.001.000.255", true, "10.1.0.255"},
    {Kind::Ip, "010.1.1.1", true, "010.1.1.1", true, "10.1.1.1"},
    {Kind::Ip, "192.168.1.300", false, "", false, ""},
    {Kind::Ip, "256.1.1.1", false, "", false, ""},
    {Kind::Ip, "", false, "", false, ""},
    {Kind::Ip, " 1.2.3.4", false, "", false, ""},
    {Kind::Ip, "1.2.3.4 ", false, "", false, ""},
    {Kind::Ip, "1.2.3.4.5", false, "", false, ""},
    {Kind::Ip, "1.2.3", false, "", false, ""},
    {Kind::Ip, "10.0..", false, "", false, ""},
    {Kind::Ip, "1-2-3-4", false, "", false, ""},
    {Kind::Ip, "0001.2.3.4", false, "", false, ""},
    {Kind::Ip, "\xd9\xa1.2.3.4", false, "", false, ""},      // Arabic-Indic one
    {Kind::Ip, "\xef\xbc\x91.2.3.4", false, "", false, ""},  // fullwidth one
    {Kind::Mac, "00:1A:2B:3C:4D:5E", true, "00:1A:2B:3C:4D:5E", true, "00:1A:2B:3C:4D:5E"},
    {Kind::Mac, "00:1a:2b:3c:4d:5e", true, "00:1a:2b:3c:4d:5e", true, "00:1A:2B:3C:4D:5E"},
    {Kind::Mac, "aA:bB:cC:dD:eE:fF", true, "aA:bB:cC:dD:eE:fF", true, "AA:BB:CC:DD:EE:FF"},
    {Kind::Mac, "00-1A-2B-3C-4D-5E", false, "", false, ""},
    {Kind::Mac, "001A2B3C4D5E", false, "", false, ""},
    {Kind::Mac, "00:1A:2B:3C:4D", false, "", false, ""},
    {Kind::Mac, "00:1A:2B:3C:4D:5E:6F", false, "", false, ""},
    {Kind::Mac, "0:1A:2B:3C:4D:5E", false, "", false, ""},
    {Kind::Mac, "00:1A:2B:3C:4D:5G", false, "", false, ""},
    {Kind::Mac, " 00:1A:2B:3C:4D:5E", false, "", false, ""},
    {Kind::Mac, "", false, "", false, ""},
};
// clang-format on

TEST(AddrEditSetText, TakesOnlyWholeAddresses) {
  for (const SetTextRow& row : kSetTextRows) {
    for (bool filledBefore : {false, true}) {
      SCOPED_TRACE(std::string(kindName(row.kind)) + ": \"" + row.input + "\"" + (filledBefore ? " over a value" : ""));
      std::unique_ptr<AddrPartsEdit> edit;
      if (row.kind == Kind::Ip) {
        edit = std::make_unique<IpAddrEdit>();
      } else {
        edit = std::make_unique<MacAddrEdit>();
      }
      if (filledBefore) {
        ASSERT_TRUE(edit->setText(row.kind == Kind::Ip ? "9.9.9.9" : "99:99:99:99:99:99"));
      }
      EXPECT_EQ(edit->setText(QString::fromUtf8(row.input)), row.accepted);
      EXPECT_EQ(edit->text(), QString::fromUtf8(row.text));
      EXPECT_EQ(edit->isComplete(), row.complete);
      EXPECT_EQ(edit->normalizedText(), QString::fromUtf8(row.normalized));
      if (!row.accepted) {
        // text() gives an empty string for an empty editor, without separators, so the parts are
        // also looked at one by one.
        for (int i = 0; i < edit->partCount(); ++i) EXPECT_EQ(edit->partAt(i)->text(), QString()) << i;
      }
    }
  }
}

struct PartialRow {
  Kind kind;
  // Needs one entry for each part, because the test indexes it without a bounds check, unlike
  // Harness::setParts.
  std::vector<QString> parts;
  const char* text;
  // Expected of isComplete(): every part holds a valid value of its kind, so a MAC part with the
  // single digit f does not count.
  bool complete;
  bool zeroed;  // zeroIfIncomplete() gives true
  const char* textAfterZero;
};

TEST(AddrEditSetText, PartialValuesAreNeverComplete) {
  const std::vector<PartialRow> rows = {
      {Kind::Ip, {"", "", "", ""}, "", false, true, "0.0.0.0"},
      {Kind::Ip, {"10", "0", "", ""}, "10.0..", false, true, "0.0.0.0"},
      {Kind::Ip, {"", "", "", "7"}, "...7", false, true, "0.0.0.0"},
      {Kind::Ip, {"1", "2", "3", "4"}, "1.2.3.4", true, false, "1.2.3.4"},
      // A program call bypasses the field's validator; such a value is still not an address.
      {Kind::Ip, {"1", "2", "3", "x"}, "1.2.3.x", false, false, "1.2.3.x"},
      {Kind::Mac, {"", "", "", "", "", ""}, "", false, true, "00:00:00:00:00:00"},
      {Kind::Mac, {"aa", "bb", "cc", "dd", "ee", ""}, "aa:bb:cc:dd:ee:", false, true, "00:00:00:00:00:00"},
      {Kind::Mac, {"aa", "bb", "cc", "dd", "ee", "f"}, "aa:bb:cc:dd:ee:f", false, false, "aa:bb:cc:dd:ee:f"},
      {Kind::Mac, {"aa", "bb", "cc", "dd", "ee", "ff"}, "aa:bb:cc:dd:ee:ff", true, false, "aa:bb:cc:dd:ee:ff"},
  };
  for (const PartialRow& row : rows) {
    SCOPED_TRACE(std::string(kindName(row.kind)) + ": " + join(row.parts));
    std::unique_ptr<AddrPartsEdit> edit;
    if (row.kind == Kind::Ip) {
      edit = std::make_unique<IpAddrEdit>();
    } else {
      edit = std::make_unique<MacAddrEdit>();
    }
    for (int i = 0; i < edit->partCount(); ++i) edit->partAt(i)->setText(row.parts[static_cast<size_t>(i)]);
    EXPECT_EQ(edit->text(), QString::fromUtf8(row.text));
    EXPECT_EQ(edit->isComplete(), row.complete);
    // An empty normalized text is the sign of an incomplete address, so the two must agree in
    // every row.
    EXPECT_EQ(edit->normalizedText().isEmpty(), !row.complete);
    // Comes after the other checks because it may overwrite the parts; only the text is read again
    // afterwards.
    EXPECT_EQ(edit->zeroIfIncomplete(), row.zeroed);
    EXPECT_EQ(edit->text(), QString::fromUtf8(row.textAfterZero));
  }
}

// Valid indexes run from 0 to 3 for IP and from 0 to 5 for MAC; one step outside gives null
// instead of a pointer. The read-only flag set on the editor has to reach its parts, since they
// are the widgets that take the keys.
TEST(AddrEditSetText, PartAccessorsAreBounded) {
  IpAddrEdit ip;
  MacAddrEdit mac;
  EXPECT_EQ(ip.part(-1), nullptr);
  EXPECT_EQ(ip.part(4), nullptr);
  EXPECT_NE(ip.part(3), nullptr);
  EXPECT_EQ(mac.part(6), nullptr);
  EXPECT_NE(mac.part(5), nullptr);
  ip.setReadOnly(true);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ip.part(i)->isReadOnly());
  ip.setReadOnly(false);
  EXPECT_FALSE(ip.part(0)->isReadOnly());
}

// ---- change signals --------------------------------------------------------------------------

struct SignalRow {
  const char* what;
  Kind kind;
  const char* before;  // set first, not recorded; nullptr: empty editor
  std::function<void(AddrPartsEdit&)> action;
  // The texts each signal must carry, one for each part that changes, from left to right. An empty
  // list means that no signal may come.
  std::vector<QString> joined;
};

TEST(AddrEditSignals, IntermediateJoinedTextsInOrder) {
  const std::vector<SignalRow> rows = {
      {"ip set into empty",
       Kind::Ip,
       nullptr,
       [](AddrPartsEdit& e) { e.setText("10.1.2.3"); },
       {"10...", "10.1..", "10.1.2.", "10.1.2.3"}},
      {"ip only changed parts", Kind::Ip, "10.1.2.3", [](AddrPartsEdit& e) { e.setText("10.9.2.3"); }, {"10.9.2.3"}},
      {"ip same value", Kind::Ip, "10.1.2.3", [](AddrPartsEdit& e) { e.setText("10.1.2.3"); }, {}},
      {"ip refused clears part by part",
       Kind::Ip,
       "10.1.2.3",
       [](AddrPartsEdit& e) { e.setText("10.1.2.256"); },
       {".1.2.3", "..2.3", "...3", "..."}},
      {"ip zeroed",
       Kind::Ip,
       nullptr,
       [](AddrPartsEdit& e) { e.zeroIfIncomplete(); },
       {"0...", "0.0..", "0.0.0.", "0.0.0.0"}},
      {"mac set into empty",
       Kind::Mac,
       nullptr,
       [](AddrPartsEdit& e) { e.setText("aa:bb:cc:dd:ee:ff"); },
       {"aa:::::", "aa:bb::::", "aa:bb:cc:::", "aa:bb:cc:dd::", "aa:bb:cc:dd:ee:", "aa:bb:cc:dd:ee:ff"}},
      {"mac refused clears",
       Kind::Mac,
       "aa:bb:cc:dd:ee:ff",
       [](AddrPartsEdit& e) { e.setText("aa-bb-cc-dd-ee-ff"); },
       {":bb:cc:dd:ee:ff", "::cc:dd:ee:ff", ":::dd:ee:ff", "::::ee:ff", ":::::ff", ":::::"}},
  };
  for (const SignalRow& row : rows) {
    SCOPED_TRACE(std::string(kindName(row.kind)) + ": " + row.what);
    std::unique_ptr<AddrPartsEdit> edit;
    if (row.kind == Kind::Ip) {
      edit = std::make_unique<IpAddrEdit>();
    } else {
      edit = std::make_unique<MacAddrEdit>();
    }
    // Done before anything listens, so that the signals of the preparation are not mixed with
    // those of the action.
    if (row.before != nullptr) {
      ASSERT_TRUE(edit->setText(row.before));
    }
    QSignalSpy changed(edit.get(), &AddrPartsEdit::textchanged);
    QSignalSpy edited(edit.get(), &AddrPartsEdit::textedited);
    // The two spies each keep their own order only. This shared list shows how the signals
    // interleave, which the spies cannot.
    std::vector<QString> both;  // both signals, in the order they came
    QObject::connect(edit.get(), &AddrPartsEdit::textchanged, [&both](const QString& t) { both.push_back("c " + t); });
    QObject::connect(edit.get(), &AddrPartsEdit::textedited, [&both](const QString& t) { both.push_back("e " + t); });
    row.action(*edit);

    std::vector<QString> changedTexts, editedTexts, expectedBoth;
    for (const QList<QVariant>& args : changed) changedTexts.push_back(args.at(0).toString());
    for (const QList<QVariant>& args : edited) editedTexts.push_back(args.at(0).toString());
    for (const QString& t : row.joined) {
      expectedBoth.push_back("c " + t);
      expectedBoth.push_back("e " + t);
    }
    EXPECT_EQ(join(changedTexts), join(row.joined));
    EXPECT_EQ(join(editedTexts), join(row.joined));
    EXPECT_EQ(join(both), join(expectedBoth));
  }
}

// For IP the keys give 1..., then 19..., and after Backspace 1... again; 19 stays in part 0
// because 190 to 199 are still possible, so Backspace acts on that same part. For MAC a single
// digit is typed and removed.
TEST(AddrEditSignals, TypingReportsEveryKeystroke) {
  for (Kind kind : {Kind::Ip, Kind::Mac}) {
    SCOPED_TRACE(kindName(kind));
    Harness h(kind);
    ASSERT_TRUE(h.active());
    h.focusPart(0, -1);
    QSignalSpy edited(h.edit(), &AddrPartsEdit::textedited);
    h.type(kind == Kind::Ip ? "19{BS}" : "a{BS}");
    std::vector<QString> texts;
    for (const QList<QVariant>& args : edited) texts.push_back(args.at(0).toString());
    if (kind == Kind::Ip) {
      EXPECT_EQ(join(texts), join({"1...", "19...", "1..."}));
    } else {
      EXPECT_EQ(join(texts), join({"a:::::", ":::::"}));
    }
    // The signal for an emptied MAC editor carries the five bare colons, but text() gives an empty
    // string for the same state.
    EXPECT_EQ(h.edit()->text(), kind == Kind::Ip ? QString("1...") : QString());
  }
}

// ---- looks -----------------------------------------------------------------------------------

bool near(QColor a, QColor b) {
  // A difference of up to 12 in each channel is accepted. The colours told apart here lie much
  // further from each other: the two borders differ by 47, 34 and 64, and white differs from the
  // grey of a disabled editor by 55.
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
         std::abs(a.blue() - b.blue()) <= 12;
}

std::string describe(QColor c) {
  return "rgb(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}

// The colour of the left border, halfway down.
QColor borderColour(QWidget* edit) {
  // grab() paints the widget and its children into a picture at once, so a change of focus shows
  // without waiting for a repaint.
  const QImage image = edit->grab().toImage();
  return image.pixelColor(0, image.height() / 2);
}

TEST(AddrEditLooks, BorderFollowsTheFocus) {
  const QColor normal(103, 111, 116), focused(56, 145, 180);
  for (Kind kind : {Kind::Ip, Kind::Mac}) {
    SCOPED_TRACE(kindName(kind));
    Harness h(kind);
    ASSERT_TRUE(h.active());
    // Takes the focus away from the editor first, so the normal border is measured from a known
    // state.
    h.outside()->setFocus();
    EXPECT_TRUE(near(borderColour(h.edit()), normal)) << describe(borderColour(h.edit()));
    for (int i = 0; i < h.edit()->partCount(); ++i) {
      // Every part is tried, because the focus sits in a child widget while the border belongs to
      // the editor around it.
      h.focusPart(i, -1);
      EXPECT_TRUE(near(borderColour(h.edit()), focused)) << i << " " << describe(borderColour(h.edit()));
    }
    h.outside()->setFocus();
    EXPECT_TRUE(near(borderColour(h.edit()), normal)) << describe(borderColour(h.edit()));
  }
}

TEST(AddrEditLooks, SeparatorsArePaintedBetweenParts) {
  for (Kind kind : {Kind::Ip, Kind::Mac}) {
    SCOPED_TRACE(kindName(kind));
    Harness h(kind);
    ASSERT_TRUE(h.active());
    const QImage image = h.edit()->grab().toImage();
    const int n = h.edit()->partCount();
    for (int i = 1; i < n; ++i) {
      // Dark pixels around the middle of each gap, above the baseline at two thirds of the height.
      const int x0 = static_cast<int>(h.edit()->separatorPoint(i).x()) - 4;
      const int baseline = 2 * image.height() / 3;
      int dark = 0;
      for (int x = x0; x < x0 + 8; ++x) {
        for (int y = baseline - 12; y <= baseline; ++y) {
          // The limit of 100 lies below the lightness of both border colours, about 109 and 118,
          // so a pixel of the border would not pass for a separator.
          if (image.pixelColor(x, y).lightness() < 100) ++dark;
        }
      }
      EXPECT_GT(dark, 0) << "separator " << i;
    }
  }
}

// Each separator stands in a gap of its own between two parts, so that no text of a part is
// drawn over it, and centred there.
TEST(AddrEditLooks, SeparatorsHaveAGapNoPartCovers) {
  for (Kind kind : {Kind::Ip, Kind::Mac}) {
    SCOPED_TRACE(kindName(kind));
    Harness h(kind);
    ASSERT_TRUE(h.active());
    for (int i = 1; i < h.edit()->partCount(); ++i) {
      const QRect left = h.part(i - 1)->geometry();
      const QRect right = h.part(i)->geometry();
      // QRect::right() is the last column inside the rectangle, hence the extra 1. A part ending
      // at column 49 and the next starting at 58 leave columns 50 to 57, which are 8.
      EXPECT_EQ(right.left() - left.right() - 1, 8) << "gap " << i;
      const qreal x = h.edit()->separatorPoint(i).x();
      // The point must lie strictly between the two parts, beyond the last column of one and
      // before the first of the other.
      EXPECT_GT(x, left.right()) << "separator " << i;
      EXPECT_LT(x, right.left()) << "separator " << i;
    }
  }
}

// Each separator is centred on the middle of its gap, so it keeps the same room to either side.
TEST(AddrEditLooks, SeparatorsAreCentredOnTheBoundaries) {
  for (Kind kind : {Kind::Ip, Kind::Mac}) {
    SCOPED_TRACE(kindName(kind));
    Harness h(kind);
    ASSERT_TRUE(h.active());
    // The search below reaches 8 pixels to either side, further than the gap is wide, so a digit
    // left in a neighbouring part would pull the measured middle towards it.
    for (int i = 0; i < h.edit()->partCount(); ++i) h.edit()->partAt(i)->setText(QString());
    const QImage image = h.edit()->grab().toImage();
    const int n = h.edit()->partCount();
    for (int i = 1; i < n; ++i) {
      const double boundary = h.edit()->separatorPoint(i).x();
      const int baseline = 2 * image.height() / 3;
      // The darkness-weighted middle of the glyph, looked for within 8 pixels of the boundary.
      double weight = 0, sum = 0;
      for (int x = int(boundary) - 8; x <= int(boundary) + 8; ++x) {
        for (int y = baseline - 14; y <= baseline + 2; ++y) {
          // Turns lightness into weight, 0 for white and 255 for black. Pixels lighter than 195
          // are left out, so a faint background does not shift the result.
          const double dark = 255 - image.pixelColor(x, y).lightness();
          if (dark < 60) continue;
          weight += dark;
          // The 0.5 takes the centre of the pixel: a glyph of one column at x = 50 has its middle
          // at 50.5.
          sum += dark * (x + 0.5);
        }
      }
      // Guards the division below; an ASSERT in the test body ends the test here when no dark
      // pixel was found.
      ASSERT_GT(weight, 0) << "separator " << i;
      EXPECT_NEAR(sum / weight, boundary, 1.5) << "separator " << i;
    }
  }
}

TEST(AddrEditLooks, DisabledMacTurnsGreyOnlyAfterAFocusLoss) {
  // Samples a point of the background near the top edge: for a width of 300 it is column 25, the
  // middle of the first sixth, in row 3.
  auto inside = [](QWidget* edit) {
    const QImage image = edit->grab().toImage();
    return image.pixelColor(image.width() / 12, 3);
  };
  // This editor is never shown, so no part of it can have had the focus when it is disabled, and
  // its background stays white.
  MacAddrEdit neverFocused;
  neverFocused.resize(300, 30);
  neverFocused.setEnabled(false);
  EXPECT_TRUE(near(inside(&neverFocused), QColor(255, 255, 255))) << describe(inside(&neverFocused));

  Harness h(Kind::Mac);
  ASSERT_TRUE(h.active());
  h.focusPart(2, -1);
  // The focus has to leave while the editor is still enabled. That earlier loss is what separates
  // this editor from the one above, and the disabled background is then expected to be grey.
  h.outside()->setFocus();
  h.edit()->setEnabled(false);
  EXPECT_TRUE(near(inside(h.edit()), QColor(200, 200, 200))) << describe(inside(h.edit()));
}

}  // namespace
