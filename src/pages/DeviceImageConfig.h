#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "core/text/CMarkupSTL.h"
#include "pages/image/ImageConfigEntity.h"

class PageHost;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTimeEdit;
class QVBoxLayout;
class SliderWithText;
class ZYRButton;

// The image settings of the batch tabs. A click on one device loads that camera's image
// configuration; the page shows one row per setting the camera reported, and its request is a
// copy of the camera's reply with the values of the shown rows written over it. All state is
// touched on the GUI thread; the reply arrives on the device manager's worker and is re-posted.
class DeviceImageConfig : public QWidget {
  Q_OBJECT

 public:
  // The image commands address the camera's first (only) video channel.
  static constexpr int kImageChannel = 1;
  static constexpr int kLabelMinimumWidth = 65;
  static constexpr int kLabelMargin = 0;
  static constexpr int kRowHeight = 30;
  static constexpr int kSliderWidth = 130;

  // The parent is the main window when it implements PageHost; any other parent (or none)
  // leaves the page without a host, and it then loads with empty credentials.
  explicit DeviceImageConfig(QWidget* parent = nullptr);

  // Disables the page and asks the device for its image configuration with the batch
  // credentials; the page fills and enables itself when the reply arrives. A reply for any other
  // device than the last one asked for is dropped. GUI thread.
  void loadConfig(const QString& mac);
  // Shows the defaults, disabled. The last reply stays for buildConfigXml; a reply still under
  // way is dropped. GUI thread.
  void resetConfig();
  // The request into doc: the shown, enabled rows of the last reply with their values, and nothing
  // else of it (no item the page did not show goes to a device). False, with nothing to send,
  // without a reply that has config/image. GUI thread.
  bool buildConfigXml(CMarkupSTL& doc);

  // Each may be called on any thread; elsewhere than the GUI thread it re-posts itself there.
  void parseConfig(const XmlDocPtr& reply);
  void setEntity(const ImageConfigEntity& entity);
  void setPageEnabled(bool enabled);
  // GUI thread.
  void alignLabels();

  const ImageConfigEntity& entity() const { return entity_; }
  QString loadingMac() const { return loadingMac_; }
  // The camera whose reply the page shows and builds its request from; empty before the first.
  QString loadedMac() const { return loadedMac_; }

 signals:
  void setConfiguration();

 private slots:
  void on_checkWDR_toggled(bool checked);
  void on_checkSharpness_toggled(bool checked);
  void on_checkNoiseReduction_toggled(bool checked);
  void on_checkDefog_toggled(bool checked);
  void on_cbWhiteBalance_currentIndexChanged(int index);
  void on_cbDNMode_currentIndexChanged(int index);
  void on_cbBLC_currentIndexChanged(int index);
  void on_btnSet_clicked();

 private:
  struct Row {
    QWidget* box = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* layout = nullptr;
  };

  void buildForm();
  Row addRow(QVBoxLayout* column, const char* boxName, const char* labelName, const char* key);
  SliderWithText* addSlider(const Row& row, const char* name, int minimum, int maximum);
  QCheckBox* addCheck(const Row& row, const char* name);
  QComboBox* addCombo(const Row& row, const char* name);
  QTimeEdit* addTime(const Row& row, const char* name);
  void connectForm();
  void onImageConfigReply(const QString& mac, int status, const XmlDocPtr& reply);
  // The elements under config/image the shown, enabled rows write.
  std::vector<const char*> shownImageElements() const;

  // Writes a combo box's device entry (not its shown text); a combo box without a current item
  // leaves the element as the device sent it.
  void writeComboEntry(CMarkupSTL& doc, const char* name, const QComboBox* combo,
                       const ImageConfigEntity::TextList& list) const;

  PageHost* host_ = nullptr;
  XmlDocPtr reply_;
  ImageConfigEntity entity_;
  QString loadingMac_;  // the device whose reply the page waits for; empty: none
  QString loadedMac_;   // the device of reply_

  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* toolbar_ = nullptr;
  ZYRButton* btnSet_ = nullptr;

  // column 1
  Row boxBrightness_, boxContrast_, boxHue_, boxSaturation_;
  SliderWithText* ctrlBrightness_ = nullptr;
  SliderWithText* ctrlContrast_ = nullptr;
  SliderWithText* ctrlHue_ = nullptr;
  SliderWithText* ctrlSaturation_ = nullptr;
  // column 2
  Row boxWDR_, boxSharpness_, boxNoiseReduction_, boxDefog_;
  QCheckBox* checkWDR_ = nullptr;
  QCheckBox* checkSharpness_ = nullptr;
  QCheckBox* checkNoiseReduction_ = nullptr;
  QCheckBox* checkDefog_ = nullptr;
  SliderWithText* ctrlWDR_ = nullptr;
  SliderWithText* ctrlSharpness_ = nullptr;
  SliderWithText* ctrlNoiseReduction_ = nullptr;
  SliderWithText* ctrlDefog_ = nullptr;
  // column 3
  Row boxBLC_, boxHLCStartTime_, boxHLCEndTime_, boxHWDRLevel_, boxBLCValue_, boxAntiflicker_;
  QComboBox* cbBLC_ = nullptr;
  QTimeEdit* HLCStartTime_ = nullptr;
  QTimeEdit* HLCEndTime_ = nullptr;
  QComboBox* cbHWDRLevel_ = nullptr;
  QComboBox* cbBLCValue_ = nullptr;
  QComboBox* cbAntiflicker_ = nullptr;
  // column 4
  Row boxWhiteBalance_, boxWhiteBalanceRed_, boxWhiteBalanceBlue_, boxImageRotateMode_;
  QComboBox* cbWhiteBalance_ = nullptr;
  SliderWithText* ctrlWhiteBalanceRed_ = nullptr;
  SliderWithText* ctrlWhiteBalanceBlue_ = nullptr;
  QComboBox* cbImageRotateMode_ = nullptr;
  // column 5
  Row boxInfraRedMode_, boxDNMode_, boxD2NTime_, boxN2DTime_, boxDNSensitivity_;
  QComboBox* cbInfraRedMode_ = nullptr;
  QComboBox* cbDNMode_ = nullptr;
  QTimeEdit* D2NTime_ = nullptr;
  QTimeEdit* N2DTime_ = nullptr;
  QComboBox* cbDNSensitivity_ = nullptr;
  // column 6
  Row boxImageMirror_, boxImageFlip_;
  QCheckBox* checkImageMirror_ = nullptr;
  QCheckBox* checkImageFlip_ = nullptr;
};
