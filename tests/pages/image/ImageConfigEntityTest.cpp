// The image capability record read from camera replies: one row per reply shape and what the
// record then holds, and what a second reply leaves of the first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pages/image/ImageConfigEntity.h"

namespace {

using Texts = ImageConfigEntity::TextList;

// Puts the row's elements inside a config root, the element parsing looks for. Rows about a
// missing config write their document out in full instead.
std::string reply(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\">" + inner + "</config>";
}

// Parses into a new record, so a row sees the defaults plus what this one reply changed. A
// document that is not well formed fails here with its text, not later as a puzzling value.
ImageConfigEntity parsed(const std::string& text) {
  CMarkupSTL doc;
  EXPECT_TRUE(doc.SetDoc(text)) << text;
  ImageConfigEntity entity;
  entity.parse(doc);
  return entity;
}

// The order is value, default, min, max, which differs from the attribute order in the replies.
struct IntExpect {
  int value, defaultValue, min, max;
};

// Asks for presence of all four parts first, because an attribute missing in the reply still
// counts as present, with the value 0.
void expectInt(const ConfigIntItem& item, IntExpect e) {
  EXPECT_TRUE(item.value.present() && item.defaultValue.present() && item.min.present() && item.max.present());
  EXPECT_EQ(item.getValue(), e.value);
  EXPECT_EQ(item.defaultValue.get(), e.defaultValue);
  EXPECT_EQ(item.min.get(), e.min);
  EXPECT_EQ(item.max.get(), e.max);
}

struct ParseRow {
  const char* name;
  std::string text;
  std::function<void(const ImageConfigEntity&)> check;
};

// Prints the row's name on failure instead of the raw bytes of the struct.
void PrintTo(const ParseRow& row, std::ostream* os) { *os << row.name; }

class ImageConfigParse : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ImageConfigParse, HoldsWhatTheCameraReported) {
  const ImageConfigEntity entity = parsed(GetParam().text);
  GetParam().check(entity);
}

// Each row pairs one reply with a check on the finished record. The replies hold just the elements
// a row is about, so what a row leaves out is also a statement: absent items must not be present.
const std::vector<ParseRow> kParseRows = {
    {"IntWithAttributes", reply("<image><bright min=\"0\" max=\"100\" default=\"50\">64</bright></image>"),
     [](const ImageConfigEntity& e) {
       expectInt(e.bright, {64, 50, 0, 100});
       EXPECT_TRUE(e.bright.hasRange());
       EXPECT_TRUE(e.hasImage());
     }},
    {"IntWithoutAttributes", reply("<image><bright>7</bright></image>"),
     [](const ImageConfigEntity& e) {
       // With no attributes, default, min and max all read as 0. A control must ask hasRange
       // before using them, or it would be limited to 0.
       expectInt(e.bright, {7, 0, 0, 0});
       EXPECT_FALSE(e.bright.hasRange()) << "0 to 0 is no range of the camera's own";
     }},
    {"IntWithoutDigits", reply("<image><hue>abc</hue></image>"),
     [](const ImageConfigEntity& e) {
       // Text without digits reads as 0 and the item still counts as reported.
       expectInt(e.hue, {0, 0, 0, 0});
     }},
    {"StringItemAndDefault",
     reply("<image><IRCutMode default=\"auto\">time</IRCutMode><antiflicker>OFF</antiflicker>"
           "</image>"),
     [](const ImageConfigEntity& e) {
       EXPECT_EQ(e.irCutMode.getValue(), "time");
       EXPECT_EQ(e.irCutMode.defaultValue.get(), "auto");
       EXPECT_TRUE(e.antiflicker.defaultValue.present()) << "an absent default is empty and present";
       EXPECT_EQ(e.antiflicker.defaultValue.get(), "");
       // The image element was there without this item, so the item is absent, even though a new
       // record starts with 07:00 for it.
       EXPECT_FALSE(e.irCutDayTime.hasValue());
     }},
    {"SwitchInCapitalsIsTrue",
     reply("<image><sharpen><switch>TRUE</switch><value>9</value></sharpen>"
           "<denoise><switch>yes</switch><value>3</value></denoise><mirrorSwitch>True</mirrorSwitch></image>"),
     [](const ImageConfigEntity& e) {
       // Only the word true, in any case, switches on. The yes below reads as false but is
       // present, which is different from a switch the camera never mentioned.
       EXPECT_TRUE(e.sharpenSwitch.getValue());
       EXPECT_EQ(e.sharpenValue.getValue(), 9);
       EXPECT_FALSE(e.denoiseSwitch.getValue());
       EXPECT_TRUE(e.denoiseSwitch.hasValue());
       EXPECT_TRUE(e.mirrorSwitch.getValue());
     }},
    {"MissingCompoundsAreNotPresent", reply("<image><bright>1</bright></image>"),
     [](const ImageConfigEntity& e) {
       // A compound that is missing takes all its inner items with it, and the defaults of a new
       // record do not show through.
       EXPECT_FALSE(e.wdrSwitch.hasValue());
       EXPECT_FALSE(e.wdrValue.hasValue());
       EXPECT_FALSE(e.whiteBalanceMode.hasValue());
       EXPECT_FALSE(e.whiteBalanceRed.hasValue());
       EXPECT_FALSE(e.whiteBalanceBlue.hasValue());
       EXPECT_FALSE(e.blcMode.hasValue());
       EXPECT_FALSE(e.hlcEndTime.hasValue());
       EXPECT_FALSE(e.contrast.hasValue());
     }},
    {"CompoundsInAnyOrder",
     reply("<image><whiteBalance><blue>20</blue><red>30</red><mode>manual</mode></whiteBalance>"
           "<backlightCompensation><HLCEndTime>22:00</HLCEndTime><BLCvalue>3</BLCvalue><mode>BLC</mode>"
           "<HWDRLevel>high</HWDRLevel><HLCStartTime>01:00</HLCStartTime></backlightCompensation>"
           "<WDR><value max=\"255\">77</value><switch>true</switch></WDR><imageRotao>180</imageRotao></image>"
           "<types><BLCMode><enum>OFF</enum><enum>BLC</enum></BLCMode></types>"),
     [](const ImageConfigEntity& e) {
       // The children come in a different order from the one they are usually named in, and each
       // must be found on its own, without relying on where the lookup before it stopped.
       EXPECT_EQ(e.whiteBalanceMode.getValue(), "manual");
       EXPECT_EQ(e.whiteBalanceRed.getValue(), 30);
       EXPECT_EQ(e.whiteBalanceBlue.getValue(), 20);
       EXPECT_EQ(e.blcMode.getValue(), "BLC");
       EXPECT_EQ(e.hwdrLevel.getValue(), "high");
       EXPECT_EQ(e.blcValue.getValue(), 3);
       EXPECT_EQ(e.hlcStartTime.getValue(), "01:00");
       EXPECT_EQ(e.hlcEndTime.getValue(), "22:00");
       EXPECT_TRUE(e.wdrSwitch.getValue());
       // Only max is given here, so min and the default fall to 0 and the range is 0 to 255.
       expectInt(e.wdrValue, {77, 0, 0, 255});
       EXPECT_EQ(e.imageRotao.getValue(), 180);
       // The types element follows image in this reply and precedes it in others; both orders must
       // be read.
       EXPECT_EQ(e.blcModeList, (Texts{"OFF", "BLC"}));
     }},
    {"TypesInDocumentOrder",
     reply("<types><frequency><enum>60HZ</enum><enum>50HZ</enum></frequency><IRCutMode><enum>auto</enum>"
           "<enum>time</enum></IRCutMode><imageRotaoMode><enum>0</enum><enum>90</enum><enum>x</enum></imageRotaoMode>"
           "<BLCMode/><configFileType><enum>normal</enum></configFileType></types><cfgFile default=\"normal\">day"
           "</cfgFile><image/>"),
     [](const ImageConfigEntity& e) {
       // The lists keep the camera's order, 60HZ before 50HZ, without sorting.
       EXPECT_EQ(e.frequencyList, (Texts{"60HZ", "50HZ"}));
       EXPECT_EQ(e.irCutModeList, (Texts{"auto", "time"}));
       // An entry that is no number becomes 0 and keeps its place, so the list still has three
       // entries.
       EXPECT_EQ(e.imageRotaoModeList, (ImageConfigEntity::IntList{0, 90, 0}));
       // An empty element gives an empty list.
       EXPECT_TRUE(e.blcModeList.empty());
       EXPECT_EQ(e.configFileTypeList, (Texts{"normal"}));
       EXPECT_EQ(e.cfgFile.getValue(), "day");
       EXPECT_EQ(e.blcValueList, (ImageConfigEntity::IntList{0, 1, 2, 3, 4, 5})) << "built in";
       EXPECT_EQ(e.irCutConvSenList, (Texts{"low", "mid", "high"})) << "built in";
     }},
    {"NoConfigGivesTheDefaults", "<?xml version=\"1.0\"?><reply><image><bright>9</bright></image></reply>",
     [](const ImageConfigEntity& e) {
       // Without a config element the record is left at its defaults: bright is 50, not the 9 that
       // stands under the foreign root.
       EXPECT_EQ(e, ImageConfigEntity()) << "the defaults of a new record";
       EXPECT_TRUE(e.bright.hasValue());
       EXPECT_EQ(e.bright.getValue(), 50);
       EXPECT_EQ(e.blcMode.getValue(), "OFF");
       EXPECT_EQ(e.irCutDayTime.getValue(), "07:00");
       EXPECT_FALSE(e.hasImage());
     }},
    {"NoImageClearsEveryItem", reply("<types><frequency><enum>50HZ</enum></frequency></types>"),
     [](const ImageConfigEntity& e) {
       // Differs from the row above: a config that lacks image clears the items, defaults
       // included, while its types are still read.
       EXPECT_FALSE(e.hasImage());
       EXPECT_FALSE(e.bright.hasValue());
       EXPECT_FALSE(e.blcMode.hasValue());
       EXPECT_FALSE(e.irCutMode.hasValue());
       EXPECT_EQ(e.frequencyList, (Texts{"50HZ"}));
     }},
};

// The row names become test names, so they must stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Replies, ImageConfigParse, ::testing::ValuesIn(kParseRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ImageConfigEntity, ParsingTheSameReplyTwiceGivesTheSameRecord) {
  CMarkupSTL doc(
      reply("<types><BLCMode><enum>BLC</enum></BLCMode></types><image><bright max=\"9\">3</bright>"
            "<WDR><switch>true</switch><value>4</value></WDR></image>"));
  ImageConfigEntity entity;
  entity.parse(doc);
  const ImageConfigEntity first = entity;
  // The document is not rewound in between, so parsing has to find its own start. Lists must be
  // replaced, or BLC would stand in blcModeList twice and the records would differ.
  entity.parse(doc);
  EXPECT_EQ(entity, first);
}

// Nothing of an earlier camera may survive into the next one's record: its lists would offer
// values the new camera never named.
TEST(ImageConfigEntity, ASecondReplyKeepsNothingOfTheFirst) {
  ImageConfigEntity entity;
  CMarkupSTL first(
      reply("<types><BLCMode><enum>OFF</enum><enum>BLC</enum></BLCMode><antiflickerMode><enum>OFF</enum>"
            "</antiflickerMode></types><image><WDR><switch>true</switch><value>4</value></WDR>"
            "<backlightCompensation><mode>BLC</mode></backlightCompensation></image>"));
  entity.parse(first);
  // Makes sure the first reply really filled the list; otherwise finding it empty later would
  // prove nothing.
  ASSERT_EQ(entity.blcModeList.size(), 2u);
  // Has no types element at all, so the old lists must go without anything in the reply that names
  // them.
  CMarkupSTL second(reply("<image><bright>5</bright></image>"));
  entity.parse(second);
  EXPECT_TRUE(entity.blcModeList.empty());
  EXPECT_TRUE(entity.antiflickerModeList.empty());
  EXPECT_FALSE(entity.wdrValue.hasValue());
  EXPECT_FALSE(entity.blcMode.hasValue());
  EXPECT_EQ(entity.bright.getValue(), 5);
  CMarkupSTL noConfig("<other/>");
  entity.parse(noConfig);
  // A reply without config also wipes the 5 just read and brings the defaults back.
  EXPECT_EQ(entity, ImageConfigEntity());
}

}  // namespace
