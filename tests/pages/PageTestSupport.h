#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>

#include "WidgetTestSupport.h"
#include "core/crypto/Wiped.h"
#include "core/text/Language.h"
#include "pages/PageHost.h"

namespace pagetest {

// The main window as far as the pages see it.
class FakeHost : public QWidget, public PageHost {
 public:
  bool getBatchUserPassword(std::string& user, zyr::SecretText& password) const override {
    user = user_;
    password.assign(password_);
    return !user.empty() && !password.empty();
  }
  std::string user_ = "admin";
  std::string password_;
};

inline void loadLanguage(int id) {
  zyr::Language::instance().load(id, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
}

// Runs the event loop until the condition holds or the limit passes.
using widgettest::processUntil;

}  // namespace pagetest
