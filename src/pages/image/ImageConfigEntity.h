#pragma once

#include <string>
#include <vector>

#include "core/text/CMarkupSTL.h"
#include "pages/image/ConfigIntItem.h"
#include "pages/image/ConfigItem.h"

// What one camera reported in its image configuration: the values it accepts for each
// enumerated setting (the "types" section) and, per setting, its value, default and range, each
// marked when reported. The image page decides from the marks which rows it shows and reads the
// lists back when it writes the request. Plain values only; copied by value to the GUI thread.
class ImageConfigEntity {
 public:
  using TextList = std::vector<std::string>;
  using IntList = std::vector<int>;

  ImageConfigEntity();

  // The page's defaults: the values below marked present; lists the device fills emptied.
  void reset();
  // Fills the record from a reply document. Every list the device supplies is emptied first, so
  // nothing of an earlier camera survives; a reply without "config" gives the defaults. Every
  // image item the reply does not carry (all of them without "image") ends up not present.
  void parse(CMarkupSTL& doc);

  // Whether the last parsed reply had config/image (a request can be built from it).
  bool hasImage() const { return hasImage_; }

  // Sets list to the texts of the "enum" children of the first element name on the current
  // level (emptied first, also when the element is missing).
  static void readEnumList(TextList& list, CMarkupSTL& doc, const char* name);
  static void readIntEnumList(IntList& list, CMarkupSTL& doc, const char* name);

  bool operator==(const ImageConfigEntity& other) const = default;

  TextList frequencyList;
  ConfigStringItem frequency;
  TextList autoExposureModeList;
  ConfigStringItem autoExposureMode;
  ConfigIntItem autoExposureValue;
  TextList autoExposureValueList;
  ConfigIntItem bright;
  ConfigIntItem contrast;
  ConfigIntItem hue;
  ConfigIntItem saturation;
  ConfigBoolItem sharpenSwitch;
  ConfigIntItem sharpenValue;
  ConfigBoolItem denoiseSwitch;
  ConfigIntItem denoiseValue;
  ConfigBoolItem wdrSwitch;
  ConfigIntItem wdrValue;
  TextList blcModeList;
  ConfigStringItem blcMode;
  TextList hwdrLevelList;
  ConfigStringItem hwdrLevel;
  IntList blcValueList;
  ConfigIntItem blcValue;
  ConfigStringItem hlcStartTime;
  ConfigStringItem hlcEndTime;
  ConfigBoolItem mirrorSwitch;
  ConfigBoolItem flipSwitch;
  TextList irCutModeList;
  ConfigStringItem irCutMode;
  ConfigStringItem irCutDayTime;
  ConfigStringItem irCutNightTime;
  ConfigIntItem irCutDelayTime;
  TextList irCutConvSenList;
  ConfigStringItem irCutConvSen;
  TextList whiteBalanceModeList;
  ConfigStringItem whiteBalanceMode;
  ConfigIntItem whiteBalanceRed;
  ConfigIntItem whiteBalanceBlue;
  IntList imageRotaoModeList;
  ConfigIntItem imageRotao;
  TextList infraredModeList;
  ConfigStringItem infraredMode;
  TextList antiflickerModeList;
  ConfigStringItem antiflicker;
  TextList configFileTypeList;
  ConfigStringItem cfgFile;
  ConfigBoolItem fogReductionSwitch;
  ConfigIntItem fogReductionValue;
  ConfigBoolItem smartIR;

 private:
  void clearDeviceLists();
  void clearImageItems();
  void readImage(CMarkupSTL& doc);

  bool hasImage_ = false;
};
