#pragma once

#include <QFrame>
#include <QPointF>
#include <QString>
#include <vector>

class AddrPartLineEdit;

// An address typed field by field (IPv4 address, MAC address): one framed box holding a
// line edit per field, with the separator painted between them. The joined text keeps the
// fields as typed, empty ones included, so callers that send an address to a device check
// isComplete() and take normalizedText().
class AddrPartsEdit : public QFrame {
  Q_OBJECT

 public:
  // The empty string when every field is empty; otherwise the fields joined by the separator.
  QString text() const;
  // Takes a whole address; anything else empties every field and gives false.
  bool setText(const QString& text);
  // True when every field holds a complete value.
  bool isComplete() const;
  // The address in its canonical form when complete; otherwise the empty string.
  QString normalizedText() const;
  // When a field is empty, sets every field to the zero value and gives true.
  bool zeroIfIncomplete();
  void setReadOnly(bool readOnly);

  int partCount() const { return static_cast<int>(parts_.size()); }
  QChar separator() const { return separator_; }
  AddrPartLineEdit* partAt(int index) const;

  // Where the i-th separator (1 to partCount() - 1) is drawn: the middle of its glyph, in the gap
  // between parts i - 1 and i, on the baseline.
  QPointF separatorPoint(int i) const;
  // The room the layout leaves between two parts for a separator, in pixels.
  static constexpr int kSeparatorGap = 8;

  // Moves between fields on behalf of the field with that index.
  void backspaceToPrevPart(int index);
  void focusPrevPart(int index);
  void focusNextPart(int index);

 signals:
  // Both carry the joined text of every field, empty fields included, and follow every change
  // of a field, by typing or by a program call.
  void textchanged(const QString& text);
  void textedited(const QString& text);
  // The focus left the editor for another widget of the window (not for a dialog or another
  // window): the moment to check what was typed, rather than at every keystroke.
  void editingFinished();

 protected:
  struct Looks {
    QString initial;   // at construction
    QString focusOut;  // whenever a field loses the focus
    QString focused;   // whenever a field gains the focus
  };

  AddrPartsEdit(QWidget* parent, QChar separator, const QString& wholePattern, const QString& zeroPart, Looks looks);
  // Called once by the subclass constructor with its fields, left to right.
  void attachParts(const std::vector<AddrPartLineEdit*>& parts);

  // The baseline of the separators in a box of that height. Each separator stands centred in the gap the layout
  // leaves between two parts, so that no digit is drawn over it however wide the parts' text.
  virtual qreal separatorBaseline(int height) const = 0;
  // One complete field in the canonical form of the address.
  virtual QString normalizedPart(const QString& part) const = 0;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private slots:
  void slot_textchanged(const QString& text);

 private:
  QString joinedText() const;

  std::vector<AddrPartLineEdit*> parts_;
  QChar separator_;
  QString wholePattern_;
  QString zeroPart_;
  Looks looks_;
};
