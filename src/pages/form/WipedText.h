#pragma once

#include <QString>

#include "core/crypto/Wiped.h"

class QLineEdit;

// The pages' password fields as secrets: what a field holds, taken as UTF-8 into the wiped type
// with no plain copy left behind, and a field emptied without keeping an undo copy of its text.
// GUI thread.
zyr::SecretText secretFromEdit(const QLineEdit* edit);
void clearSecretEdit(QLineEdit* edit);
// Overwrites the text's own buffer, then empties it; a text that shares its buffer with another
// is only emptied, since that buffer belongs to the other one too. Any thread.
void wipeText(QString& text);
// The UTF-8 bytes of a text, straight into the wiped type.
zyr::SecretText secretFromText(const QString& text);
