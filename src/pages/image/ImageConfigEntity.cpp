#include "pages/image/ImageConfigEntity.h"

#include "core/text/XmlRead.h"
#include "pages/image/ConfigItemReaders.h"

namespace {

// Backlight-compensation levels and day/night sensitivities: the device has no list for them.
const ImageConfigEntity::IntList kBlcValues = {0, 1, 2, 3, 4, 5};
const ImageConfigEntity::TextList kIrCutSensitivities = {"low", "mid", "high"};

bool enterFirst(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  if (!doc.FindElem(name)) return false;
  return doc.IntoElem();
}

// A compound "<name><switch/><value/></name>"; both items reset when it is missing.
void readSwitch(CMarkupSTL& doc, const char* name, ConfigBoolItem& on, ConfigIntItem& level) {
  if (!enterFirst(doc, name)) {
    on.reset();
    level.reset();
    return;
  }
  readBoolItem(on, doc, "switch");
  readIntItem(level, doc, "value");
  doc.OutOfElem();
}

}  // namespace

ImageConfigEntity::ImageConfigEntity() { reset(); }

void ImageConfigEntity::reset() {
  frequencyList.clear();
  frequency.setValue("50HZ");
  autoExposureMode.setValue("auto");
  autoExposureValue.setValue(40000);
  bright.setValue(50);
  contrast.setValue(50);
  hue.setValue(50);
  saturation.setValue(50);
  sharpenSwitch.setValue(false);
  sharpenValue.setValue(128);
  denoiseSwitch.setValue(false);
  denoiseValue.setValue(128);
  wdrSwitch.setValue(false);
  wdrValue.setValue(128);
  blcModeList.clear();
  blcMode.setValue("OFF");
  hwdrLevelList.clear();
  hwdrLevel.setValue("medium");
  blcValueList = kBlcValues;
  blcValue.setValue(0);
  hlcStartTime.setValue("00:00");
  hlcEndTime.setValue("23:59");
  mirrorSwitch.setValue(false);
  flipSwitch.setValue(false);
  irCutMode.setValue("auto");
  irCutDayTime.setValue("07:00");
  irCutNightTime.setValue("19:00");
  irCutDelayTime.setValue(2);
  irCutConvSenList = kIrCutSensitivities;
  irCutConvSen.setValue("mid");
  whiteBalanceModeList.clear();
  whiteBalanceMode.setValue("auto");
  whiteBalanceRed.setValue(50);
  whiteBalanceBlue.setValue(50);
  imageRotaoModeList.clear();
  imageRotao.setValue(0);
  infraredModeList.clear();
  infraredMode.setValue("auto");
  antiflicker.setValue("OFF");
  fogReductionSwitch.setValue(false);
  fogReductionValue.setValue(50);
  hasImage_ = false;
}

void ImageConfigEntity::clearDeviceLists() {
  for (TextList* list :
       {&frequencyList, &autoExposureModeList, &autoExposureValueList, &blcModeList, &hwdrLevelList, &irCutModeList,
        &whiteBalanceModeList, &infraredModeList, &antiflickerModeList, &configFileTypeList})
    list->clear();
  imageRotaoModeList.clear();
}

void ImageConfigEntity::clearImageItems() {
  for (ConfigStringItem* item :
       {&frequency, &autoExposureMode, &blcMode, &hwdrLevel, &hlcStartTime, &hlcEndTime, &irCutMode, &irCutDayTime,
        &irCutNightTime, &irCutConvSen, &whiteBalanceMode, &infraredMode, &antiflicker})
    item->reset();
  for (ConfigIntItem* item :
       {&autoExposureValue, &bright, &contrast, &hue, &saturation, &sharpenValue, &denoiseValue, &wdrValue, &blcValue,
        &irCutDelayTime, &whiteBalanceRed, &whiteBalanceBlue, &imageRotao, &fogReductionValue})
    item->reset();
  for (ConfigBoolItem* item :
       {&sharpenSwitch, &denoiseSwitch, &wdrSwitch, &mirrorSwitch, &flipSwitch, &fogReductionSwitch, &smartIR})
    item->reset();
}

void ImageConfigEntity::readEnumList(TextList& list, CMarkupSTL& doc, const char* name) {
  list.clear();
  zyr::xmlGetStringList(doc, list, name, "enum");
}

void ImageConfigEntity::readIntEnumList(IntList& list, CMarkupSTL& doc, const char* name) {
  list.clear();
  zyr::xmlGetIntList(doc, list, name, "enum");
}

void ImageConfigEntity::parse(CMarkupSTL& doc) {
  clearDeviceLists();
  doc.ResetPos();
  if (!doc.FindElem("config")) {
    // Not a configuration at all: the defaults, with nothing of an earlier camera's ranges.
    clearImageItems();
    cfgFile.reset();
    reset();
    return;
  }
  doc.IntoElem();
  if (enterFirst(doc, "types")) {
    readEnumList(frequencyList, doc, "frequency");
    readEnumList(whiteBalanceModeList, doc, "whitebalanceMode");
    readEnumList(irCutModeList, doc, "IRCutMode");
    readEnumList(antiflickerModeList, doc, "antiflickerMode");
    readIntEnumList(imageRotaoModeList, doc, "imageRotaoMode");
    readEnumList(infraredModeList, doc, "InfraredMode");
    readEnumList(blcModeList, doc, "BLCMode");
    readEnumList(hwdrLevelList, doc, "HWDRLevel");
    readEnumList(configFileTypeList, doc, "configFileType");
    readEnumList(autoExposureModeList, doc, "autoExposureMode");
    readEnumList(autoExposureValueList, doc, "autoExposureValue");
    doc.OutOfElem();
  }
  readStringItem(cfgFile, doc, "cfgFile");
  // Items of an earlier reply must not stay marked: a camera without a setting shows no row.
  clearImageItems();
  hasImage_ = enterFirst(doc, "image");
  if (hasImage_) {
    readImage(doc);
    doc.OutOfElem();
  }
  doc.OutOfElem();
}

void ImageConfigEntity::readImage(CMarkupSTL& doc) {
  readStringItem(frequency, doc, "frequency");
  readIntItem(bright, doc, "bright");
  readIntItem(saturation, doc, "saturation");
  readIntItem(contrast, doc, "contrast");
  readIntItem(hue, doc, "hue");
  readSwitch(doc, "denoise", denoiseSwitch, denoiseValue);
  readSwitch(doc, "sharpen", sharpenSwitch, sharpenValue);
  readSwitch(doc, "fogReduction", fogReductionSwitch, fogReductionValue);
  readStringItem(irCutMode, doc, "IRCutMode");
  readStringItem(irCutDayTime, doc, "IRCutDayTime");
  readStringItem(irCutNightTime, doc, "IRCutNightTime");
  readIntItem(irCutDelayTime, doc, "IRCutDelayTime");
  readStringItem(irCutConvSen, doc, "IRCutConvSen");
  readStringItem(infraredMode, doc, "InfraredMode");
  readStringItem(antiflicker, doc, "antiflicker");
  if (enterFirst(doc, "backlightCompensation")) {
    readStringItem(blcMode, doc, "mode");
    readStringItem(hwdrLevel, doc, "HWDRLevel");
    readIntItem(blcValue, doc, "BLCvalue");
    readStringItem(hlcStartTime, doc, "HLCStartTime");
    readStringItem(hlcEndTime, doc, "HLCEndTime");
    doc.OutOfElem();
  }
  readBoolItem(mirrorSwitch, doc, "mirrorSwitch");
  readBoolItem(flipSwitch, doc, "flipSwitch");
  readSwitch(doc, "WDR", wdrSwitch, wdrValue);
  if (enterFirst(doc, "whiteBalance")) {
    readStringItem(whiteBalanceMode, doc, "mode");
    readIntItem(whiteBalanceRed, doc, "red");
    readIntItem(whiteBalanceBlue, doc, "blue");
    doc.OutOfElem();
  }
  // The exposure settings sit in their own compound element where a camera has them.
  if (enterFirst(doc, "autoExposure")) {
    readStringItem(autoExposureMode, doc, "mode");
    readIntItem(autoExposureValue, doc, "value");
    doc.OutOfElem();
  }
  readBoolItem(smartIR, doc, "smartIR");
  readIntItem(imageRotao, doc, "imageRotao");
}
