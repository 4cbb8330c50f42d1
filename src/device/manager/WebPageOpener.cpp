#include "device/manager/WebPageOpener.h"

#include <mutex>

namespace zyr {

namespace {

std::mutex& openerMutex() {
  static std::mutex mutex;
  return mutex;
}

WebPageOpener& installedOpener() {
  static WebPageOpener opener;
  return opener;
}

}  // namespace

void setWebPageOpener(WebPageOpener opener) {
  std::lock_guard guard(openerMutex());
  installedOpener() = std::move(opener);
}

bool openWebPage(const QUrl& url) {
  WebPageOpener opener;
  {
    std::lock_guard guard(openerMutex());
    opener = installedOpener();
  }
  return opener && url.isValid() && opener(url);
}

}  // namespace zyr
