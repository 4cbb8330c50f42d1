// The image page between a camera's reply and the request it builds from it: which rows it
// shows, and that the request holds the shown rows of the reply and nothing else of it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimeEdit>
#include <functional>
#include <memory>
#include <thread>

#include "PageTestSupport.h"
#include "pages/DeviceImageConfig.h"
#include "pages/form/SliderWithText.h"

namespace {

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
// The four values the rows below start from. Leaving one out is a case of its own, as the page
// then adds it to the request.
const std::string kBasics = "<bright>60</bright><contrast>40</contrast><hue>50</hue><saturation>30</saturation>";

// The types section lists the choices a combo box may offer. The cfgFile element stands for the
// rest of a reply, which must not turn up in a request.
std::string document(const std::string& types, const std::string& image) {
  const std::string typesSection = types.empty() ? "<types/>" : "<types>" + types + "</types>";
  return kHeader + "<config version=\"1.0\">" + typesSection + "<image>" + image +
         "</image><cfgFile>normal</cfgFile></config>";
}

// The request of a page showing image: nothing of the reply but its shown rows.
std::string requestOf(const std::string& image) {
  // Compared as a whole string, so the order of the elements, their attributes and the line break
  // after the header all count.
  return kHeader + "<config version=\"1.0\"><image>" + image + "</image></config>";
}

// Holds a page that is really shown, since isVisible() is false for every child of a hidden
// window. The width leaves room for the rows.
class Page {
 public:
  Page() {
    page_.resize(1500, 260);
    page_.show();
  }
  // Parses first and enables after, because hasImage() reads the record that parseConfig() fills.
  // A failed ASSERT leaves only this function, not the calling test.
  void load(const std::string& text) {
    auto reply = std::make_shared<CMarkupSTL>();
    ASSERT_TRUE(reply->SetDoc(text)) << text;
    page_.parseConfig(reply);
    page_.setPageEnabled(page_.entity().hasImage());
  }
  template <typename T>
  T* get(const char* name) {
    T* widget = page_.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  bool shown(const char* box) { return get<QWidget>(box)->isVisible(); }
  DeviceImageConfig& operator*() { return page_; }
  DeviceImageConfig* operator->() { return &page_; }

 private:
  DeviceImageConfig page_;
};

// One reply, what the user does with it, and the image section that must come out.
struct DiffRow {
  const char* name;
  std::string types;
  std::string image;
  // Left empty for a row that sends the reply back without an edit.
  std::function<void(Page&)> edit;  // may also check what the page shows
  std::string expected;             // the image section of the request
};

// GoogleTest finds this by argument type, so it must stay in the namespace of DiffRow. Without it
// a failing row would be printed as raw bytes.
void PrintTo(const DiffRow& row, std::ostream* os) { *os << row.name; }

class ImageRequest : public ::testing::TestWithParam<DiffRow> {
 protected:
  static void SetUpTestSuite() { pagetest::loadLanguage(zyr::Language::kEnglish); }
};

// Loads the reply, applies the row's edit and compares the complete request. Anything extra,
// missing or moved fails the row.
TEST_P(ImageRequest, HoldsOnlyTheShownRowsOfTheReply) {
  const DiffRow& row = GetParam();
  Page page;
  page.load(document(row.types, row.image));
  ASSERT_TRUE(page->isEnabled());
  // Calling an empty std::function throws, so a row without an edit has to be skipped here.
  if (row.edit) row.edit(page);
  CMarkupSTL request;
  ASSERT_TRUE(page->buildConfigXml(request));
  EXPECT_EQ(request.GetDoc(), requestOf(row.expected));
}

// Looks the text up when called. The table below is built before any language is loaded, so its
// rows call this inside their edits and not in their data.
QString text(const char* key) { return zyr::Language::instance().text(key); }

// Built at program start from kBasics, which must therefore be defined above it in this file. The
// replies' element order is kept. A missing hue is appended as 0, and a contrast of 150 without a
// range comes back as 100, while a bright of 200 with a maximum of 255 stays.
const std::vector<DiffRow> kDiffRows = {
    {"OnlyTheFourBasicValues", "", kBasics + "<illumination><mode>x</mode></illumination>",
     [](Page& p) {
       // The illumination element in this reply has no row on the page, so the request leaves it
       // out.
       for (const char* box : {"boxBrightness", "boxContrast", "boxHue", "boxSaturation"}) EXPECT_TRUE(p.shown(box));
       for (const char* box : {"boxWDR", "boxSharpness", "boxNoiseReduction", "boxDefog", "boxBLC", "boxAntiflicker",
                               "boxWhiteBalance", "boxImageRotateMode", "boxInfraRedMode", "boxDNMode",
                               "boxImageMirror", "boxImageFlip", "boxHLCStartTime", "boxBLCValue"})
         EXPECT_FALSE(p.shown(box)) << box;
     },
     kBasics},
    {"AnEditedSliderIsWritten", "", kBasics, [](Page& p) { p.get<SliderWithText>("ctrlBrightness")->setValue(70); },
     "<bright>70</bright><contrast>40</contrast><hue>50</hue><saturation>30</saturation>"},
    {"ElementsInAnyOrder", "", "<saturation>30</saturation><hue>50</hue><contrast>40</contrast><bright>60</bright>",
     [](Page& p) { p.get<SliderWithText>("ctrlHue")->setValue(51); },
     "<saturation>30</saturation><hue>51</hue><contrast>40</contrast><bright>60</bright>"},
    {"AMissingSimpleElementIsAppendedAtTheEnd", "",
     "<bright>60</bright><contrast>40</contrast><saturation>30</saturation><mirrorSwitch>false</mirrorSwitch>",
     [](Page& p) { p.get<QCheckBox>("checkImageMirror")->setChecked(true); },
     "<bright>60</bright><contrast>40</contrast><saturation>30</saturation><mirrorSwitch>true</mirrorSwitch>"
     "<hue>0</hue>"},
    {"AMissingElementInsideACompoundIsAppendedThere",
     "<BLCMode><enum>OFF</enum><enum>HWDR</enum></BLCMode><HWDRLevel><enum>low</enum><enum>high</enum></HWDRLevel>",
     kBasics + "<backlightCompensation><mode>HWDR</mode><BLCvalue>1</BLCvalue></backlightCompensation>",
     [](Page& p) {
       // Mode HWDR shows the level and hides the area. The hidden BLCvalue is dropped from the
       // request, and the level, missing from the reply, is added inside the compound with the
       // first entry, "low".
       EXPECT_TRUE(p.shown("boxHWDRLevel"));
       EXPECT_FALSE(p.shown("boxBLCValue"));
     },
     kBasics + "<backlightCompensation><mode>HWDR</mode><HWDRLevel>low</HWDRLevel></backlightCompensation>"},
    {"WdrOffStillWritesItsLevel", "", kBasics + "<WDR><switch>false</switch><value>90</value></WDR>",
     [](Page& p) {
       // A switched-off WDR only disables its slider. The row is still shown, and shown rows are
       // written, so the 90 stays in the request.
       EXPECT_TRUE(p.shown("boxWDR"));
       EXPECT_FALSE(p.get<QCheckBox>("checkWDR")->isChecked());
       EXPECT_FALSE(p.get<SliderWithText>("ctrlWDR")->isEnabled());
     },
     kBasics + "<WDR><switch>false</switch><value>90</value></WDR>"},
    {"TickingDefogSwitchesItOn", "", kBasics + "<fogReduction><switch>false</switch><value>20</value></fogReduction>",
     [](Page& p) {
       // The slider is enabled by the tick, and the request then carries both the switch and the
       // new value.
       p.get<QCheckBox>("checkDefog")->setChecked(true);
       EXPECT_TRUE(p.get<SliderWithText>("ctrlDefog")->isEnabled());
       p.get<SliderWithText>("ctrlDefog")->setValue(25);
     },
     kBasics + "<fogReduction><switch>true</switch><value>25</value></fogReduction>"},
    {"ManualWhiteBalanceWritesRedAndBlue", "<whitebalanceMode><enum>auto</enum><enum>manual</enum></whitebalanceMode>",
     kBasics + "<whiteBalance><mode>manual</mode><red>100</red><blue>10</blue></whiteBalance>",
     [](Page& p) {
       EXPECT_TRUE(p.shown("boxWhiteBalanceRed"));
       EXPECT_EQ(p.get<QComboBox>("cbWhiteBalance")->currentText(), text("IDS_MANUAL"));
       p.get<SliderWithText>("ctrlWhiteBalanceBlue")->setValue(12);
     },
     kBasics + "<whiteBalance><mode>manual</mode><red>100</red><blue>12</blue></whiteBalance>"},
    {"AnotherWhiteBalanceModeWritesTheModeOnly",
     "<whitebalanceMode><enum>auto</enum><enum>manual</enum></whitebalanceMode>",
     kBasics + "<whiteBalance><mode>manual</mode><red>100</red><blue>10</blue></whiteBalance>",
     [](Page& p) {
       // Index 0 is "auto". Leaving manual mode hides red and blue, and both disappear from the
       // request although the reply had them.
       p.get<QComboBox>("cbWhiteBalance")->setCurrentIndex(0);
       EXPECT_FALSE(p.shown("boxWhiteBalanceRed"));
     },
     kBasics + "<whiteBalance><mode>auto</mode></whiteBalance>"},
    {"DayNightAutoWritesTheSensitivity", "<IRCutMode><enum>auto</enum><enum>time</enum></IRCutMode>",
     kBasics + "<IRCutMode>auto</IRCutMode><IRCutConvSen>high</IRCutConvSen><IRCutDayTime>06:00</IRCutDayTime>"
               "<IRCutNightTime>18:00</IRCutNightTime>",
     [](Page& p) {
       // Automatic switching goes with the sensitivity and timed switching with the two times. The
       // request keeps only the group that belongs to the mode.
       EXPECT_TRUE(p.shown("boxDNSensitivity"));
       EXPECT_FALSE(p.shown("boxD2NTime"));
       EXPECT_EQ(p.get<QComboBox>("cbDNSensitivity")->currentText(), text("IDS_HIGH"));
       // The reply's types list no sensitivities, so the choices are the page's own, with "mid" at
       // index 1.
       p.get<QComboBox>("cbDNSensitivity")->setCurrentIndex(1);
     },
     kBasics + "<IRCutMode>auto</IRCutMode><IRCutConvSen>mid</IRCutConvSen>"},
    {"DayNightTimeWritesTheSwitchTimes", "<IRCutMode><enum>auto</enum><enum>time</enum></IRCutMode>",
     kBasics + "<IRCutMode>auto</IRCutMode><IRCutConvSen>high</IRCutConvSen><IRCutDayTime>06:00</IRCutDayTime>"
               "<IRCutNightTime>18:00</IRCutNightTime>",
     [](Page& p) {
       // Index 1 is "time", which swaps the sensitivity row for the two time rows.
       p.get<QComboBox>("cbDNMode")->setCurrentIndex(1);
       EXPECT_FALSE(p.shown("boxDNSensitivity"));
       EXPECT_TRUE(p.shown("boxN2DTime"));
       // N2DTime is night to day and holds IRCutDayTime; D2NTime holds IRCutNightTime. The two are
       // easily mixed up.
       EXPECT_EQ(p.get<QTimeEdit>("N2DTime")->time(), QTime(6, 0));
       p.get<QTimeEdit>("D2NTime")->setTime(QTime(20, 30));
     },
     kBasics + "<IRCutMode>time</IRCutMode><IRCutDayTime>06:00</IRCutDayTime><IRCutNightTime>20:30</IRCutNightTime>"},
    {"BlcValueIsTheAreaIndex", "<BLCMode><enum>OFF</enum><enum>BLC</enum></BLCMode>",
     kBasics + "<backlightCompensation><mode>BLC</mode><BLCvalue>3</BLCvalue></backlightCompensation>",
     [](Page& p) {
       EXPECT_TRUE(p.shown("boxBLCValue"));
       EXPECT_EQ(p.get<QComboBox>("cbBLCValue")->currentText(), text("IDS_LEFT"));
       // The number written is the position in the list: 3 showed the left area, and index 5 is
       // sent as 5.
       p.get<QComboBox>("cbBLCValue")->setCurrentIndex(5);
     },
     kBasics + "<backlightCompensation><mode>BLC</mode><BLCvalue>5</BLCvalue></backlightCompensation>"},
    {"TheDevicesEntryIsWrittenNotTheShownText", "<antiflickerMode><enum>OFF</enum><enum>50HZ</enum></antiflickerMode>",
     kBasics + "<antiflicker>50HZ</antiflicker>",
     [](Page& p) {
       // The user sees the translated text for the device's "OFF", but the request must carry the
       // device's own word.
       EXPECT_EQ(p.get<QComboBox>("cbAntiflicker")->itemText(0), text("IDS_CLOSE"));
       p.get<QComboBox>("cbAntiflicker")->setCurrentIndex(0);
     },
     kBasics + "<antiflicker>OFF</antiflicker>"},
    {"ACombowithoutItemsLeavesTheElementAlone", "<BLCMode><enum>BLC</enum></BLCMode>",
     kBasics + "<antiflicker>OFF</antiflicker><imageRotao>90</imageRotao>"
               "<backlightCompensation><mode>BLC</mode><BLCvalue>9</BLCvalue></backlightCompensation>",
     [](Page& p) {
       EXPECT_TRUE(p.shown("boxAntiflicker"));
       // With no choices in the reply the box has no selection. Index -1 means nothing to write,
       // so the element keeps the camera's value. The same holds for a BLCvalue of 9, which is
       // beyond the list of areas.
       EXPECT_EQ(p.get<QComboBox>("cbAntiflicker")->currentIndex(), -1);
       EXPECT_EQ(p.get<QComboBox>("cbBLCValue")->currentIndex(), -1);
     },
     kBasics + "<antiflicker>OFF</antiflicker><imageRotao>90</imageRotao>"
               "<backlightCompensation><mode>BLC</mode><BLCvalue>9</BLCvalue></backlightCompensation>"},
    {"TheCamerasOwnRangeKeepsAnUntouchedValue", "",
     "<bright min=\"0\" max=\"255\">200</bright><contrast>150</contrast><hue>50</hue><saturation>30</saturation>"
     "<sharpen><switch>true</switch><value min=\"0\" max=\"1000\">700</value></sharpen>",
     nullptr,
     "<bright min=\"0\" max=\"255\">200</bright><contrast>100</contrast><hue>50</hue><saturation>30</saturation>"
     "<sharpen><switch>true</switch><value min=\"0\" max=\"1000\">700</value></sharpen>"},
};

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ImageRequest, ::testing::ValuesIn(kDiffRows),
                         [](const auto& row) { return std::string(row.param.name); });

class ImagePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pagetest::loadLanguage(zyr::Language::kEnglish); }
};

// Goes through the states without image settings: a new page, a reply that lacks the image section
// after a good one, and a document that is no configuration at all.
TEST_F(ImagePage, BuildsNoRequestWithoutImageSettings) {
  Page page;
  CMarkupSTL request;
  EXPECT_FALSE(page->buildConfigXml(request)) << "no reply yet";
  EXPECT_FALSE(page->isEnabled());

  // WDR is shown first, so that its absence after the next reply proves the earlier camera's rows
  // were cleared.
  page.load(document("", kBasics + "<WDR><switch>true</switch><value>3</value></WDR>"));
  ASSERT_TRUE(page.shown("boxWDR"));
  // A reply without image: nothing of the earlier camera stays, and nothing would be sent.
  page.load(kHeader + "<config><types/><cfgFile>normal</cfgFile></config>");
  EXPECT_FALSE(page.shown("boxWDR"));
  EXPECT_FALSE(page->isEnabled());
  EXPECT_FALSE(page->buildConfigXml(request));
  page.load("<reply/>");
  EXPECT_FALSE(page->buildConfigXml(request));
}

// resetConfig() changes what the widgets show but not the record taken from the reply.
TEST_F(ImagePage, ResetShowsTheDefaultsDisabledAndKeepsTheReply) {
  Page page;
  page.load(document("", kBasics));
  ASSERT_TRUE(page->isEnabled());
  page->resetConfig();
  EXPECT_FALSE(page->isEnabled());
  // The default of 50 differs from the reply's 60, which tells the shown value and the kept record
  // apart.
  EXPECT_EQ(page.get<SliderWithText>("ctrlBrightness")->value(), 50);
  EXPECT_TRUE(page.shown("boxWDR")) << "the defaults carry every value";
  EXPECT_EQ(page->entity().bright.getValue(), 60) << "the page's record stays";
}

TEST_F(ImagePage, TheSetButtonAsksForTheBatch) {
  Page page;
  page.load(document("", kBasics));
  int asked = 0;
  // A connection to a plain lambda is called directly, so the count is already raised when
  // mouseClick() returns.
  QObject::connect(&*page, &DeviceImageConfig::setConfiguration, [&asked] { ++asked; });
  QTest::mouseClick(page.get<QPushButton>("btnSet"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
}

// Widgets may only be touched on the GUI thread, so calls from another thread have to be queued to
// it. This test makes both calls on a worker and checks when they take effect.
TEST_F(ImagePage, RepostsReplyWorkFromAWorkerThread) {
  Page page;
  auto reply = std::make_shared<CMarkupSTL>(document("", "<bright>12</bright>"));
  std::thread worker([&] {
    page->parseConfig(reply);
    page->setPageEnabled(true);
  });
  // The lambda holds references to page and reply, so the worker must end before they go. Joining
  // also proves that both calls have returned before the next check.
  worker.join();
  EXPECT_FALSE(page->isEnabled()) << "nothing ran on the worker";
  // Processing events runs the queued calls in the order they were posted. The enabling came
  // second, so once the page is enabled the reply has already been taken and the slider can be
  // read.
  ASSERT_TRUE(pagetest::processUntil([&] { return page->isEnabled(); }, 5000));
  EXPECT_EQ(page.get<SliderWithText>("ctrlBrightness")->value(), 12);
}

}  // namespace
