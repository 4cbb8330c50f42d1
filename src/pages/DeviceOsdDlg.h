#pragma once

#include <QWidget>
#include <string>

#include "core/text/CMarkupSTL.h"

class PageHost;
class ZYRButton;
class ZYRCheckBox;
class ZYRComboBox;
class ZYRLabel;
class ZYRLineEdit;

// The text a camera burns into its picture: a time stamp in one of three date formats, and the
// device name. A click on one device loads that camera's settings; the window asks the page for
// one request body per device. GUI thread, unless a call says otherwise.
class DeviceOsdDlg : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceOsdDlg(QWidget* parent = nullptr);

  // Asks the device for its on-screen text with the batch login; the reply fills the page when
  // it comes with status 200 for the device last asked for.
  void loadConfig(const QString& mac);
  // Nothing to undo: the page keeps what it shows; a reply still under way is dropped.
  void resetConfig();
  // A GetImageOsdConfig reply. Any thread: elsewhere than the GUI thread it re-posts itself.
  void parseConfig(const XmlDocPtr& reply);
  // False when the name is to be shown but is empty.
  bool checkConfig() const;
  // The SetImageOsdConfig request.
  std::string buildConfigXml() const;
  QString loadingMac() const { return loadingMac_; }
  // The read of the device last asked for failed with that status (-1: no answer): the page says
  // that its settings could not be read, and why, instead of staying blank. GUI thread.
  void onLoadFailed(int status);

 signals:
  void sig_setOsd();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_btnSetClicked();
  void slot_checkTSClicked();
  void slot_checkDNClicked();

 private:
  void applyEnabled();

  PageHost* host_ = nullptr;
  ZYRCheckBox* timeStampCheck_ = nullptr;
  ZYRLabel* dateFormatLabel_ = nullptr;
  ZYRComboBox* dateFormatCombo_ = nullptr;
  ZYRCheckBox* deviceNameCheck_ = nullptr;
  ZYRLabel* deviceNameLabel_ = nullptr;
  ZYRLineEdit* nameEdit_ = nullptr;
  ZYRButton* btnSet_ = nullptr;
  ZYRLabel* loadStatus_ = nullptr;  // why the last read failed; hidden otherwise
  QString loadingMac_;              // the device whose reply the page waits for; empty: none
};
