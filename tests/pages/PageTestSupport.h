#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

  // The ticked devices the window would walk, and what the pages told it.
  int forEachCheckedDevice(const CheckedDeviceFunction& function) override {
    int count = 0;
    for (const zyr::DeviceInfoPtr& device : checked_) {
      ++count;
      if (!function(std::make_shared<zyr::DeviceInfo>(*device), nullptr)) break;
    }
    return count;
  }
  void setResultSuccess(const QString& mac, const QString& text) override {
    marks_ << mac + QStringLiteral(" ok ") + text;
  }
  void setResultFail(const QString& mac, const QString& text) override {
    marks_ << mac + QStringLiteral(" fail ") + text;
  }
  void setItemResultFail(QTreeWidgetItem*, const QString& text) override {
    marks_ << QStringLiteral("row fail ") + text;
  }
  bool showErrorMessage(const QString& text) override {
    errors_ << text;
    return true;
  }
  std::vector<zyr::DeviceInfoPtr> checked_;
  QStringList marks_;
  QStringList errors_;
};

inline void loadLanguage(int id) {
  zyr::Language::instance().load(id, QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
}

// Runs the event loop until the condition holds or the limit passes.
using widgettest::processUntil;

}  // namespace pagetest
