/*
 * Turns off the macOS focus ring and the context menu for both constructors, so that focus is
 * shown by the style sheet alone.
 */
#include "widgets/edits/ZYRLineEdit.h"

ZYRLineEdit::ZYRLineEdit(QWidget* parent) : QLineEdit(parent) { init(); }

ZYRLineEdit::ZYRLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) { init(); }

void ZYRLineEdit::init() {
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setContextMenuPolicy(Qt::NoContextMenu);
}
