#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class MacAddrEdit;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class VideoView;

// One network adapter as the adapter list offers it: the text shown and the interface name the
// search is pointed at.
struct NetworkAdapterEntry {
  QString description;
  QString name;
};

// The panel on the right of the main window: the live preview, the current device's MAC, the
// factory-recovery controls, the export controls and the network adapter the search uses.
// GUI thread only.
class SideToolbar : public QWidget {
  Q_OBJECT

 public:
  explicit SideToolbar(QWidget* parent = nullptr);

  // The host's adapters with a hardware address, loopback left out, in the system's order.
  static std::vector<NetworkAdapterEntry> systemAdapters();
  // The adapter list: "all adapters" first, then one entry per adapter. Filled with the combo's
  // signals blocked, so that filling never re-points the search.
  void fillNetworkAdapters(const std::vector<NetworkAdapterEntry>& adapters);

  void setCurrentMac(const QString& mac);
  QString factoryRecoveryMacText() const;
  void setFactoryRecoveryMacText(const QString& text);
  // While a restore is under way its button is disabled, so that one click sends one request.
  void setFactoryRecoveryEnabled(bool enabled);
  // The password typed for the export; never shown in the clear.
  QString exportPassword() const;
  // Empties the export password field once the export has used it.
  void clearExportPassword();

  VideoView* videoView() const { return video_; }
  QComboBox* adapterList() const { return cbNIC_; }
  QPushButton* factoryRecoveryButton() const { return btnFactoryRecovery_; }
  QPushButton* exportButton() const { return btnExportDeviceInfo_; }
  MacAddrEdit* factoryRecoveryEditor() const { return factoryRecoveryMAC_; }
  MacAddrEdit* currentMacEditor() const { return currentMAC_; }

 signals:
  void sig_factoryRecovery();
  void sig_exportDeviceInfo();
  // The search now runs on the adapter of that interface name ("" all adapters).
  void sig_networkAdapterChanged(const QString& adapter);

 protected slots:
  void on_btnFactoryRecovery_clicked();
  void on_btnExportDeviceInfo_clicked();
  void on_cbNIC_currentIndexChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitContentsWidth();

  QScrollArea* scrollArea_ = nullptr;
  QWidget* contents_ = nullptr;
  VideoView* video_ = nullptr;
  QLabel* labelMAC_ = nullptr;
  MacAddrEdit* currentMAC_ = nullptr;
  MacAddrEdit* factoryRecoveryMAC_ = nullptr;
  QPushButton* btnFactoryRecovery_ = nullptr;
  QLabel* tipIcon_ = nullptr;
  QLabel* factoryRecoveryTip_ = nullptr;
  QLabel* labelPWD_ = nullptr;
  QLineEdit* editPWD_ = nullptr;
  QPushButton* btnExportDeviceInfo_ = nullptr;
  QLabel* labelNIC_ = nullptr;
  QComboBox* cbNIC_ = nullptr;
};
