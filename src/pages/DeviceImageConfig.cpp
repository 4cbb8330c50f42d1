#include "pages/DeviceImageConfig.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTime>
#include <QTimeEdit>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/text/Language.h"
#include "device/manager/DeviceManager.h"
#include "log/LogObject.h"
#include "pages/PageHost.h"
#include "pages/form/ElementWriters.h"
#include "pages/form/GuiThreadPost.h"
#include "pages/form/LabelWidth.h"
#include "pages/form/SetButtonStyle.h"
#include "pages/form/SliderWithText.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRComboBox.h"

namespace {

constexpr int kHttpOk = 200;
constexpr const char* kTimeFormat = "hh:mm";
constexpr int kToolbarHeight = 40;
constexpr int kSetButtonWidth = 100;
constexpr int kSetButtonHeight = 30;

// Ranges of the sliders where the camera gives none of its own.
constexpr int kPercentMax = 100;
constexpr int kLevelMax = 255;

constexpr const char* kFormStyle =
    "QScrollArea#scrollArea, QWidget#scrollContent{background:transparent;}"
    "SliderWithText{min-width:130px;max-width:130px;}";

// Shown texts of the device's list entries, matched without regard to case; the first match wins.
constexpr std::array<std::pair<const char*, const char*>, 16> kEntryKeys = {{
    {"auto", "IDS_AUTO"},
    {"indoor", "IDS_INDOOR"},
    {"outdoor", "IDS_OUTDOOR"},
    {"manual", "IDS_MANUAL"},
    {"on", "IDS_ON"},
    {"off", "IDS_CLOSE"},
    {"day", "IDS_DAYTIME"},
    {"night", "IDS_NIGHT"},
    {"time", "IDS_TIMEING"},
    {"HWDR", "IDS_HWDR"},
    {"HLC", "IDS_HLC"},
    {"BLC", "IDS_BLC"},
    {"low", "IDS_LOW"},
    {"medium", "IDS_MIDDLE"},
    {"high", "IDS_HIGH"},
    {"mid", "IDS_MIDDLE"},
}};

// The backlight-compensation levels 0 to 5 are screen areas.
constexpr std::array<const char*, 6> kBlcValueKeys = {"IDS_AUTO", "IDS_UP",    "IDS_DOWN",
                                                      "IDS_LEFT", "IDS_RIGHT", "IDS_MIDDLE"};

QString languageText(const char* key) { return zyr::Language::instance().text(key); }

QString entryText(const std::string& entry) {
  const QString text = QString::fromStdString(entry);
  for (const auto& [name, key] : kEntryKeys)
    if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return languageText(key);
  return text;
}

// Fills the combo box with the shown texts of list; the item whose entry equals current exactly
// becomes current (the last one, should there be several), else the first stays current.
void fillCombo(QComboBox* combo, const ImageConfigEntity::TextList& list, const std::string& current) {
  combo->clear();
  int currentIndex = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    combo->addItem(entryText(list[i]));
    if (list[i] == current) currentIndex = static_cast<int>(i);
  }
  if (currentIndex >= 0) combo->setCurrentIndex(currentIndex);
}

// The device's entry at a combo box index; null for no item (-1) or an index past the list.
template <typename List>
const typename List::value_type* entryAt(const List& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

template <typename List>
const typename List::value_type* currentEntry(const QComboBox* combo, const List& list) {
  return entryAt(list, combo->currentIndex());
}

// The camera's own range where it gave one; an untouched value then goes back as it came.
void applyRange(SliderWithText* slider, const ConfigIntItem& item, int fallbackMax) {
  if (item.hasRange())
    slider->setRange(item.min.get(), item.max.get());
  else
    slider->setRange(0, fallbackMax);
  slider->setValue(item.getValue());
}

void setTime(QTimeEdit* edit, const ConfigStringItem& item) {
  edit->setTime(QTime::fromString(QString::fromStdString(item.getValue()), QLatin1String(kTimeFormat)));
}

std::string timeText(const QTimeEdit* edit) { return edit->time().toString(QLatin1String(kTimeFormat)).toStdString(); }

bool shownAndEnabled(const QWidget* widget) { return widget->isVisible() && widget->isEnabled(); }

// Drops every element of the current level that is not named: what the page did not show is not
// the user's to send, and another camera may not offer it at all.
void keepOnlyElements(CMarkupSTL& doc, const std::vector<const char*>& names) {
  doc.ResetMainPos();
  while (doc.FindElem()) {
    const std::string tag = doc.GetTagName();
    const bool kept = std::any_of(names.begin(), names.end(), [&tag](const char* name) { return tag == name; });
    if (!kept) doc.RemoveElem();
  }
  doc.ResetMainPos();
}

}  // namespace

DeviceImageConfig::DeviceImageConfig(QWidget* parent) : QWidget(parent), host_(dynamic_cast<PageHost*>(parent)) {
  setObjectName(QStringLiteral("DeviceImageConfig"));
  buildForm();
  connectForm();
  resetConfig();
}

DeviceImageConfig::Row DeviceImageConfig::addRow(QVBoxLayout* column, const char* boxName, const char* labelName,
                                                 const char* key) {
  Row row;
  row.box = new QWidget(content_);
  row.box->setObjectName(QLatin1String(boxName));
  row.box->setFixedHeight(kRowHeight);
  row.layout = new QHBoxLayout(row.box);
  row.layout->setContentsMargins(0, 0, 0, 0);
  row.label = new ZYRLabel(languageText(key), row.box);
  row.label->setObjectName(QLatin1String(labelName));
  row.layout->addWidget(row.label);
  column->addWidget(row.box);
  return row;
}

SliderWithText* DeviceImageConfig::addSlider(const Row& row, const char* name, int minimum, int maximum) {
  auto* slider = new SliderWithText(row.box);
  slider->setObjectName(QLatin1String(name));
  slider->setFixedWidth(kSliderWidth);
  slider->setRange(minimum, maximum);
  row.layout->addWidget(slider);
  return slider;
}

QCheckBox* DeviceImageConfig::addCheck(const Row& row, const char* name) {
  auto* check = new ZYRCheckBox(row.box);
  check->setObjectName(QLatin1String(name));
  row.layout->addWidget(check);
  return check;
}

QComboBox* DeviceImageConfig::addCombo(const Row& row, const char* name) {
  auto* combo = new ZYRComboBox(row.box);
  combo->setObjectName(QLatin1String(name));
  combo->setMinimumWidth(kSliderWidth);
  row.layout->addWidget(combo);
  return combo;
}

QTimeEdit* DeviceImageConfig::addTime(const Row& row, const char* name) {
  auto* edit = new QTimeEdit(row.box);
  edit->setObjectName(QLatin1String(name));
  edit->setDisplayFormat(QLatin1String(kTimeFormat));
  edit->setMinimumWidth(kSliderWidth);
  row.layout->addWidget(edit);
  return edit;
}

void DeviceImageConfig::buildForm() {
  setStyleSheet(QLatin1String(kFormStyle));
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("scrollArea"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("scrollContent"));
  auto* columns = new QHBoxLayout(content_);
  std::array<QVBoxLayout*, 6> column{};
  for (QVBoxLayout*& c : column) {
    c = new QVBoxLayout;
    c->setSpacing(4);
    columns->addLayout(c);
  }
  columns->addStretch(1);

  boxBrightness_ = addRow(column[0], "boxBrightness", "labelBright", "IDS_BRIGHT");
  ctrlBrightness_ = addSlider(boxBrightness_, "ctrlBrightness", 0, kPercentMax);
  boxContrast_ = addRow(column[0], "boxContrast", "labelContrast", "IDS_CONTRAST");
  ctrlContrast_ = addSlider(boxContrast_, "ctrlContrast", 0, kPercentMax);
  boxHue_ = addRow(column[0], "boxHue", "labelHue", "IDS_HUE");
  ctrlHue_ = addSlider(boxHue_, "ctrlHue", 0, kPercentMax);
  boxSaturation_ = addRow(column[0], "boxSaturation", "labelSaturation", "IDS_SATURATION");
  ctrlSaturation_ = addSlider(boxSaturation_, "ctrlSaturation", 0, kPercentMax);

  boxWDR_ = addRow(column[1], "boxWDR", "labelWDR", "IDS_DYNAMIC_RANGE");
  checkWDR_ = addCheck(boxWDR_, "checkWDR");
  ctrlWDR_ = addSlider(boxWDR_, "ctrlWDR", 0, kLevelMax);
  boxSharpness_ = addRow(column[1], "boxSharpness", "labelSharpness", "IDS_SHARPEN");
  checkSharpness_ = addCheck(boxSharpness_, "checkSharpness");
  ctrlSharpness_ = addSlider(boxSharpness_, "ctrlSharpness", 0, kLevelMax);
  boxNoiseReduction_ = addRow(column[1], "boxNoiseReduction", "labelNoiseReduction", "IDS_DENOISE");
  checkNoiseReduction_ = addCheck(boxNoiseReduction_, "checkNoiseReduction");
  ctrlNoiseReduction_ = addSlider(boxNoiseReduction_, "ctrlNoiseReduction", 0, kLevelMax);
  boxDefog_ = addRow(column[1], "boxDefog", "labelDefog", "IDS_Defog");
  checkDefog_ = addCheck(boxDefog_, "checkDefog");
  ctrlDefog_ = addSlider(boxDefog_, "ctrlDefog", 0, kLevelMax);

  boxBLC_ = addRow(column[2], "boxBLC", "labelBLC", "IDS_BLC_MODE");
  cbBLC_ = addCombo(boxBLC_, "cbBLC");
  boxHLCStartTime_ = addRow(column[2], "boxHLCStartTime", "labelHLCStartTime", "IDS_STARTTIME");
  HLCStartTime_ = addTime(boxHLCStartTime_, "HLCStartTime");
  boxHLCEndTime_ = addRow(column[2], "boxHLCEndTime", "labelHLCEndTime", "IDS_ENDTTIME");
  HLCEndTime_ = addTime(boxHLCEndTime_, "HLCEndTime");
  boxHWDRLevel_ = addRow(column[2], "boxHWDRLevel", "labelHWDRLevel", "IDS_LEVEL");
  cbHWDRLevel_ = addCombo(boxHWDRLevel_, "cbHWDRLevel");
  boxBLCValue_ = addRow(column[2], "boxBLCValue", "labelBLCValue", "IDS_BLC");
  cbBLCValue_ = addCombo(boxBLCValue_, "cbBLCValue");
  boxAntiflicker_ = addRow(column[2], "boxAntiflicker", "labelAntiflicker", "IDS_Antiflicker");
  cbAntiflicker_ = addCombo(boxAntiflicker_, "cbAntiflicker");

  boxWhiteBalance_ = addRow(column[3], "boxWhiteBalance", "labelWhiteBalance", "IDS_WHITE_BALANCE");
  cbWhiteBalance_ = addCombo(boxWhiteBalance_, "cbWhiteBalance");
  boxWhiteBalanceRed_ = addRow(column[3], "boxWhiteBalanceRed", "labelWhiteBalanceRed", "IDS_BALANCERED");
  ctrlWhiteBalanceRed_ = addSlider(boxWhiteBalanceRed_, "ctrlWhiteBalanceRed", 0, kPercentMax);
  boxWhiteBalanceBlue_ = addRow(column[3], "boxWhiteBalanceBlue", "labelWhiteBalanceBlue", "IDS_BALANCEBLUE");
  ctrlWhiteBalanceBlue_ = addSlider(boxWhiteBalanceBlue_, "ctrlWhiteBalanceBlue", 0, kPercentMax);
  boxImageRotateMode_ = addRow(column[3], "boxImageRotateMode", "labelImageRotateMode", "IDS_CHN_ROTATE");
  cbImageRotateMode_ = addCombo(boxImageRotateMode_, "cbImageRotateMode");

  boxInfraRedMode_ = addRow(column[4], "boxInfraRedMode", "labelInfraRedMode", "IDS_INFRARED_MODE");
  cbInfraRedMode_ = addCombo(boxInfraRedMode_, "cbInfraRedMode");
  boxDNMode_ = addRow(column[4], "boxDNMode", "labelDNMode", "IDS_DAY_NIGHT_MODE");
  cbDNMode_ = addCombo(boxDNMode_, "cbDNMode");
  boxD2NTime_ = addRow(column[4], "boxD2NTime", "labelD2NTime", "IDS_DTON");
  D2NTime_ = addTime(boxD2NTime_, "D2NTime");
  boxN2DTime_ = addRow(column[4], "boxN2DTime", "labelN2DTime", "IDS_NTOD");
  N2DTime_ = addTime(boxN2DTime_, "N2DTime");
  boxDNSensitivity_ = addRow(column[4], "boxDNSensitivity", "labelDNSensitivity", "IDS_SENSITIVE");
  cbDNSensitivity_ = addCombo(boxDNSensitivity_, "cbDNSensitivity");

  boxImageMirror_ = addRow(column[5], "boxImageMirror", "labelImageMirror", "IDS_IMAGE_MIRORR");
  checkImageMirror_ = addCheck(boxImageMirror_, "checkImageMirror");
  boxImageFlip_ = addRow(column[5], "boxImageFlip", "labelImageFlip", "IDS_IMAGE_OVERTURN");
  checkImageFlip_ = addCheck(boxImageFlip_, "checkImageFlip");

  for (QVBoxLayout* c : column) c->addStretch(1);
  for (const Row* row : {&boxBrightness_,
                         &boxContrast_,
                         &boxHue_,
                         &boxSaturation_,
                         &boxWDR_,
                         &boxSharpness_,
                         &boxNoiseReduction_,
                         &boxDefog_,
                         &boxBLC_,
                         &boxHLCStartTime_,
                         &boxHLCEndTime_,
                         &boxHWDRLevel_,
                         &boxBLCValue_,
                         &boxAntiflicker_,
                         &boxWhiteBalance_,
                         &boxWhiteBalanceRed_,
                         &boxWhiteBalanceBlue_,
                         &boxImageRotateMode_,
                         &boxInfraRedMode_,
                         &boxDNMode_,
                         &boxD2NTime_,
                         &boxN2DTime_,
                         &boxDNSensitivity_,
                         &boxImageMirror_,
                         &boxImageFlip_})
    row->layout->addStretch(1);
  scroll_->setWidget(content_);
  pageLayout->addWidget(scroll_, 1);

  toolbar_ = new QWidget(this);
  toolbar_->setObjectName(QStringLiteral("toolbar"));
  toolbar_->setFixedHeight(kToolbarHeight);
  auto* bar = new QHBoxLayout(toolbar_);
  bar->addStretch(1);
  btnSet_ = new ZYRButton(languageText("IDCS_DEVICE_MUL_SET"), toolbar_);
  btnSet_->setObjectName(QStringLiteral("btnSet"));
  btnSet_->setFixedSize(kSetButtonWidth, kSetButtonHeight);
  applySetButtonStyle(btnSet_);
  bar->addWidget(btnSet_);
  pageLayout->addWidget(toolbar_);
}

void DeviceImageConfig::connectForm() {
  connect(checkWDR_, &QCheckBox::toggled, this, &DeviceImageConfig::on_checkWDR_toggled);
  connect(checkSharpness_, &QCheckBox::toggled, this, &DeviceImageConfig::on_checkSharpness_toggled);
  connect(checkNoiseReduction_, &QCheckBox::toggled, this, &DeviceImageConfig::on_checkNoiseReduction_toggled);
  connect(checkDefog_, &QCheckBox::toggled, this, &DeviceImageConfig::on_checkDefog_toggled);
  connect(cbWhiteBalance_, &QComboBox::currentIndexChanged, this,
          &DeviceImageConfig::on_cbWhiteBalance_currentIndexChanged);
  connect(cbDNMode_, &QComboBox::currentIndexChanged, this, &DeviceImageConfig::on_cbDNMode_currentIndexChanged);
  connect(cbBLC_, &QComboBox::currentIndexChanged, this, &DeviceImageConfig::on_cbBLC_currentIndexChanged);
  connect(btnSet_, &QPushButton::clicked, this, &DeviceImageConfig::on_btnSet_clicked);
}

void DeviceImageConfig::loadConfig(const QString& mac) {
  setPageEnabled(false);
  loadingMac_ = mac;
  std::string user;
  zyr::SecretText password;
  if (host_) host_->getBatchUserPassword(user, password);
  QPointer<DeviceImageConfig> page(this);
  const int queued = zyr::DeviceManager::instance().getImageConfigAsync(
      mac.toStdString(), user, password.get(),
      [page](const std::string& replyMac, int status, const XmlDocPtr& reply) {
        // The manager's worker: nothing of the page is touched here.
        zyr::MainThread::instance()->doClosureTask([page, replyMac, status, reply] {
          if (DeviceImageConfig* alive = page.data())
            alive->onImageConfigReply(QString::fromStdString(replyMac), status, reply);
        });
      },
      kImageChannel);
  if (queued != 0) ZYR_LOG(2, "image configuration of %s not requested", mac.toStdString().c_str());
}

void DeviceImageConfig::onImageConfigReply(const QString& mac, int status, const XmlDocPtr& reply) {
  // A slow camera must not overwrite the one the user clicked since.
  if (loadingMac_.isEmpty() || mac.compare(loadingMac_, Qt::CaseInsensitive) != 0) {
    ZYR_LOG(1, "image configuration of %s dropped: another device is shown", mac.toStdString().c_str());
    return;
  }
  loadingMac_.clear();
  if (status != kHttpOk || !reply) {
    ZYR_LOG(2, "image configuration of %s: status %d", mac.toStdString().c_str(), status);
    return;
  }
  parseConfig(reply);
  loadedMac_ = mac;
  // Without an image section there is nothing the page could set.
  setPageEnabled(entity_.hasImage());
}

void DeviceImageConfig::resetConfig() {
  loadingMac_.clear();
  setEntity(ImageConfigEntity());
  setPageEnabled(false);
}

void DeviceImageConfig::parseConfig(const XmlDocPtr& reply) {
  if (postToGuiThread(this, [reply](DeviceImageConfig& page) { page.parseConfig(reply); })) return;
  if (!reply) return;
  reply_ = reply;
  entity_.parse(*reply_);
  setEntity(entity_);
}

void DeviceImageConfig::setPageEnabled(bool enabled) {
  if (postToGuiThread(this, [enabled](DeviceImageConfig& page) { page.setPageEnabled(enabled); })) return;
  setEnabled(enabled);
}

void DeviceImageConfig::setEntity(const ImageConfigEntity& entity) {
  if (postToGuiThread(this, [entity](DeviceImageConfig& page) { page.setEntity(entity); })) return;
  applyRange(ctrlBrightness_, entity.bright, kPercentMax);
  applyRange(ctrlContrast_, entity.contrast, kPercentMax);
  applyRange(ctrlHue_, entity.hue, kPercentMax);
  applyRange(ctrlSaturation_, entity.saturation, kPercentMax);

  boxWDR_.box->setVisible(entity.wdrValue.hasValue());
  checkWDR_->setChecked(entity.wdrSwitch.getValue());
  ctrlWDR_->setEnabled(entity.wdrSwitch.getValue());
  applyRange(ctrlWDR_, entity.wdrValue, kLevelMax);

  boxDefog_.box->setVisible(entity.fogReductionValue.hasValue());
  checkDefog_->setChecked(entity.fogReductionSwitch.getValue());
  ctrlDefog_->setEnabled(entity.fogReductionSwitch.getValue());
  applyRange(ctrlDefog_, entity.fogReductionValue, kLevelMax);

  const std::string& blcMode = entity.blcMode.getValue();
  boxBLC_.box->setVisible(entity.blcMode.hasValue());
  boxHWDRLevel_.box->setVisible(blcMode == "HWDR");
  boxBLCValue_.box->setVisible(blcMode == "BLC");
  boxHLCStartTime_.box->setVisible(blcMode == "HLC");
  boxHLCEndTime_.box->setVisible(blcMode == "HLC");
  fillCombo(cbBLC_, entity.blcModeList, blcMode);
  fillCombo(cbHWDRLevel_, entity.hwdrLevelList, entity.hwdrLevel.getValue());

  cbBLCValue_->clear();
  for (int number : entity.blcValueList) {
    const bool named = number >= 0 && static_cast<std::size_t>(number) < kBlcValueKeys.size();
    cbBLCValue_->addItem(named ? languageText(kBlcValueKeys[static_cast<std::size_t>(number)])
                               : QString::number(number));
  }
  // The device's level is the index of its area.
  cbBLCValue_->setCurrentIndex(entity.blcValue.getValue() < cbBLCValue_->count() ? entity.blcValue.getValue() : -1);

  setTime(HLCStartTime_, entity.hlcStartTime);
  setTime(HLCEndTime_, entity.hlcEndTime);

  boxAntiflicker_.box->setVisible(entity.antiflicker.hasValue());
  fillCombo(cbAntiflicker_, entity.antiflickerModeList, entity.antiflicker.getValue());

  boxSharpness_.box->setVisible(entity.sharpenValue.hasValue());
  checkSharpness_->setEnabled(entity.sharpenValue.hasValue());
  checkSharpness_->setChecked(entity.sharpenSwitch.getValue());
  ctrlSharpness_->setEnabled(entity.sharpenSwitch.getValue());
  applyRange(ctrlSharpness_, entity.sharpenValue, kLevelMax);

  boxNoiseReduction_.box->setVisible(entity.denoiseValue.hasValue());
  checkNoiseReduction_->setEnabled(entity.denoiseValue.hasValue());
  checkNoiseReduction_->setChecked(entity.denoiseSwitch.getValue());
  ctrlNoiseReduction_->setEnabled(entity.denoiseSwitch.getValue());
  applyRange(ctrlNoiseReduction_, entity.denoiseValue, kLevelMax);

  boxImageMirror_.box->setVisible(entity.mirrorSwitch.hasValue());
  checkImageMirror_->setChecked(entity.mirrorSwitch.getValue());
  boxImageFlip_.box->setVisible(entity.flipSwitch.hasValue());
  checkImageFlip_->setChecked(entity.flipSwitch.getValue());

  boxWhiteBalance_.box->setVisible(entity.whiteBalanceMode.hasValue());
  fillCombo(cbWhiteBalance_, entity.whiteBalanceModeList, entity.whiteBalanceMode.getValue());
  const bool manualBalance = entity.whiteBalanceMode == std::string("manual");
  boxWhiteBalanceRed_.box->setVisible(manualBalance);
  boxWhiteBalanceBlue_.box->setVisible(manualBalance);
  applyRange(ctrlWhiteBalanceRed_, entity.whiteBalanceRed, kPercentMax);
  applyRange(ctrlWhiteBalanceBlue_, entity.whiteBalanceBlue, kPercentMax);

  boxImageRotateMode_.box->setVisible(entity.imageRotao.hasValue());
  cbImageRotateMode_->clear();
  int rotation = -1;
  for (std::size_t i = 0; i < entity.imageRotaoModeList.size(); ++i) {
    cbImageRotateMode_->addItem(QString::number(entity.imageRotaoModeList[i]));
    if (entity.imageRotaoModeList[i] == entity.imageRotao.getValue()) rotation = static_cast<int>(i);
  }
  if (rotation >= 0) cbImageRotateMode_->setCurrentIndex(rotation);

  boxInfraRedMode_.box->setVisible(entity.infraredMode.hasValue());
  fillCombo(cbInfraRedMode_, entity.infraredModeList, entity.infraredMode.getValue());

  boxDNMode_.box->setVisible(entity.irCutMode.hasValue());
  fillCombo(cbDNMode_, entity.irCutModeList, entity.irCutMode.getValue());
  boxDNSensitivity_.box->setVisible(entity.irCutMode == std::string("auto"));
  boxN2DTime_.box->setVisible(entity.irCutMode == std::string("time"));
  boxD2NTime_.box->setVisible(entity.irCutMode == std::string("time"));
  setTime(N2DTime_, entity.irCutDayTime);
  setTime(D2NTime_, entity.irCutNightTime);
  fillCombo(cbDNSensitivity_, entity.irCutConvSenList, entity.irCutConvSen.getValue());

  alignLabels();
}

void DeviceImageConfig::alignLabels() {
  const auto align = [](std::initializer_list<QLabel*> measured, std::initializer_list<QLabel*> given) {
    setLabelColumnWidth(maxLabelWidth(kLabelMinimumWidth, kLabelMargin, measured), given);
  };
  const auto column = [&align](std::initializer_list<QLabel*> labels) { align(labels, labels); };
  column({boxBrightness_.label, boxContrast_.label, boxHue_.label, boxSaturation_.label});
  column({boxWDR_.label, boxSharpness_.label, boxNoiseReduction_.label, boxDefog_.label});
  const std::initializer_list<QLabel*> third = {boxBLC_.label,       boxHLCStartTime_.label, boxHLCEndTime_.label,
                                                boxHWDRLevel_.label, boxBLCValue_.label,     boxAntiflicker_.label};
  if (boxBLC_.label->isVisibleTo(this))
    align(third, third);
  else
    align({boxAntiflicker_.label}, third);
  column({boxWhiteBalance_.label, boxWhiteBalanceRed_.label, boxWhiteBalanceBlue_.label, boxImageRotateMode_.label});
  column({boxInfraRedMode_.label, boxDNMode_.label, boxD2NTime_.label, boxN2DTime_.label, boxDNSensitivity_.label});
  column({boxImageMirror_.label, boxImageFlip_.label});
}

void DeviceImageConfig::on_checkWDR_toggled(bool checked) { ctrlWDR_->setEnabled(checked); }

void DeviceImageConfig::on_checkSharpness_toggled(bool checked) { ctrlSharpness_->setEnabled(checked); }

void DeviceImageConfig::on_checkNoiseReduction_toggled(bool checked) { ctrlNoiseReduction_->setEnabled(checked); }

void DeviceImageConfig::on_checkDefog_toggled(bool checked) { ctrlDefog_->setEnabled(checked); }

void DeviceImageConfig::on_cbWhiteBalance_currentIndexChanged(int index) {
  const std::string* mode = entryAt(entity_.whiteBalanceModeList, index);
  if (!mode) return;
  boxWhiteBalanceRed_.box->setVisible(*mode == "manual");
  boxWhiteBalanceBlue_.box->setVisible(*mode == "manual");
}

void DeviceImageConfig::on_cbDNMode_currentIndexChanged(int index) {
  const std::string* mode = entryAt(entity_.irCutModeList, index);
  if (!mode) return;
  boxDNSensitivity_.box->setVisible(*mode == "auto");
  boxD2NTime_.box->setVisible(*mode == "time");
  boxN2DTime_.box->setVisible(*mode == "time");
}

void DeviceImageConfig::on_cbBLC_currentIndexChanged(int index) {
  const std::string* mode = entryAt(entity_.blcModeList, index);
  if (!mode) return;
  boxHWDRLevel_.box->setVisible(*mode == "HWDR");
  boxBLCValue_.box->setVisible(entity_.blcValue.hasValue() && *mode == "BLC");
  boxHLCStartTime_.box->setVisible(entity_.hlcStartTime.hasValue() && *mode == "HLC");
  boxHLCEndTime_.box->setVisible(entity_.hlcEndTime.hasValue() && *mode == "HLC");
}

void DeviceImageConfig::on_btnSet_clicked() { emit setConfiguration(); }

void DeviceImageConfig::writeComboEntry(CMarkupSTL& doc, const char* name, const QComboBox* combo,
                                        const ImageConfigEntity::TextList& list) const {
  if (!shownAndEnabled(combo)) return;
  if (const std::string* entry = currentEntry(combo, list)) setElemText(doc, name, *entry, true);
}

std::vector<const char*> DeviceImageConfig::shownImageElements() const {
  std::vector<const char*> shown;
  const auto keepIf = [&shown](bool on, const char* name) {
    if (on) shown.push_back(name);
  };
  keepIf(shownAndEnabled(ctrlBrightness_), "bright");
  keepIf(shownAndEnabled(ctrlContrast_), "contrast");
  keepIf(shownAndEnabled(ctrlHue_), "hue");
  keepIf(shownAndEnabled(ctrlSaturation_), "saturation");
  keepIf(checkImageMirror_->isVisible(), "mirrorSwitch");
  keepIf(checkImageFlip_->isVisible(), "flipSwitch");
  keepIf(checkDefog_->isVisible(), "fogReduction");
  keepIf(checkWDR_->isVisible(), "WDR");
  keepIf(checkSharpness_->isVisible(), "sharpen");
  keepIf(checkNoiseReduction_->isVisible(), "denoise");
  keepIf(shownAndEnabled(cbWhiteBalance_), "whiteBalance");
  keepIf(shownAndEnabled(cbDNMode_), "IRCutMode");
  keepIf(shownAndEnabled(cbDNSensitivity_), "IRCutConvSen");
  keepIf(shownAndEnabled(N2DTime_), "IRCutDayTime");
  keepIf(shownAndEnabled(D2NTime_), "IRCutNightTime");
  keepIf(shownAndEnabled(cbInfraRedMode_), "InfraredMode");
  keepIf(shownAndEnabled(cbBLC_), "backlightCompensation");
  keepIf(shownAndEnabled(cbAntiflicker_), "antiflicker");
  keepIf(shownAndEnabled(cbImageRotateMode_), "imageRotao");
  return shown;
}

bool DeviceImageConfig::buildConfigXml(CMarkupSTL& doc) {
  if (!reply_) return false;
  doc = *reply_;
  doc.ResetPos();
  if (!doc.FindElem("config")) return false;
  doc.IntoElem();
  // A reply without image settings has nothing the page showed; sending it back would mark
  // devices as set when nothing was.
  if (!doc.FindElem("image")) return false;
  const std::vector<const char*> shown = shownImageElements();
  // A page that shows no row has nothing of the user's to send.
  if (shown.empty()) return false;
  keepOnlyElements(doc, {"image"});
  doc.FindElem("image");
  doc.IntoElem();
  keepOnlyElements(doc, shown);

  setElemSlider(doc, "bright", ctrlBrightness_);
  setElemSlider(doc, "contrast", ctrlContrast_);
  setElemSlider(doc, "hue", ctrlHue_);
  setElemSlider(doc, "saturation", ctrlSaturation_);
  setElemCheck(doc, "mirrorSwitch", checkImageMirror_);
  setElemCheck(doc, "flipSwitch", checkImageFlip_);
  const std::pair<const char*, std::pair<QCheckBox*, SliderWithText*>> switches[] = {
      {"fogReduction", {checkDefog_, ctrlDefog_}},
      {"WDR", {checkWDR_, ctrlWDR_}},
      {"sharpen", {checkSharpness_, ctrlSharpness_}},
      {"denoise", {checkNoiseReduction_, ctrlNoiseReduction_}},
  };
  for (const auto& [name, controls] : switches) {
    if (controls.first->isVisible())
      setElemSwitch(doc, name, controls.first->isChecked() ? "true" : "false", controls.second->value());
  }

  if (shownAndEnabled(cbWhiteBalance_)) {
    doc.ResetMainPos();
    if (doc.FindElem("whiteBalance")) {
      doc.IntoElem();
      std::vector<const char*> shownParts = {"mode"};
      if (shownAndEnabled(ctrlWhiteBalanceRed_)) shownParts.push_back("red");
      if (shownAndEnabled(ctrlWhiteBalanceBlue_)) shownParts.push_back("blue");
      keepOnlyElements(doc, shownParts);
      writeComboEntry(doc, "mode", cbWhiteBalance_, entity_.whiteBalanceModeList);
      setElemSlider(doc, "red", ctrlWhiteBalanceRed_);
      setElemSlider(doc, "blue", ctrlWhiteBalanceBlue_);
      doc.OutOfElem();
    }
  }
  writeComboEntry(doc, "IRCutMode", cbDNMode_, entity_.irCutModeList);
  writeComboEntry(doc, "IRCutConvSen", cbDNSensitivity_, entity_.irCutConvSenList);
  if (shownAndEnabled(N2DTime_)) setElemText(doc, "IRCutDayTime", timeText(N2DTime_), true);
  if (shownAndEnabled(D2NTime_)) setElemText(doc, "IRCutNightTime", timeText(D2NTime_), true);
  writeComboEntry(doc, "InfraredMode", cbInfraRedMode_, entity_.infraredModeList);

  if (shownAndEnabled(cbBLC_)) {
    doc.ResetMainPos();
    if (doc.FindElem("backlightCompensation")) {
      doc.IntoElem();
      std::vector<const char*> shownParts = {"mode"};
      if (shownAndEnabled(cbHWDRLevel_)) shownParts.push_back("HWDRLevel");
      if (shownAndEnabled(cbBLCValue_)) shownParts.push_back("BLCvalue");
      if (shownAndEnabled(HLCStartTime_)) shownParts.push_back("HLCStartTime");
      if (shownAndEnabled(HLCEndTime_)) shownParts.push_back("HLCEndTime");
      keepOnlyElements(doc, shownParts);
      writeComboEntry(doc, "mode", cbBLC_, entity_.blcModeList);
      writeComboEntry(doc, "HWDRLevel", cbHWDRLevel_, entity_.hwdrLevelList);
      if (shownAndEnabled(cbBLCValue_) && cbBLCValue_->currentIndex() >= 0)
        setElemInt(doc, "BLCvalue", cbBLCValue_->currentIndex(), true);
      if (shownAndEnabled(HLCStartTime_)) setElemText(doc, "HLCStartTime", timeText(HLCStartTime_), true);
      if (shownAndEnabled(HLCEndTime_)) setElemText(doc, "HLCEndTime", timeText(HLCEndTime_), true);
      doc.OutOfElem();
    }
  }
  writeComboEntry(doc, "antiflicker", cbAntiflicker_, entity_.antiflickerModeList);
  if (shownAndEnabled(cbImageRotateMode_)) {
    if (const int* rotation = currentEntry(cbImageRotateMode_, entity_.imageRotaoModeList))
      setElemInt(doc, "imageRotao", *rotation, true);
  }
  doc.OutOfElem();
  doc.OutOfElem();
  return true;
}
