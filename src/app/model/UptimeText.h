#pragma once

#include <QString>

// The uptime column's text for a running time in seconds (decimal text): days, hours and minutes
// with the language's unit words, the larger units left out while they are zero; under a minute
// shows as 0 minutes, and 0 (or a text that is no number) as an empty text.
QString uptimeText(const QString& seconds);
