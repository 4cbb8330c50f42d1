#include "pages/DeviceSettingDlg.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <algorithm>

#include "core/crypto/Wiped.h"
#include "core/system/WholeFile.h"
#include "core/text/CMarkupSTL.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/http/DeviceApi.h"
#include "device/http/HttpRequest.h"
#include "device/manager/DeviceAddress.h"
#include "device/search/CDrelixManage.h"
#include "log/LogObject.h"
#include "pages/PageHost.h"
#include "pages/form/ReplaceableHook.h"

namespace {

constexpr int kHttpOk = 200;
constexpr const char* kConfigSection = "CONFIG";
constexpr const char* kFolderKey = "ConfigFileDirectory";
constexpr int kPageWidth = 453;
constexpr int kPageHeight = 300;

QString languageText(const char* key) { return zyr::Language::instance().text(key); }

ReplaceableHook<DeviceSettingDlg::FolderOpener>& folderOpener() {
  static ReplaceableHook<DeviceSettingDlg::FolderOpener> hook;
  return hook;
}

bool isHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

QSpacerItem* horizontalSpacer() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }
QSpacerItem* verticalSpacer() { return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding); }

// The device's configuration written whole, or nothing: a file that could not be written in
// full does not stand where a good one was. It holds the device's accounts, so it is the owner's
// only from its first byte.
bool writeExportFile(const QString& path, const std::string& body) {
  return zyr::replaceFileWhole(path.toStdString(), body, zyr::FileAccess::kOwnerOnly);
}

// The chosen configuration file, read whole into a buffer that wipes itself; false when it cannot
// be read or is larger than any configuration a device exports. Called on the page's worker.
bool readImportFile(const QString& path, zyr::SecretText& body) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ZYR_LOG(2, "configuration file not readable");
    return false;
  }
  const qint64 size = file.size();
  if (size < 0 || static_cast<std::uint64_t>(size) > DeviceSettingDlg::kMaxImportBytes) {
    ZYR_LOG(2, "configuration file refused: %lld bytes, at most %zu", static_cast<long long>(size),
            DeviceSettingDlg::kMaxImportBytes);
    return false;
  }
  // Sized once, so that no growing buffer leaves a copy behind; a file that changes size while it
  // is read is refused.
  body = zyr::SecretText(std::string(static_cast<std::size_t>(size), '\0'));
  const qint64 read = size == 0 ? 0 : file.read(body.data(), size);
  char extra = 0;
  if (read != size || file.read(&extra, 1) != 0 || file.error() != QFileDevice::NoError) {
    ZYR_LOG(2, "configuration file not readable");
    body.wipe();
    return false;
  }
  return true;
}

// Why a device's transfer failed, in the row's words: a refused login, no answer, or the device's
// own refusal (the operation's failure text).
const char* transferFailureKey(int status, const char* refusedKey) {
  constexpr int kHttpUnauthorized = 401;
  if (status == kHttpUnauthorized) return "IDCS_USERPWD_ERROR";
  if (status <= 0) return "IDCS_CONNECT_FAIL";
  return refusedKey;
}

bool sameModel(const zyr::DeviceInfo& a, const zyr::DeviceInfo& b) {
  return a.productModel == b.productModel && a.productSeries == b.productSeries;
}

QString macDigits(const std::string& mac) { return QString::fromStdString(mac).remove(QLatin1Char(':')); }

// The device a configuration file came from: exports are named by their device's MAC. Looked for
// among the ticked devices, then among those the search knows; null when the name names none.
zyr::DeviceInfoPtr fileSource(const QString& path, const std::vector<zyr::DeviceInfoPtr>& ticked) {
  const QString name = QFileInfo(path).fileName();
  const QLatin1String suffix(DeviceSettingDlg::kFileSuffix);
  if (!name.endsWith(suffix, Qt::CaseInsensitive)) return nullptr;
  const QString digits = name.left(name.size() - suffix.size());
  if (digits.size() != DeviceSettingDlg::kMacHexDigits) return nullptr;
  for (const zyr::DeviceInfoPtr& device : ticked)
    if (macDigits(device->mac).compare(digits, Qt::CaseInsensitive) == 0) return device;
  QString mac;
  for (int i = 0; i < digits.size(); i += 2) mac += (i ? QStringLiteral(":") : QString()) + digits.mid(i, 2);
  return CDrelixManage::Instance().FindDeviceInfo(mac.toStdString());
}

}  // namespace

// One device's result, marked on its row on the GUI thread.
struct DeviceSettingDlg::Outcome {
  QString mac;
  bool success = false;
  const char* key = nullptr;
  bool last = false;              // the work has ended; nothing follows
  const char* message = nullptr;  // an error for the user in place of a row's mark
};

void DeviceSettingDlg::setFolderOpener(FolderOpener opener) { folderOpener().set(std::move(opener)); }

QString DeviceSettingDlg::exportFilePath(const QString& folder, const std::string& mac) {
  QString digits = QString::fromStdString(mac);
  digits.remove(QLatin1Char(':'));
  if (digits.size() != kMacHexDigits) return QString();
  for (QChar c : digits)
    if (!isHexDigit(c)) return QString();
  return QDir(folder).filePath(digits + QLatin1String(kFileSuffix));
}

QString DeviceSettingDlg::defaultExportFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString path = documents + QLatin1Char('/') + QCoreApplication::applicationName() + QDir::separator() +
                       QStringLiteral("ConfigFiles");
  return QDir::toNativeSeparators(QDir(path).absolutePath());
}

DeviceSettingDlg::DeviceSettingDlg(QWidget* parent) : QWidget(parent), host_(dynamic_cast<PageHost*>(parent)) {
  setObjectName(QStringLiteral("DeviceSettingDlg"));
  resize(kPageWidth, kPageHeight);
  buildForm();
  labelProfile_->setText(languageText("IDS_LABEL_IMPORT_PROFILE"));
  btnSelectProfile_->setText(languageText("IDS_SELECT_FILE"));
  btnImport_->setText(languageText("IDS_BTN_IMPORT_CONFIG"));
  labelOutDir_->setText(languageText("IDS_LABEL_EXPORT_OUT_DIR"));
  btnSelectOutDir_->setText(languageText("IDS_SELECT_DIR"));
  btnExport_->setText(languageText("IDS_BTN_EXPORT_CONFIG"));
  btnOpenOutDir_->setText(languageText("IDS_OPEN_DIR"));
  // The two rows' fields start at one line whatever the length of their labels in the language.
  const int labelWidth = std::max(labelProfile_->sizeHint().width(), labelOutDir_->sizeHint().width());
  labelProfile_->setFixedWidth(labelWidth);
  labelOutDir_->setFixedWidth(labelWidth);
  const QString stored =
      QString::fromStdString(zyr::userIniFile().readStringA(kFolderKey, std::string(), kConfigSection));
  editOutDir_->setText(stored.isEmpty() ? defaultExportFolder() : stored);
  QMetaObject::connectSlotsByName(this);
}

DeviceSettingDlg::~DeviceSettingDlg() {
  // The device under way finishes (its exchange is bounded); the rest are not asked.
  cancel_->store(true);
  worker_.requestStop();
  worker_.join(0);
}

void DeviceSettingDlg::buildForm() {
  const auto button = [this](const char* name) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  const auto row = [](const char* name, QWidget* first, QWidget* second, QWidget* third) {
    auto* layout = new QHBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->addWidget(first);
    layout->addWidget(second);
    if (third) layout->addWidget(third);
    return layout;
  };
  const auto centred = [](const char* name, QWidget* widget) {
    auto* layout = new QHBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->addItem(horizontalSpacer());
    layout->addWidget(widget);
    layout->addItem(horizontalSpacer());
    return layout;
  };
  const auto block = [](const char* outerName, const char* innerName, int topMargin, QHBoxLayout* first,
                        QHBoxLayout* second) {
    auto* inner = new QVBoxLayout;
    inner->setObjectName(QLatin1String(innerName));
    inner->setContentsMargins(0, 6, 0, 6);
    inner->addLayout(first);
    inner->addLayout(second);
    auto* outer = new QHBoxLayout;
    outer->setObjectName(QLatin1String(outerName));
    outer->setContentsMargins(0, topMargin, 0, 0);
    outer->addLayout(inner);
    outer->addItem(horizontalSpacer());
    return outer;
  };

  labelProfile_ = new QLabel(this);
  labelProfile_->setObjectName(QStringLiteral("labelProfile"));
  editProfile_ = new QLineEdit(this);
  editProfile_->setObjectName(QStringLiteral("editProfile"));
  editProfile_->setMaximumWidth(kEditMaximumWidth);
  editProfile_->setMinimumWidth(kEditMinimumWidth);
  btnSelectProfile_ = button("btnSelectProfile");
  btnImport_ = button("btnImport");
  labelOutDir_ = new QLabel(this);
  labelOutDir_->setObjectName(QStringLiteral("labelOutDir"));
  editOutDir_ = new QLineEdit(this);
  editOutDir_->setObjectName(QStringLiteral("editOutDir"));
  editOutDir_->setMaximumWidth(kEditMaximumWidth);
  editOutDir_->setMinimumWidth(kEditMinimumWidth);
  btnSelectOutDir_ = button("btnSelectOutDir");
  btnOpenOutDir_ = button("btnOpenOutDir");
  btnExport_ = button("btnExport");

  auto* page = new QVBoxLayout(this);
  page->setObjectName(QStringLiteral("verticalLayout"));
  page->addItem(verticalSpacer());
  page->addLayout(block("horizontalLayout_5", "verticalLayout_2", 0,
                        row("horizontalLayout", labelProfile_, editProfile_, btnSelectProfile_),
                        centred("horizontalLayout_3", btnImport_)));
  auto* exportRow = row("horizontalLayout_4", labelOutDir_, editOutDir_, btnSelectOutDir_);
  exportRow->addWidget(btnOpenOutDir_);
  page->addLayout(
      block("horizontalLayout_6", "verticalLayout_3", 10, exportRow, centred("horizontalLayout_2", btnExport_)));
  page->addItem(verticalSpacer());
}

void DeviceSettingDlg::on_btnSelectProfile_clicked() {
  const QString path = QFileDialog::getOpenFileName(this);
  if (!path.isEmpty()) editProfile_->setText(QDir::toNativeSeparators(path));
}

void DeviceSettingDlg::on_btnSelectOutDir_clicked() {
  const QString folder = QFileDialog::getExistingDirectory(this);
  if (folder.isEmpty()) return;
  editOutDir_->setText(folder);
  zyr::userIniFile().writeStringA(kFolderKey, folder.toStdString(), kConfigSection);
}

void DeviceSettingDlg::on_btnOpenOutDir_clicked() {
  const QString folder = editOutDir_->text();
  if (folder.isEmpty()) return;
  // A local path made into a URL by Qt, so that "#", "%" or spaces in it name the folder itself.
  const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(folder));
  if (const FolderOpener opener = folderOpener().get())
    opener(url);
  else
    QDesktopServices::openUrl(url);
}

int DeviceSettingDlg::collectDevices(std::vector<zyr::DeviceInfoPtr>& devices) {
  if (!host_) return 0;
  return host_->forEachCheckedDevice([this, &devices](const zyr::DeviceInfoPtr& device, QTreeWidgetItem* row) {
    if (device && device->activated != 0)
      devices.push_back(device);
    else
      host_->setItemResultFail(row, languageText("IDCS_DEVICE_NOT_ACTIVATED"));
    return true;
  });
}

void DeviceSettingDlg::keepDevicesOfFileModel(const QString& path, std::vector<zyr::DeviceInfoPtr>& devices) {
  if (devices.empty()) return;
  // A configuration holds a model's own items: it goes only to devices of the model it came
  // from, or, when its source is not known, to ticked devices that all share one model.
  const zyr::DeviceInfoPtr source = fileSource(path, devices);
  const zyr::DeviceInfo& model = source ? *source : *devices.front();
  const bool oneModel = std::all_of(devices.begin(), devices.end(),
                                    [&model](const zyr::DeviceInfoPtr& device) { return sameModel(*device, model); });
  if (oneModel) return;
  std::vector<zyr::DeviceInfoPtr> kept;
  for (const zyr::DeviceInfoPtr& device : devices) {
    if (source && sameModel(*device, model)) {
      kept.push_back(device);
      continue;
    }
    ZYR_LOG(2, "configuration file not sent to %s: another model", device->mac.c_str());
    if (host_) host_->setResultFail(QString::fromStdString(device->mac), languageText("IDCS_CHOOSE_SAME_DEVICE"));
  }
  devices.swap(kept);
}

void DeviceSettingDlg::setRunning(bool running) {
  running_ = running;
  btnImport_->setEnabled(!running);
  btnExport_->setEnabled(!running);
}

void DeviceSettingDlg::applyOutcome(const Outcome& outcome) {
  if (outcome.last) {
    setRunning(false);
    emit sig_finished();
    return;
  }
  if (!host_) return;
  if (outcome.message) {
    host_->showErrorMessage(languageText(outcome.message));
    return;
  }
  if (outcome.success)
    host_->setResultSuccess(outcome.mac, languageText(outcome.key));
  else
    host_->setResultFail(outcome.mac, languageText(outcome.key));
}

void DeviceSettingDlg::runOnWorker(std::function<void(const std::function<void(Outcome)>& report)> work) {
  setRunning(true);
  QPointer<DeviceSettingDlg> guard(this);
  const auto report = [guard](Outcome outcome) {
    zyr::MainThread::instance()->doClosureTask([guard, outcome] {
      if (DeviceSettingDlg* page = guard.data()) page->applyOutcome(outcome);
    });
  };
  const bool queued = worker_.postTask([work = std::move(work), report] {
    work(report);
    Outcome end;
    end.last = true;
    report(end);
  });
  if (!queued) {
    ZYR_LOG(2, "configuration transfer not started");
    setRunning(false);
  }
}

namespace {

std::shared_ptr<DeviceApi> deviceApi(const zyr::DeviceInfoPtr& device, const std::string& user,
                                     const zyr::SecretText& password) {
  const std::string address = selectDeviceIp(device, device->httpPort);
  auto api = DeviceApi::create(device->mac, address, device->httpPort);
  api->setUser(user).setPassword(password.get());
  return api;
}

}  // namespace

void DeviceSettingDlg::on_btnImport_clicked() {
  if (running_) return;
  const QString path = editProfile_->text();
  if (path.isEmpty()) {
    if (host_) host_->showErrorMessage(languageText("IDS_SELECT_CONFIG_FILE"));
    return;
  }
  std::vector<zyr::DeviceInfoPtr> devices;
  if (collectDevices(devices) == 0) {
    if (host_) host_->showErrorMessage(languageText("IDCS_CHOOSE_DEVICE"));
    return;
  }
  keepDevicesOfFileModel(path, devices);
  if (devices.empty()) return;
  std::string user;
  zyr::SecretText password;
  if (host_) host_->getBatchUserPassword(user, password);
  // Read on the worker, once, before any device is asked; a file that cannot be read is never
  // sent as an empty configuration.
  // The worker gets the path as bytes of its own: a QString copy would share its buffer with the
  // field's text, whose count the GUI thread changes.
  runOnWorker([devices, user, password, pathText = path.toStdString(),
               cancel = cancel_](const std::function<void(Outcome)>& report) {
    zyr::SecretText body;
    if (!readImportFile(QString::fromStdString(pathText), body)) {
      Outcome failed;
      failed.message = "IDS_CONFIG_FILE_READ_FAIL";
      report(failed);
      return;
    }
    for (const zyr::DeviceInfoPtr& device : devices) {
      if (cancel->load()) return;
      CMarkupSTL reply;
      const int status = deviceApi(device, user, password)->importSetting(body.get(), reply);
      const bool ok = status == kHttpOk;
      report(Outcome{QString::fromStdString(device->mac), ok,
                     ok ? "IDS_CONFIG_FILE_IMPORT_SUCCESS" : transferFailureKey(status, "IDS_CONFIG_FILE_IMPORT_FAIL"),
                     false});
    }
  });
}

void DeviceSettingDlg::on_btnExport_clicked() {
  if (running_) return;
  std::vector<zyr::DeviceInfoPtr> devices;
  if (collectDevices(devices) == 0) {
    if (host_) host_->showErrorMessage(languageText("IDCS_CHOOSE_DEVICE"));
    return;
  }
  const QString folder = editOutDir_->text();
  if (folder.isEmpty()) {
    if (host_) host_->showErrorMessage(languageText("IDS_SELECT_OUT_DIR"));
    return;
  }
  if (!QDir().mkpath(folder)) {
    if (host_) host_->showErrorMessage(languageText("IDS_OUT_DIR_CREATE_FAIL"));
    return;
  }
  if (devices.empty()) return;
  std::string user;
  zyr::SecretText password;
  if (host_) host_->getBatchUserPassword(user, password);
  runOnWorker([devices, user, password, folderText = folder.toStdString(),
               cancel = cancel_](const std::function<void(Outcome)>& report) {
    const QString into = QString::fromStdString(folderText);
    for (const zyr::DeviceInfoPtr& device : devices) {
      if (cancel->load()) return;
      const QString mac = QString::fromStdString(device->mac);
      const QString path = exportFilePath(into, device->mac);
      bool ok = false;
      const char* failure = "IDS_CONFIG_FILE_EXPORT_FAIL";
      if (path.isEmpty()) {
        // The file name comes from the device: one that is not a MAC names no file of ours.
        ZYR_LOG(2, "export refused: the device's MAC is not twelve hexadecimal digits");
      } else {
        std::string body;
        const int status = deviceApi(device, user, password)->exportSetting(body);
        ok = status == kHttpOk && writeExportFile(path, body);
        zyr::wipe(body);
        if (status == kHttpOk && !ok) ZYR_LOG(2, "export of %s not written", device->mac.c_str());
        failure = status == kHttpOk ? "IDS_CONFIG_FILE_WRITE_FAIL" : transferFailureKey(status, failure);
      }
      report(Outcome{mac, ok, ok ? "IDS_CONFIG_FILE_EXPORT_SUCCESS" : failure, false});
    }
  });
}
