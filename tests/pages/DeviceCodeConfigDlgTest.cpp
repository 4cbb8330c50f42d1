// The stream encoding grid between device data and what it builds: XML replies and encoding
// blocks fill the rows, a choice in one column changes the others, and the check, the XML
// request and the block follow the rows in use. A block that does not add up changes nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "PageTestSupport.h"
#include "pages/DeviceCodeConfigDlg.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

using Dlg = DeviceCodeConfigDlg;
using Block = StreamEncodingBlock;
// Column numbers passed to cell(), so their order has to follow the dialog's columns. GOP is a
// line edit reached through gopEdit(), yet kGop must keep its place, or kEncodeType and kProfile
// would move down by one.
enum { kResolution, kFrameRate, kBitRateType, kQuality, kBitRate, kGop, kEncodeType, kProfile };

// buildXml() is expected to open with exactly this text, the line break included.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// A capability reply for streams 1 to count. Each stream offers the same two resolutions,
// 1920x1080 at up to 25 frames a second and 1280x720 at up to 12, and three profiles with High
// Profile at index 2.
std::string caps(int count) {
  std::string items;
  for (int id = 1; id <= count; ++id)
    items += "<item id=\"" + std::to_string(id) +
             "\"><resolutionCaps><item maxFrameRate=\"25\">1920x1080</item><item maxFrameRate=\"12\">"
             "1280x720</item></resolutionCaps><encodeLevelCaps><item>Base Line</item><item>Main Profile</item>"
             "<item>High Profile</item></encodeLevelCaps></item>";
  return kHeader + "<config><streamList count=\"" + std::to_string(count) + "\">" + items + "</streamList></config>";
}

// A configuration reply with two identical streams. bitRate and lists are spliced in as raw XML,
// so a test can leave out the range attributes or pass an empty string for no rate list at all.
std::string streams(const std::string& bitRate, const std::string& lists, const std::string& encodeType = "H264",
                    const std::string& bitRateType = "VBR") {
  std::string items;
  for (int id = 1; id <= 2; ++id)
    items += "<item id=\"" + std::to_string(id) + "\"><resolution>1920x1080</resolution><frameRate>20</frameRate>" +
             "<bitRateType>" + bitRateType + "</bitRateType>" + bitRate + lists +
             "<encodeTypeCaps><item>H264</item><item>MJPEG</item><item>H265</item></encodeTypeCaps><encodeType>" +
             encodeType +
             "</encodeType><encodeLevel>High Profile</encodeLevel><quality>higher</quality>"
             "<GOP min=\"20\" max=\"1200\">40</GOP></item>";
  return kHeader + "<config><streams count=\"2\">" + items + "</streams></config>";
}

// The three codecs get different rate lists, but 1024 is in both the H.264 and the H.265 one. A
// switch between those two can therefore keep a chosen 1024.
Block::ResolutionEntry entry(std::uint32_t stream, std::uint32_t id, const char* name, std::uint32_t fps) {
  Block::ResolutionEntry e;
  e.streamIndex = stream;
  e.resolutionId = id;
  e.maxFrameRate = fps;
  e.name = name;
  e.h264 = {512, 1024, 2048};
  e.h265 = {256, 512, 1024};
  e.mjpeg = {4096, 8192};
  return e;
}

// A device's block for the streams: two resolutions each, then every setting.
std::vector<std::uint8_t> deviceBlock(int streamCount) {
  // count starts at 0 and goes up with each entry appended below, so it always matches the bytes
  // in data.
  Block::Item resolutions{Block::kResolutionCaps, 0, Block::ResolutionEntry::kSize, {}};
  for (int s = 0; s < streamCount; ++s) {
    // The ids differ by stream: stream 1 gets 11 for 1920x1080 and 21 for 704x480. A resolution
    // looked up in the wrong stream would not be found under its id.
    for (const auto& e : {entry(static_cast<std::uint32_t>(s), 10u + static_cast<std::uint32_t>(s), "1920x1080", 30),
                          entry(static_cast<std::uint32_t>(s), 20u + static_cast<std::uint32_t>(s), "704x480", 15)}) {
      const auto bytes = e.encode();
      resolutions.data.insert(resolutions.data.end(), bytes.begin(), bytes.end());
      ++resolutions.count;
    }
  }
  // One element of one byte. The level 3 is what gives the quality column its three entries.
  std::vector<Block::Item> items = {resolutions, Block::Item{Block::kQualityLevels, 1, 1, {3}}};
  Block::Item masks{Block::kEncodeTypeCaps, static_cast<std::uint16_t>(streamCount), 4, {}};
  Block::Item profiles{Block::kProfileCaps, static_cast<std::uint16_t>(streamCount), 4, {}};
  for (int s = 0; s < streamCount; ++s) {
    // One four-byte number per stream, low byte first. The 7 has three bits set, and the encode
    // type column is expected to offer three types.
    masks.data.insert(masks.data.end(), {7, 0, 0, 0});
    profiles.data.insert(profiles.data.end(), {3, 0, 0, 0});
  }
  items.push_back(masks);
  items.push_back(profiles);
  std::vector<Block::StreamSetting> settings;
  // In order: resolution id, frame rate, bit rate type, quality, bit rate, GOP, encode type,
  // profile. The id 20 + s picks the stream's second resolution, 704x480; type 2 shows as CBR and
  // profile 2 as High Profile.
  for (int s = 0; s < streamCount; ++s)
    settings.push_back({20u + static_cast<std::uint32_t>(s), 10, 2, 2, 1024, 20, Block::kEncodeH264, 2});
  std::vector<Block::Item> values;
  // build() returns finished block bytes while write() takes items, so the settings are read back
  // into items and appended after the capabilities.
  const auto built = Block::build(settings);
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_EQ(Block::read(built.data(), built.size(), values), Block::ReadResult::kOk);
  items.insert(items.end(), values.begin(), values.end());
  return Block::write(items);
}

// Each test gets a dialog of its own, so rows and limits left by one test can't reach another. It
// is shown because several tests ask about visible rows and the window's size.
class CodeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    pagetest::loadLanguage(zyr::Language::kEnglish);
    dlg_.show();
  }
  QComboBox* cell(int row, int column) { return dlg_.cell(row, column); }
  Dlg dlg_;
};

TEST_F(CodeDialog, TheStreamCountDecidesTheRowsShownAndTheSize) {
  struct Row {
    int count;
    bool third;
    bool fourth;
    int height;
  };
  // All steps run on one dialog in this order. The last one goes from four streams back to two, so
  // it also checks that the extra rows are hidden again and the height shrinks.
  for (const Row& r : std::vector<Row>{{2, false, false, Dlg::kHeight},
                                       {3, true, false, Dlg::kHeight},
                                       {4, true, true, Dlg::kFourStreamHeight},
                                       {2, false, false, Dlg::kHeight}}) {
    ASSERT_TRUE(dlg_.readStreamCaps(caps(r.count)));
    EXPECT_TRUE(dlg_.isXmlMode());
    EXPECT_EQ(dlg_.isRowShown(2), r.third) << r.count;
    EXPECT_EQ(dlg_.isRowShown(3), r.fourth) << r.count;
    EXPECT_EQ(dlg_.height(), r.height) << r.count;
    EXPECT_EQ(dlg_.width(), Dlg::kWidth);
    EXPECT_EQ(dlg_.rowsInUse(), std::max(2, r.count));
  }
  // The rejected reply follows the two-stream step, so the two resolutions counted next are the
  // ones that step left.
  EXPECT_FALSE(dlg_.readStreamCaps(kHeader + "<other/>"));
  EXPECT_EQ(cell(0, kResolution)->count(), 2) << "a reply without config changes nothing";
}

// Whatever rate the camera reports must be selectable, even when its own list or range leaves it
// out. The rate list is cut to the range first, and the current rate is then put in where it is
// missing.
TEST_F(CodeDialog, TheCurrentBitRateIsAlwaysOffered) {
  struct Row {
    const char* what;
    std::string bitRate;
    std::string lists;
    std::vector<QString> items;
  };
  // With a maximum of 1024, the third row drops 2048 from the list but still adds the current 3000
  // at the end. With no list and a range of 300 to 2048, the default rates start at 384. With no
  // range nothing is cut, and 64 lands before 128.
  const std::vector<Row> rows = {
      {"in the list",
       "<maxBitRate min=\"256\" max=\"4096\">1024</maxBitRate>",
       "<bitRateLists><item>512</item><item>1024</item><item>2048</item></bitRateLists>",
       {"512", "1024", "2048"}},
      {"missing, within the range: in sorted place",
       "<maxBitRate min=\"256\" max=\"4096\">1536</maxBitRate>",
       "<bitRateLists><item>2048</item><item>512</item></bitRateLists>",
       {"512", "1536", "2048"}},
      {"missing, above the range: last",
       "<maxBitRate min=\"256\" max=\"1024\">3000</maxBitRate>",
       "<bitRateLists><item>512</item><item>1024</item><item>2048</item></bitRateLists>",
       {"512", "1024", "3000"}},
      {"no list: the default one within the range",
       "<maxBitRate min=\"300\" max=\"2048\">2048</maxBitRate>",
       "",
       {"384", "512", "1024", "2048"}},
      {"no range: the whole list",
       "<maxBitRate>64</maxBitRate>",
       "<bitRateLists><item>128</item></bitRateLists>",
       {"64", "128"}},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(dlg_.readStreamCaps(caps(2)));
    ASSERT_TRUE(dlg_.readStreamConfig(streams(r.bitRate, r.lists)));
    QComboBox* rate = cell(0, kBitRate);
    std::vector<QString> items;
    for (int i = 0; i < rate->count(); ++i) items.push_back(rate->itemText(i));
    EXPECT_EQ(items, r.items) << r.what;
    // The box is editable, so its text could show a rate that isn't among its items. The lookup
    // rules that out.
    EXPECT_NE(rate->findText(rate->currentText()), -1) << r.what;
  }
  // One entry for each rate up to the resolution's maxFrameRate: 1920x1080 allows 25, so there are
  // 25 entries. These last checks read the state after the final row, as the other values are the
  // same in each of them.
  EXPECT_EQ(cell(0, kFrameRate)->count(), 25);
  EXPECT_EQ(cell(0, kFrameRate)->currentText(), "20");
  // The item's data holds the device's own word, apart from the text shown in the current
  // language.
  EXPECT_EQ(cell(0, kQuality)->currentData().toString(), "higher");
  EXPECT_EQ(cell(0, kProfile)->currentText(), "High Profile");
  EXPECT_EQ(dlg_.gopEdit(0)->text(), "40");
}

TEST_F(CodeDialog, ChoicesEnableTheColumnsThatGoWithThem) {
  ASSERT_TRUE(dlg_.readStreamCaps(caps(2)));
  ASSERT_TRUE(dlg_.readStreamConfig(streams("<maxBitRate>1024</maxBitRate>", "")));
  QComboBox* type = cell(0, kBitRateType);
  type->setCurrentIndex(1);
  // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(). The test has
  // to emit it, or the dialog would not react as it does to a click.
  emit type->activated(1);
  EXPECT_FALSE(cell(0, kQuality)->isEnabled()) << "CBR";
  type->setCurrentIndex(0);
  emit type->activated(0);
  EXPECT_TRUE(cell(0, kQuality)->isEnabled()) << "VBR";

  for (const char* encode : {"MJPEG", "H265"}) {
    QComboBox* encodeType = cell(1, kEncodeType);
    // Back to High Profile in each pass. Otherwise the second type would find the Main Profile
    // left by the first, and the check could not tell whether it was set again.
    cell(1, kProfile)->setCurrentIndex(2);
    encodeType->setCurrentIndex(encodeType->findText(encode));
    emit encodeType->activated(encodeType->currentIndex());
    EXPECT_FALSE(cell(1, kProfile)->isEnabled()) << encode;
    EXPECT_EQ(cell(1, kProfile)->currentText(), "Main Profile") << encode;
  }
}

// The GOP limits follow the frame rate. The reply gives 20 to 1200 at 20 frames a second, and at
// 10 frames the check takes 10 to 600, in both cases one to sixty times the rate.
TEST_F(CodeDialog, TheCheckTakesTheRowsInUse) {
  ASSERT_TRUE(dlg_.readStreamCaps(caps(2)));
  ASSERT_TRUE(dlg_.readStreamConfig(streams("<maxBitRate min=\"256\" max=\"4096\">1024</maxBitRate>",
                                            "<bitRateLists><item>512</item><item>1024</item></bitRateLists>")));
  // Index 9 is 10 frames a second because the list starts at 1. Both rows are changed so that the
  // same GOP range applies to each.
  for (int row : {0, 1}) cell(row, kFrameRate)->setCurrentIndex(9);  // 10 frames a second
  struct Gop {
    const char* gop;
    int expected;
  };
  // Both limits and the first value beyond each. Only row 1 is edited; row 0 keeps the reply's GOP
  // of 40, which is inside 10 to 600, so the result comes from row 1.
  for (const Gop& g : std::vector<Gop>{
           {"9", Dlg::kGopOutOfRange}, {"10", Dlg::kValid}, {"600", Dlg::kValid}, {"601", Dlg::kGopOutOfRange}}) {
    dlg_.gopEdit(1)->setText(QString::fromLatin1(g.gop));
    EXPECT_EQ(dlg_.check(true), g.expected) << g.gop;
  }
  EXPECT_EQ(dlg_.gopMinimum(), 10);
  EXPECT_EQ(dlg_.gopMaximum(), 600);
  int maximum = 0;
  int minimum = 0;
  // The maximum is the first argument. Both are plain int references, so swapped arguments would
  // compile without a warning.
  dlg_.gopRange(maximum, minimum);
  EXPECT_EQ(minimum, 10);
  EXPECT_EQ(maximum, 600);

  // The loop left 601 in this edit. It has to go back into range, or the bit rate checks below
  // would meet the GOP error as well.
  dlg_.gopEdit(1)->setText("600");
  cell(0, kBitRate)->setEditText("5000");
  EXPECT_EQ(dlg_.check(true), Dlg::kBitRateOutOfRange) << "above the reply's maximum";
  // 2048 is not in the list of 512 and 1024 but is below the reply's maximum of 4096. check(true)
  // goes by the reply's range and takes it; check(false) goes by the last list item, 1024, and
  // refuses it.
  cell(0, kBitRate)->setEditText("2048");
  EXPECT_EQ(dlg_.check(true), Dlg::kValid);
  EXPECT_EQ(dlg_.check(false), Dlg::kBitRateOutOfRange) << "above the list's last item";
}

// The request is checked by its fragments, not as a whole. They show that device words such as
// "higher" and the bit rate range go back as they came, and that both streams are present.
TEST_F(CodeDialog, TheXmlRequestNamesEveryRowInUse) {
  ASSERT_TRUE(dlg_.readStreamCaps(caps(2)));
  ASSERT_TRUE(dlg_.readStreamConfig(streams("<maxBitRate min=\"256\" max=\"4096\">1024</maxBitRate>", "")));
  const std::string xml = dlg_.buildXml();
  // rfind() from position 0 can only match at the start, so this tests that the request begins
  // with the header and the opening tag.
  EXPECT_EQ(xml.rfind(kHeader + "<config version=\"1.0\" xmlns=\"", 0), 0u) << xml;
  for (const char* part :
       {"<streams type=\"list\" count=\"2\">", "<item id=\"1\">", "<item id=\"2\">",
        "<name type=\"string\" maxLen=\"32\"><![CDATA[profile2]]></name>", "<resolution>1920x1080</resolution>",
        "<frameRate type=\"uint32\">20</frameRate>",
        "<maxBitRate type=\"uint32\" min=\"256\" max=\"4096\">1024</maxBitRate>",
        "<encodeTypeCaps type=\"list\"><itemType type=\"encodeType\"/><item>H264</item>",
        "<quality type=\"quality\">higher</quality>", "<GOP type=\"uint32\" min=\"20\" max=\"1200\">40</GOP>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
}

// Runs one block through the whole cycle: read into the rows, edited in two places, built again
// and parsed. Row 0 gets a new encode type and row 2 a new GOP, so row 1 shows that untouched
// settings survive.
TEST_F(CodeDialog, ABlockFillsTheRowsAndTheBuiltBlockCarriesThem) {
  const auto block = deviceBlock(3);
  ASSERT_TRUE(dlg_.readBlock(block.data(), block.size()));
  EXPECT_FALSE(dlg_.isXmlMode());
  EXPECT_TRUE(dlg_.isRowShown(2));
  EXPECT_FALSE(dlg_.isRowShown(3));
  EXPECT_EQ(dlg_.rowsInUse(), 3);
  // The block's settings name resolution id 21 for stream 1, which is its 704x480 entry. That
  // entry's limit of 15 also sets the length of the frame rate list below.
  EXPECT_EQ(cell(1, kResolution)->currentText(), "704x480");
  EXPECT_EQ(cell(1, kFrameRate)->count(), 15);
  EXPECT_EQ(cell(1, kFrameRate)->currentText(), "10");
  EXPECT_EQ(cell(1, kBitRateType)->currentText(), "CBR");
  EXPECT_EQ(cell(1, kQuality)->count(), 3);
  EXPECT_EQ(cell(1, kBitRate)->currentText(), "1024");
  EXPECT_EQ(cell(1, kEncodeType)->count(), 3);
  EXPECT_EQ(cell(1, kProfile)->currentText(), "High Profile");
  EXPECT_EQ(dlg_.gopEdit(1)->text(), "20");

  // H.265 takes the resolution's H.265 rates, keeping the chosen one.
  QComboBox* encode = cell(0, kEncodeType);
  // findText() gives the index by name, so the test does not depend on the order of the types in
  // the box.
  encode->setCurrentIndex(encode->findText("H265"));
  emit encode->activated(encode->currentIndex());
  EXPECT_EQ(cell(0, kBitRate)->count(), 3);
  EXPECT_EQ(cell(0, kBitRate)->currentText(), "1024");

  dlg_.gopEdit(2)->setText("55");
  std::vector<std::array<std::uint32_t, 4>> streamList;
  const auto built = dlg_.buildBlock(streamList);
  // A fixed 76 bytes and 26 for each stream, so 154 for three. The built block carries settings
  // only, not the capabilities that were read.
  ASSERT_EQ(built.size(), 76u + 26u * 3);
  ASSERT_EQ(streamList.size(), 3u);
  // Stream index, resolution id, the resolution's highest frame rate and the chosen frame rate,
  // here for stream 1.
  EXPECT_EQ(streamList[1], (std::array<std::uint32_t, 4>{1, 21, 15, 10}));
  std::vector<Block::Item> items;
  ASSERT_EQ(Block::read(built.data(), built.size(), items), Block::ReadResult::kOk);
  // Items come in the order of the stream settings, from the resolution id at 0 to the profile at
  // 7, and value(n) is the one for stream n.
  EXPECT_EQ(items[0].value(1), 21u) << "resolution id";
  EXPECT_EQ(items[5].value(2), 55u) << "GOP";
  EXPECT_EQ(items[6].value(0), Block::kEncodeH265);
  // The device's block had profile 2 for this stream. Choosing H.265 moved it to Main Profile,
  // which is written as 1.
  EXPECT_EQ(items[7].value(0), 1u) << "H.265 takes the main profile";
}

// A refused block must leave the rows whole, never half filled, so each bad block is tried on a
// dialog that already shows a good one.
TEST_F(CodeDialog, ABlockThatDoesNotAddUpOrAnEmptyListChangesNothing) {
  const auto block = deviceBlock(2);
  ASSERT_TRUE(dlg_.readBlock(block.data(), block.size()));
  auto cut = block;
  cut.pop_back();
  auto inflated = block;
  inflated[4] = 0xFF;  // head count
  // One byte short, a count that claims more than the data holds, and no data at all.
  for (const auto& bad : {cut, inflated, std::vector<std::uint8_t>{}}) {
    // 33 differs from the block's GOP of 20, so a refused block that still filled this edit would
    // be noticed.
    dlg_.gopEdit(0)->setText("33");
    EXPECT_FALSE(dlg_.readBlock(bad.data(), bad.size()));
    EXPECT_EQ(dlg_.gopEdit(0)->text(), "33");
    EXPECT_EQ(cell(0, kResolution)->count(), 2);
  }
  QComboBox* rate = cell(0, kBitRate);
  const int count = rate->count();
  // An empty list is a valid answer and returns true, but the old rates stay so the box is never
  // left without choices. A reply lacking the list element returns false.
  EXPECT_TRUE(dlg_.readBitRateList(0, kHeader + "<config><bitRateLists/></config>"));
  EXPECT_EQ(rate->count(), count);
  EXPECT_FALSE(dlg_.readBitRateList(0, kHeader + "<config/>"));
  // Here the current rate is not added to the list as it is when a configuration is read: 1024 is
  // missing from the new rates, so the selection falls to the last one.
  EXPECT_TRUE(dlg_.readBitRateList(0, kHeader + "<config><bitRateLists><item>100</item><item>900</item>"
                                                "<item>5000</item></bitRateLists></config>"));
  EXPECT_EQ(rate->count(), 3);
  EXPECT_EQ(rate->currentText(), "5000") << "1024 is gone: the last";
}

TEST_F(CodeDialog, ASpecialProtocolProductShowsOneRowPerMainResolution) {
  // Three rows first, so that the two entries of the product's list visibly take one away.
  ASSERT_TRUE(dlg_.readStreamCaps(caps(3)));
  ASSERT_TRUE(
      dlg_.readSpecialProtocol(kHeader +
                               "<config><SpecialProtocolProduct><mainResolutionList><enum>a</enum><enum>b</enum>"
                               "</mainResolutionList></SpecialProtocolProduct></config>"));
  EXPECT_TRUE(dlg_.isRowShown(0));
  EXPECT_TRUE(dlg_.isRowShown(1));
  EXPECT_FALSE(dlg_.isRowShown(2));
  EXPECT_FALSE(dlg_.readSpecialProtocol(kHeader + "<config><SpecialProtocolProduct/></config>"));
}

// No fixture here: the dialog is created inside the loop, after the language is loaded, so its
// texts are in that language from the start.
TEST(CodeDialogPicture, TheGridInBothLanguages) {
  for (const int language : {zyr::Language::kEnglish, zyr::Language::kChineseSimplified}) {
    pagetest::loadLanguage(language);
    Dlg dlg;
    dlg.show();
    // Four streams show the whole grid at its full height.
    const auto block = deviceBlock(4);
    ASSERT_TRUE(dlg.readBlock(block.data(), block.size()));
    EXPECT_EQ(dlg.height(), Dlg::kFourStreamHeight);
    // The directory macro must be a string literal, since it is joined to the file name at compile
    // time. The directory has to exist, because saving a picture does not create it.
    const QString path = QStringLiteral(MOVANTA_PICTURES_DIR "/code-dialog-%1.png")
                             .arg(language == zyr::Language::kEnglish ? "en" : "zh");
    EXPECT_TRUE(dlg.grab().save(path)) << path.toStdString();
  }
}

}  // namespace
