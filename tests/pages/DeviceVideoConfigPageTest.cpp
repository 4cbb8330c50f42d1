// The video stream page between a camera's replies and the request it builds from them: the rows
// it makes, how a choice in one column changes the others, its GOP check and the request, which
// is the camera's reply with each row's values written over it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>

#include "PageTestSupport.h"
#include "pages/DeviceVideoConfigPage.h"

namespace {

using Page = DeviceVideoConfigPage;

// Feeds the page camera replies written as text and checks the rows, the reactions between
// columns, the GOP check and the request. stream() and config() compose a configuration reply,
// which load() hands over together with the capabilities, kCaps unless a test gives others. Tests
// then change the boxes by stream id and column, and read the outcome from the boxes or, through
// valueIn(), from the request text. A load has to come first, because without a reply the page
// builds no request.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// One stream item of a GetVideoStreamConfig reply.
std::string stream(int id, const std::string& resolution, int frameRate, const std::string& bitRateType,
                   const std::string& encodeType, int gop, const std::string& extra = std::string()) {
  // The values that aren't parameters are the same for every stream: a rate of 1024 out of 512 and
  // 1024, highProfile and medium quality. Later expectations count on them.
  return "<item id=\"" + std::to_string(id) + "\"><name>s" + std::to_string(id) + "</name><resolution>" + resolution +
         "</resolution><frameRate>" + std::to_string(frameRate) + "</frameRate><bitRateType>" + bitRateType +
         "</bitRateType><maxBitRate>1024</maxBitRate><encodeType>" + encodeType +
         "</encodeType><encodeLevel>highProfile</encodeLevel><quality>medium</quality>"
         "<bitRateLists><item>512</item><item>1024</item></bitRateLists>" +
         extra + "<GOP min=\"1\" max=\"100\">" + std::to_string(gop) + "</GOP></item>";
}

// The count is given apart from the items, so a test can let the two disagree. The element "other"
// is one the page has no column for; it shows that such parts survive into the request.
std::string config(int count, const std::string& items) {
  return kHeader +
         "<config version=\"1.0\"><types><bitRateType><enum>VBR</enum><enum>CBR</enum></bitRateType>"
         "<quality><enum>lowest</enum><enum>medium</enum><enum>highest</enum></quality></types>"
         "<streams type=\"list\" count=\"" +
         std::to_string(count) + "\">" + items + "</streams><other>kept</other></config>";
}

// Capabilities of streams 1 to 4; stream 2 names no resolutions of its own.
const std::string kCaps =
    kHeader +
    "<config><types><resolution><enum>800x600</enum><enum>400x300</enum></resolution></types><streamList>"
    "<item id=\"1\"><encodeTypeCaps><item>h264</item><item>h265</item><item>mjpeg</item></encodeTypeCaps>"
    "<encodeLevelCaps><item>baseLineProfile</item><item>mainProfile</item><item>highProfile</item>"
    "</encodeLevelCaps><resolutionCaps><item maxFrameRate=\"30\">1920x1080</item>"
    "<item maxFrameRate=\"12\">1280x720</item></resolutionCaps></item>"
    "<item id=\"2\"><encodeTypeCaps><item>h264</item></encodeTypeCaps><resolutionCaps/></item>"
    "<item id=\"3\"><encodeTypeCaps><item>h264</item></encodeTypeCaps><resolutionCaps>"
    "<item maxFrameRate=\"25\">640x360</item></resolutionCaps></item>"
    "<item id=\"4\"><encodeTypeCaps><item>h264</item></encodeTypeCaps><resolutionCaps>"
    "<item maxFrameRate=\"25\">640x360</item></resolutionCaps></item>"
    "</streamList></config>";

// A text that doesn't parse fails the test here and is printed, rather than showing up later as a
// page without rows.
XmlDocPtr doc(const std::string& text) {
  auto d = std::make_shared<CMarkupSTL>();
  EXPECT_TRUE(d->SetDoc(text)) << text;
  return d;
}

class VideoPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // page_ is a member and so already built at this point; the language is in place before load()
    // makes the rows.
    pagetest::loadLanguage(zyr::Language::kEnglish);
    page_.resize(900, 360);
    page_.show();
  }
  void load(const std::string& configText, const std::string& capsText = kCaps) {
    page_.parseConfig(doc(configText), doc(capsText));
  }
  // Rows are addressed by the id in the reply, which starts at 1, not by their position in the
  // tree.
  QTreeWidgetItem* row(int id) { return page_.findStreamItem(id); }
  QComboBox* combo(int id, int column) { return page_.comboAt(row(id), column); }
  // The text of the first element of that name inside stream item id of a request.
  static std::string valueIn(const std::string& request, int id, const std::string& name) {
    // The closing quote and bracket belong to the search, so id 1 doesn't match an id such as 10.
    const std::size_t item = request.find("<item id=\"" + std::to_string(id) + "\">");
    if (item == std::string::npos) return "(no item)";
    // The name is searched without its closing bracket so that a tag with attributes is found too:
    // for GOP, the tag with min and max is skipped up to its ">" and "300" is returned. The search
    // doesn't stop at the end of the item, so ask only for elements the item has.
    const std::size_t open = request.find("<" + name, item);
    const std::size_t start = request.find('>', open) + 1;
    return request.substr(start, request.find("</" + name + ">", start) - start);
  }
  // Each call builds a new request from the page's present state, so two calls around a change can
  // be compared.
  std::string request() {
    CMarkupSTL out;
    EXPECT_TRUE(page_.buildConfigXml(out));
    return out.GetDoc();
  }

  Page page_;
};

TEST_F(VideoPage, RowsFollowTheStreamCountAndEveryListComesFromItsStream) {
  load(config(3, stream(1, "1280x720", 10, "CBR", "h264", 20) + stream(2, "400x300", 25, "VBR", "h264", 50) +
                     stream(3, "640x360", 25, "VBR", "mjpeg", 50)));
  ASSERT_EQ(page_.tree()->topLevelItemCount(), 3);
  EXPECT_TRUE(page_.isEnabled());
  EXPECT_EQ(combo(1, Page::kResolutionColumn)->currentText(), "1280x720");
  // The list has 12 entries because kCaps allows 1280x720 at most 12 frames a second; the camera's
  // own rate of 10 only picks the entry.
  EXPECT_EQ(combo(1, Page::kFrameRateColumn)->count(), 12) << "1 .. the resolution's maximum";
  EXPECT_EQ(combo(1, Page::kFrameRateColumn)->currentText(), "10");
  EXPECT_EQ(combo(2, Page::kResolutionColumn)->count(), 2) << "no resolutions of its own: the global ones";
  EXPECT_EQ(combo(2, Page::kResolutionColumn)->itemText(0), "800x600");
  EXPECT_EQ(combo(2, Page::kFrameRateColumn)->count(), 0) << "no maximum known for it";
  EXPECT_EQ(combo(1, Page::kQualityColumn)->currentText(),
            zyr::Language::instance().text("IDCS_DEVICE_MUL_CODE_CODE_MID"));
  EXPECT_EQ(combo(1, Page::kQualityColumn)->currentData().toString(), "medium");
  // CBR on H.264: the rate is chosen, the quality is not.
  EXPECT_TRUE(combo(1, Page::kBitRateColumn)->isEnabled());
  EXPECT_FALSE(combo(1, Page::kQualityColumn)->isEnabled());
  EXPECT_TRUE(combo(1, Page::kBitRateTypeColumn)->isEnabled());
  // MJPEG: no bit-rate type and no rate.
  EXPECT_FALSE(combo(3, Page::kBitRateTypeColumn)->isEnabled());
  EXPECT_FALSE(combo(3, Page::kBitRateColumn)->isEnabled());
  EXPECT_TRUE(combo(3, Page::kQualityColumn)->isEnabled());

  // An absurd count does not become millions of rows.
  load(config(2000000000, stream(1, "1280x720", 10, "CBR", "h264", 20)));
  // The rows follow the count attribute and not the items, of which there is just one here, so the
  // page needs a limit of its own.
  EXPECT_EQ(page_.tree()->topLevelItemCount(), VideoStreamModel::kMaxStreams);
}

// The GOP is kept as text because it is typed into an edit, where "ten" is possible as well.
struct GopRow {
  int frameRate;
  std::string gop;
  int expected;
};

TEST_F(VideoPage, TheGopMustSpanOneToSixtySecondsOfFrames) {
  // The GOP may run from the frame rate to 60 times the frame rate, both ends included: 10 to 600
  // at 10 frames a second, 1 to 60 at 1, and up to 720 at 12.
  const std::vector<GopRow> rows = {
      {10, "9", Page::kGopOutOfRange},   {10, "10", Page::kValid},          {10, "600", Page::kValid},
      {10, "601", Page::kGopOutOfRange}, {1, "0", Page::kGopOutOfRange},    {1, "60", Page::kValid},
      {1, "61", Page::kGopOutOfRange},   {10, "ten", Page::kGopOutOfRange}, {12, "720", Page::kValid},
  };
  for (const GopRow& r : rows) {
    // kCaps allows 1920x1080 up to 30 frames a second, so the rates of all the rows are in the
    // list and get selected.
    load(config(1, stream(1, "1920x1080", r.frameRate, "VBR", "h264", 0)));
    page_.gopEdit(row(1))->setText(QString::fromStdString(r.gop));
    EXPECT_EQ(page_.checkConfig(), r.expected) << r.frameRate << " fps, GOP " << r.gop;
  }
  // A row without a frame rate (a resolution the capabilities do not know) has no valid GOP.
  load(config(1, stream(1, "1920x1080", 25, "VBR", "h264", 50)), kHeader + "<config/>");
  ASSERT_EQ(combo(1, Page::kFrameRateColumn)->count(), 0);
  page_.gopEdit(row(1))->setText("0");
  // A missing frame rate has its own result. Taken as 0 it would give a range from 0 to 0, and the
  // GOP of 0 typed here would pass.
  EXPECT_EQ(page_.checkConfig(), Page::kNoFrameRate);
  page_.resetConfig(0);
  // With no rows there is nothing to check, and that isn't reported as valid.
  EXPECT_EQ(page_.checkConfig(), Page::kNoRows);
}

TEST_F(VideoPage, ASpecialProtocolProductShowsAsManyStreamsAsItHasMainResolutions) {
  struct Row {
    std::string reply;
    int rows;
  };
  const std::string streams4 =
      stream(1, "1920x1080", 25, "VBR", "h264", 50) + stream(2, "800x600", 25, "VBR", "h264", 50) +
      stream(3, "640x360", 25, "VBR", "h264", 50) + stream(4, "640x360", 25, "VBR", "h264", 50);
  const auto special = [](const std::string& list) {
    return kHeader + "<config><SpecialProtocolProduct><mainResolutionList>" + list +
           "</mainResolutionList></SpecialProtocolProduct></config>";
  };
  // The number of listed resolutions is the limit, and it can only take rows away: five entries
  // still leave four streams. An empty list or a reply without the product means no limit. The
  // entries are counted, not matched: 1280x720 is the resolution of none of these streams, yet two
  // entries give two rows.
  const std::vector<Row> rows = {
      {special("<enum>1920x1080</enum><enum>1280x720</enum>"), 2},
      {special("<enum>1920x1080</enum>"), 1},
      {special(""), 4},
      {special("<enum>a</enum><enum>b</enum><enum>c</enum><enum>d</enum><enum>e</enum>"), 4},
      {kHeader + "<config><other/></config>", 4},
  };
  for (const Row& r : rows) {
    // Loaded again for each case, since the limit removes rows that the next case needs back.
    load(config(4, streams4));
    page_.parseSpecialProtocol(doc(r.reply));
    ASSERT_EQ(page_.tree()->topLevelItemCount(), r.rows) << r.reply;
    // The streams that stay are the first ones, so ids 1 up to the limit must still be found.
    for (int id = 1; id <= r.rows; ++id) EXPECT_NE(row(id), nullptr) << id;
  }
}

TEST_F(VideoPage, ChoosingMjpegMakesTheRateVariableAndH265TheMainProfile) {
  load(config(1, stream(1, "1920x1080", 25, "CBR", "h264", 50)));
  QComboBox* encode = combo(1, Page::kEncodeTypeColumn);
  ASSERT_TRUE(combo(1, Page::kBitRateColumn)->isEnabled());
  ASSERT_FALSE(combo(1, Page::kQualityColumn)->isEnabled());

  encode->setCurrentIndex(2);
  // In Qt, setCurrentIndex() doesn't send activated(), which stands for a choice made by the user.
  // The tests send it themselves where the page should react.
  emit encode->activated(2);  // mjpeg
  // The type was CBR; MJPEG moves it to VBR and locks it, and with VBR the quality is what can be
  // chosen.
  EXPECT_EQ(combo(1, Page::kBitRateTypeColumn)->currentText(), "VBR");
  EXPECT_FALSE(combo(1, Page::kBitRateTypeColumn)->isEnabled());
  EXPECT_FALSE(combo(1, Page::kBitRateColumn)->isEnabled());
  EXPECT_TRUE(combo(1, Page::kQualityColumn)->isEnabled());

  encode->setCurrentIndex(1);
  emit encode->activated(1);  // h265
  // The level was highProfile, from the reply. The bit-rate type is unlocked again but isn't put
  // back to CBR.
  EXPECT_EQ(combo(1, Page::kEncodeLevelColumn)->currentText(), "mainProfile");
  EXPECT_TRUE(combo(1, Page::kBitRateTypeColumn)->isEnabled());

  // Back to CBR by hand: the rate is chosen again, the quality not.
  QComboBox* type = combo(1, Page::kBitRateTypeColumn);
  // The entries follow the order of the enum in config(): VBR is 0 and CBR is 1.
  type->setCurrentIndex(1);
  emit type->activated(1);
  EXPECT_TRUE(combo(1, Page::kBitRateColumn)->isEnabled());
  EXPECT_FALSE(combo(1, Page::kQualityColumn)->isEnabled());
}

TEST_F(VideoPage, OnlyTheFirstFourStreamsReact) {
  std::string items;
  // All five streams start with CBR, so a change to VBR shows that a row reacted.
  for (int id = 1; id <= 5; ++id) items += stream(id, "640x360", 25, "CBR", "h264", 50);
  load(config(5, items));
  for (int id : {4, 5}) {
    QComboBox* encode = combo(id, Page::kEncodeTypeColumn);
    // kCaps offers stream 4 only h264 and has nothing for stream 5, so the entry for MJPEG is
    // added by hand.
    encode->addItem("mjpeg", "mjpeg");
    encode->setCurrentIndex(1);
    emit encode->activated(1);
  }
  EXPECT_EQ(combo(4, Page::kBitRateTypeColumn)->currentText(), "VBR");
  // The same signal as for stream 4, but the fifth row leaves its bit-rate type alone.
  EXPECT_EQ(combo(5, Page::kBitRateTypeColumn)->currentText(), "CBR");
}

TEST_F(VideoPage, ANewResolutionKeepsTheRateItOffersElseTakesItsMaximum) {
  load(config(1, stream(1, "1920x1080", 25, "VBR", "h264", 50)));
  QComboBox* resolution = combo(1, Page::kResolutionColumn);
  resolution->setCurrentIndex(1);
  emit resolution->activated(1);  // 1280x720, at most 12 frames a second
  EXPECT_EQ(combo(1, Page::kFrameRateColumn)->count(), 12);
  // 25 isn't among 1 to 12, so the highest rate is taken.
  EXPECT_EQ(combo(1, Page::kFrameRateColumn)->currentText(), "12");
  // The list starts at 1, so index 4 is 5 frames a second. Both resolutions offer that rate, and
  // it must survive the change back.
  combo(1, Page::kFrameRateColumn)->setCurrentIndex(4);
  resolution->setCurrentIndex(0);
  emit resolution->activated(0);
  EXPECT_EQ(combo(1, Page::kFrameRateColumn)->count(), 30);
  EXPECT_EQ(combo(1, Page::kFrameRateColumn)->currentText(), "5");
}

TEST_F(VideoPage, ANewBitRateListKeepsTheRateItOffersElseTakesItsLast) {
  load(config(1, stream(1, "1920x1080", 25, "CBR", "h264", 50)));
  QComboBox* rate = combo(1, Page::kBitRateColumn);
  ASSERT_EQ(rate->currentText(), "1024");
  const auto list = [](const std::string& items) {
    return doc(kHeader + "<config><bitRateLists>" + items + "</bitRateLists></config>");
  };
  // 1024 is in the middle of this list and stays selected, so the position isn't what is kept. The
  // next list lacks it, and its last entry, 256, is taken.
  page_.parseBitRateList(1, list("<item>256</item><item>1024</item><item>2048</item>"));
  EXPECT_EQ(rate->count(), 3);
  EXPECT_EQ(rate->currentText(), "1024");
  page_.parseBitRateList(1, list("<item>128</item><item>256</item>"));
  EXPECT_EQ(rate->currentText(), "256");
  // An empty list, a reply without the list or without config leave the rates as they are.
  page_.parseBitRateList(1, list(""));
  page_.parseBitRateList(1, doc(kHeader + "<config/>"));
  page_.parseBitRateList(1, doc(kHeader + "<other/>"));
  // There is no stream 7, so this list must not reach the row of stream 1.
  page_.parseBitRateList(7, list("<item>1</item>"));
  EXPECT_EQ(rate->count(), 2);
  EXPECT_EQ(rate->currentText(), "256");
}

TEST_F(VideoPage, TheRequestIsTheReplyWithEachRowsValues) {
  // The count is 2 but there are three items. Stream 9 gets no row, and its values, such as the
  // GOP of 77, must come through untouched.
  const std::string reply =
      config(2, stream(1, "1920x1080", 25, "VBR", "h264", 50) + stream(2, "800x600", 25, "CBR", "h264", 50) +
                    stream(9, "800x600", 25, "CBR", "h264", 77));
  load(reply);
  CMarkupSTL unchanged;
  ASSERT_TRUE(page_.buildConfigXml(unchanged));
  // The reply goes through a document as well, so both sides are written out by the same code and
  // only a changed value can make them differ.
  EXPECT_EQ(unchanged.GetDoc(), doc(reply)->GetDoc()) << "nothing chosen: the camera's own values";

  // No activated() is sent, so the other columns don't react: the frame rates stay those of
  // 1920x1080, 1 to 30, where index 9 is 10 frames a second. The request takes what the boxes
  // show.
  combo(1, Page::kResolutionColumn)->setCurrentIndex(1);
  combo(1, Page::kFrameRateColumn)->setCurrentIndex(9);
  combo(1, Page::kEncodeTypeColumn)->setCurrentIndex(1);
  combo(1, Page::kEncodeLevelColumn)->setCurrentIndex(0);
  page_.gopEdit(row(1))->setText("300");
  // Index 2 is the third quality in config(), "highest"; the request must carry that word and not
  // the translated text.
  combo(2, Page::kQualityColumn)->setCurrentIndex(2);
  combo(2, Page::kBitRateColumn)->setCurrentIndex(0);
  const std::string out = request();
  struct Expected {
    int id;
    const char* name;
    const char* value;
  };
  const std::vector<Expected> values = {
      {1, "resolution", "1280x720"},
      {1, "frameRate", "10"},
      {1, "encodeType", "h265"},
      {1, "encodeLevel", "baseLineProfile"},
      {1, "GOP", "300"},
      {1, "bitRateType", "VBR"},
      {1, "maxBitRate", "1024"},
      {1, "quality", "medium"},
      {2, "quality", "highest"},
      {2, "maxBitRate", "512"},
      {2, "resolution", "800x600"},
      {9, "GOP", "77"},
      {1, "name", "s1"},
  };
  for (const Expected& e : values) EXPECT_EQ(valueIn(out, e.id, e.name), e.value) << e.id << " " << e.name;
  EXPECT_NE(out.find("<other>kept</other>"), std::string::npos);
  EXPECT_NE(out.find("<GOP min=\"1\" max=\"100\">300</GOP>"), std::string::npos) << "attributes kept";

  // Empty frame-rate and bit-rate lists write nothing over the camera's values.
  combo(1, Page::kFrameRateColumn)->clear();
  combo(2, Page::kBitRateColumn)->clear();
  // The request above carried 10 and 512. Getting 25 and 1024 now shows that each request starts
  // again from the camera's reply and not from the request before.
  const std::string emptied = request();
  EXPECT_EQ(valueIn(emptied, 1, "frameRate"), "25");
  EXPECT_EQ(valueIn(emptied, 2, "maxBitRate"), "1024");

  // A missing element is added to its stream.
  load(config(1, "<item id=\"1\"><resolution>1920x1080</resolution><frameRate>25</frameRate></item>"));
  EXPECT_EQ(valueIn(request(), 1, "GOP"), "0");
}

TEST_F(VideoPage, WithoutAReplyThereIsNoRequest) {
  CMarkupSTL out;
  EXPECT_FALSE(page_.buildConfigXml(out));
  EXPECT_FALSE(page_.isEnabled());
  // Before the first reply the page shows a fixed number of empty rows and is disabled.
  EXPECT_EQ(page_.tree()->topLevelItemCount(), Page::kEmptyRows);
  // A document that parses but has no config root counts as no reply at all.
  load(kHeader + "<notConfig/>");
  EXPECT_FALSE(page_.buildConfigXml(out)) << "a reply without config";
  EXPECT_FALSE(page_.isEnabled());
}

TEST_F(VideoPage, QualityValuesAreShownInTheLanguage) {
  // The lookup ignores case, here with an upper-case value.
  EXPECT_EQ(Page::qualityText("HIGHEST"), zyr::Language::instance().text("IDCS_DEVICE_MUL_CODE_CODE_HIGHEST"));
  EXPECT_EQ(Page::qualityText("lower"), zyr::Language::instance().text("IDCS_DEVICE_MUL_CODE_CODE_BAD"));
  // A value the page has no text for is shown as the camera sent it.
  EXPECT_EQ(Page::qualityText("good"), "good");
}

}  // namespace
