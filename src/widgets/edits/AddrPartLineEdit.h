#pragma once

#include <QLineEdit>
#include <QString>

class AddrPartsEdit;

// One field of an address editor (an IPv4 octet, a MAC byte). It moves the focus to its
// neighbours on the separator, Backspace, Left and Right at its edges and when its text is
// complete; the subclasses decide what a field may hold and when it is complete.
class AddrPartLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  // The parent is the owning editor; the part calls back into it to move between parts.
  AddrPartLineEdit(QWidget* parent, int index, int maxLength, const QString& pattern, QChar separator);

  void setNextPart(AddrPartLineEdit* next);
  AddrPartLineEdit* nextPart() const { return next_; }
  int index() const { return index_; }
  // The pattern a complete field matches (whole text).
  const QString& pattern() const { return pattern_; }

  // True when typing should leave this field for the next one.
  virtual bool completesPart(const QString& text) const = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private slots:
  void text_edited(const QString& text);

 private:
  // Focuses the next part with its text selected; advanced says that typing moved on by itself.
  void focusNextPartSelected(bool advanced);
  // A separator typed right after an automatic move: the user ends the part the editor already
  // ended, so it does not move on a second time.
  bool takesSeparatorAsMove();

  AddrPartLineEdit* next_ = nullptr;
  int index_;
  QString pattern_;
  QChar separator_;
  AddrPartsEdit* owner_;
  bool advancedInto_ = false;     // the focus came here by an automatic move, and no key came since
  bool selectOnRelease_ = false;  // a click gave the focus: the click's release selects the text
};
