#pragma once

#include <QUrl>
#include <functional>

namespace zyr {

// Device control never opens a window itself: the part of the program that links Qt Gui (the
// main window) installs the opener, normally QDesktopServices::openUrl. Any thread.
using WebPageOpener = std::function<bool(const QUrl&)>;

void setWebPageOpener(WebPageOpener opener);
// False when no opener is installed or it failed.
bool openWebPage(const QUrl& url);

}  // namespace zyr
