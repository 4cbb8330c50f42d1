#include "widgets/edits/PortLineEdit.h"

#include <QIntValidator>
#include <QKeyEvent>

namespace {

// QIntValidator of Qt 6 lets a number above the top through as intermediate while it has no more digits than
// the top (so "65536" could be typed). A port edit refuses such a number at once, as it did before.
class PortValidator : public QIntValidator {
 public:
  PortValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {
    // A port is plain digits: the locale's group separator would let "8,080" through as a complete value that
    // no caller can read back as a number.
    QLocale plain = QLocale::c();
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    setLocale(plain);
  }

  State validate(QString& input, int& pos) const override {
    const State state = QIntValidator::validate(input, pos);
    if (state != Intermediate) return state;
    bool ok = false;
    const qlonglong entered = locale().toLongLong(input, &ok);
    if (ok && entered >= 0 && entered > top() && -entered < bottom()) return Invalid;
    return state;
  }
};

}  // namespace

PortLineEdit::PortLineEdit(QWidget* parent) : ZYRLineEdit(parent) { init(); }

PortLineEdit::PortLineEdit(const QString& text, QWidget* parent) : ZYRLineEdit(text, parent) { init(); }

void PortLineEdit::init() {
  validator_ = new PortValidator(0, 65535, this);
  setValidator(validator_);
}

void PortLineEdit::setBottom(qint32 bottom) { validator_->setBottom(bottom); }

void PortLineEdit::setTop(qint32 top) { validator_->setTop(top); }

void PortLineEdit::setRange(qint32 bottom, qint32 top) { validator_->setRange(bottom, top); }

void PortLineEdit::keyPressEvent(QKeyEvent* event) {
  // The validator takes a leading "+"; a port never has a sign.
  if (event->key() == Qt::Key_Plus) return;
  ZYRLineEdit::keyPressEvent(event);
}
