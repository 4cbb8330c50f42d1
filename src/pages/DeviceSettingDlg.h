#pragma once

#include <QUrl>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/threads/MessageThread.h"
#include "device/http/HttpRequest.h"
#include "device/search/DeviceInfo.h"

class PageHost;
class QLabel;
class QLineEdit;
class QPushButton;

// The configuration import and export of the batch tabs: each ticked, activated device's whole
// configuration goes into a file of its own in the export folder, or one chosen file goes into
// every such device. The file is read and the devices are asked one after the other on the page's
// own worker, so the window stays responsive; each row is marked as its device finishes. Exported
// files are the owner's only; an imported file is held in a buffer that wipes itself. GUI thread,
// unless a call says otherwise.
class DeviceSettingDlg : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kFileSuffix = ".config.txt";
  // No configuration file is larger than the largest export a device's reply may carry.
  static constexpr std::size_t kMaxImportBytes = HttpOptions::kMaxReplyBytes;
  static constexpr int kMacHexDigits = 12;
  static constexpr int kEditMaximumWidth = 500;
  // Wide enough that a folder's path can be read.
  static constexpr int kEditMinimumWidth = 320;

  // How the export folder is shown to the user; replaceable so that tests see the address.
  using FolderOpener = std::function<void(const QUrl& url)>;
  static void setFolderOpener(FolderOpener opener);

  explicit DeviceSettingDlg(QWidget* parent = nullptr);
  ~DeviceSettingDlg() override;

  // The file a device's configuration is exported to: the MAC without ":" and the suffix,
  // inside folder. Empty when the MAC is not exactly twelve hexadecimal digits then, so that
  // no device can name a path of its own. Any thread.
  static QString exportFilePath(const QString& folder, const std::string& mac);
  // The folder shown when the user profile names none.
  static QString defaultExportFolder();

  // Whether an import or export is still under way.
  bool isRunning() const { return running_; }

 signals:
  // An import or export has marked its last device.
  void sig_finished();

 public slots:
  void on_btnSelectProfile_clicked();
  void on_btnImport_clicked();
  void on_btnOpenOutDir_clicked();
  void on_btnSelectOutDir_clicked();
  void on_btnExport_clicked();

 private:
  struct Outcome;

  void buildForm();
  // The ticked activated devices; not activated ones get their mark. The count of rows visited.
  int collectDevices(std::vector<zyr::DeviceInfoPtr>& devices);
  // Leaves the devices an import file may go to; the others' rows say why.
  void keepDevicesOfFileModel(const QString& path, std::vector<zyr::DeviceInfoPtr>& devices);
  // Runs work on the worker; its outcomes come back to the GUI thread one by one.
  void runOnWorker(std::function<void(const std::function<void(Outcome)>& report)> work);
  void applyOutcome(const Outcome& outcome);
  void setRunning(bool running);

  PageHost* host_ = nullptr;
  QLabel* labelProfile_ = nullptr;
  QLineEdit* editProfile_ = nullptr;
  QPushButton* btnSelectProfile_ = nullptr;
  QPushButton* btnImport_ = nullptr;
  QLabel* labelOutDir_ = nullptr;
  QLineEdit* editOutDir_ = nullptr;
  QPushButton* btnSelectOutDir_ = nullptr;
  QPushButton* btnExport_ = nullptr;
  QPushButton* btnOpenOutDir_ = nullptr;

  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  zyr::MessageThread worker_;
};
