#pragma once

// The language keys of the result codes a row shows in its result column. Each gives nullptr for a
// code it does not know: the row then shows an empty text.
namespace resultcodes {

// The operation codes shared by every batch (0 to 15, and -2).
const char* resultKey(int code);
// Whether the code's text is also shown over the live preview.
bool showsOverPreview(int code);
// The codes of a device login.
const char* loginResultKey(int code);
// The HTTP status of a device's reply to a setting.
const char* setResultKey(int status);
// The result of a device's activation: an operation code (4 activated) keeps its text, the search
// library's failure codes get theirs, and every other code a text too.
const char* activationResultKey(int code);

}  // namespace resultcodes
