#pragma once

#include <QString>

// The one form of a MAC inside the window: "AA:BB:CC:DD:EE:FF", upper case. Rows, the row index
// and every lookup go through it, so a MAC typed or reported in another case or with '-' finds the
// same row. The key is zyr::macKey's, the device manager's too: a text that is no MAC is kept as it
// is, trimmed and upper-cased, so that it still has one key.
QString macKey(const QString& mac);
// Whether the text is in that form already.
bool isMacKey(const QString& mac);
