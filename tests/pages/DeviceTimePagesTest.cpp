// The date and time, time-zone and on-screen text pages on the offscreen platform: the request
// body of every mode against its golden text (whitespace between elements ignored), how device
// replies are read, and the daylight-saving rule parse.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <climits>
#include <cstring>
#include <memory>
#include <pugixml.hpp>

#include "PageTestSupport.h"
#include "device/http/DeviceApi.h"
#include "pages/DeviceDatetimeDlg.h"
#include "pages/DeviceOsdDlg.h"
#include "pages/DeviceZoneDlg.h"
#include "pages/time/DstRule.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRLabel.h"
#include "widgets/edits/ZYRComboBox.h"
#include "widgets/edits/ZYRLineEdit.h"
#include "widgets/controls/ZYRRadioButton.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

// Builds the three settings pages and checks both directions: the request body each one writes is
// compared with golden XML, and replies handed to parseConfig() are checked through the widgets
// and the next body. Bodies and golden texts both pass through normalized(), so the layout of a
// golden text doesn't matter while its elements, attributes and character data do. Widgets are
// reached by object name through child(). The fixture reloads English before each test and
// withdraws the static confirmation handler after it. The rule parse is tested alone, without page
// or fixture.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// A body with the whitespace between its elements taken out; the declaration and its CR LF stay.
std::string normalized(const std::string& body) {
  // A body that lacks the exact declaration comes back with a note in front, so it can't equal a
  // golden text and the failure message says what is wrong.
  if (body.rfind(kDeclaration, 0) != 0) return "no declaration: " + body;
  const QString rest = QString::fromStdString(body.substr(std::strlen(kDeclaration)));
  // Only whitespace with ">" before it and "<" after it goes: "<time>\n  <type>" becomes
  // "<time><type>", while "<name> a </name>" keeps its blanks. Blanks inside a CDATA section stay
  // too, since "[" and "]" stand around them.
  return kDeclaration +
         rest.trimmed().replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><")).toStdString();
}

// The expected body: the root around the given elements.
std::string golden(const std::string& elements) {
  // The namespace comes from DeviceApi, so the golden texts follow a change there; the version is
  // fixed here and must match what the pages write.
  const std::string open = "<config version=\"1.7\" xmlns=\"" + DeviceApi::xmlNamespace() + "\">";
  return normalized(kDeclaration + open + elements + "</config>");
}

// All the character data of an element, CDATA sections joined.
std::string textOf(pugi::xml_node node) {
  // Text holding "]]>" can't stand in a single CDATA section and is split over several. The parser
  // keeps those as sibling nodes, so reading just the first would cut the text short.
  std::string text;
  for (pugi::xml_node part = node.first_child(); part; part = part.next_sibling())
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) text += part.value();
  return text;
}

// Wraps a fragment as a device's reply. The root's version is 1.0 here and 1.7 in the requests, so
// the pages must read a reply whose version differs from their own.
XmlDocPtr reply(const std::string& inner) {
  return std::make_shared<CMarkupSTL>(std::string(kDeclaration) + "<config version=\"1.0\">" + inner + "</config>");
}

// Tells only whether the body parses; names and values are left to the golden comparison.
bool wellFormed(const std::string& body) {
  pugi::xml_document doc;
  return static_cast<bool>(doc.load_buffer(body.data(), body.size()));
}

// Finds a descendant by both type and object name, so a wrong T gives null just as a wrong name
// does. The check is an EXPECT because gtest's ASSERT macros need a function returning void; the
// null is still returned to the caller.
template <typename T>
T* child(QWidget* page, const char* name) {
  T* widget = page->findChild<T*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

class TimePagesTest : public ::testing::Test {
 protected:
  // Loaded for each test rather than once for the suite, because one test below switches to
  // Chinese.
  void SetUp() override { pagetest::loadLanguage(zyr::Language::kEnglish); }
  // The handler belongs to the class and not to a page, so it outlives the test that set it. The
  // one set below refers to locals of its test, which are gone by the time another test runs.
  void TearDown() override { DeviceDatetimeDlg::setConfirmation(nullptr); }
  // The pages get its address. As a fixture member it outlives the pages, which are locals of the
  // test bodies.
  pagetest::FakeHost host_;
};

// ---- date and time ----

TEST_F(TimePagesTest, DatetimeBodiesOfTheThreeModes) {
  DeviceDatetimeDlg page(&host_);
  EXPECT_EQ(page.mode(), DeviceDatetimeDlg::kModeManual);
  auto* editor = child<QDateTimeEdit>(&page, "dateTimeEdit");
  EXPECT_FALSE(editor->isReadOnly());
  EXPECT_TRUE(child<ZYRLineEdit>(&page, "serverEdit")->isReadOnly());
  // The clock may move on between building the page and this line, so a few seconds either way are
  // allowed.
  EXPECT_LE(std::abs(editor->dateTime().secsTo(QDateTime::currentDateTime())), 5) << "starts at the computer's time";
  editor->setDateTime(
      QDateTime::fromString(QStringLiteral("2025-03-04 05:06:07"), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  // Set by code while the field is read-only for the user in manual mode. The server is expected
  // in the bodies of all three modes, not just in that of NTP.
  child<ZYRLineEdit>(&page, "serverEdit")->setText(QStringLiteral("pool.example.org"));

  // The three modes differ only in the chosen type and the current time. The interval of 1440 is
  // expected although no reply has been read, so it is the page's own starting value.
  const auto expected = [](const char* type, const std::string& current) {
    return golden(std::string(R"(
      <types><synchronizeType><enum>manually</enum><enum>PC</enum><enum>NTP</enum></synchronizeType></types>
      <time><synchronizeInfo>
        <type type="synchronizeType">)") +
                  type + R"(</type>
        <ntpServer type="string" maxLen="127"><![CDATA[pool.example.org]]></ntpServer>
        <ntpSyncInterval type="uint32" max="10080" min="30">1440</ntpSyncInterval>
        <currentTime type="string"><![CDATA[)" +
                  current + R"(]]></currentTime>
      </synchronizeInfo></time>)");
  };
  EXPECT_EQ(normalized(page.buildConfigXml()), expected("manually", "2025-03-04 05:06:07"));

  child<ZYRRadioButton>(&page, "ntpRadio")->click();
  EXPECT_EQ(page.mode(), DeviceDatetimeDlg::kModeNtp);
  EXPECT_TRUE(editor->isReadOnly());
  EXPECT_EQ(normalized(page.buildConfigXml()), expected("NTP", "")) << "no time in NTP mode: an empty section";

  // This mode sends the time of the computer, not the 2025 time set above, so the golden text
  // can't be written beforehand. The time is cut out of the body, checked against the clock and
  // then put into the expected text.
  child<ZYRRadioButton>(&page, "computerRadio")->click();
  const std::string body = page.buildConfigXml();
  // Searched in the raw body, so the tag and its section must touch, with no whitespace between
  // them.
  const std::size_t at = body.find("<currentTime type=\"string\"><![CDATA[");
  ASSERT_NE(at, std::string::npos) << body;
  // 36 is the length of the text searched for, which ends right before the time; 19 is the length
  // of "yyyy-MM-dd hh:mm:ss".
  const std::string sent = body.substr(at + 36, 19);
  const QDateTime when = QDateTime::fromString(QString::fromStdString(sent), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  ASSERT_TRUE(when.isValid()) << sent;
  EXPECT_LE(std::abs(when.secsTo(QDateTime::currentDateTime())), 5);
  // The time was checked above, so this compares everything around it.
  EXPECT_EQ(normalized(body), expected("PC", sent));
}

TEST_F(TimePagesTest, DatetimeReadsTheReplyInAnyOrder) {
  // A null server means the field must keep the text it had before the reply; a null current means
  // the time isn't checked.
  struct Row {
    const char* info;
    int mode;
    const char* server;
    const char* current;
  };
  // The second row names the server ahead of the type. The lower-case "ntp" matches no mode, as
  // the comparison minds case, and the page stays in the manual mode it starts in.
  const Row rows[] = {
      {"<type>NTP</type><ntpServer>a.example</ntpServer><currentTime>2024-01-02 03:04:05</currentTime>",
       DeviceDatetimeDlg::kModeNtp, "a.example", "2024-01-02 03:04:05"},
      {"<ntpServer>b.example</ntpServer><type>PC</type>", DeviceDatetimeDlg::kModeComputer, "b.example", nullptr},
      {"<type>ntp</type>", DeviceDatetimeDlg::kModeManual, nullptr, nullptr},
      {"<type>manually</type><ntpSyncInterval>60</ntpSyncInterval>", DeviceDatetimeDlg::kModeManual, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    // Each row gets a new page, so that a value kept from the start can't be mistaken for one left
    // by the row before.
    DeviceDatetimeDlg page(&host_);
    const QString server = child<ZYRLineEdit>(&page, "serverEdit")->text();
    page.parseConfig(reply(std::string("<time><synchronizeInfo>") + row.info + "</synchronizeInfo></time>"));
    EXPECT_EQ(page.mode(), row.mode) << row.info;
    EXPECT_EQ(child<ZYRLineEdit>(&page, "serverEdit")->text(), row.server ? QLatin1String(row.server) : server);
    // The server can be typed in only in NTP mode, also when the mode came from a reply and not
    // from a click.
    EXPECT_EQ(child<ZYRLineEdit>(&page, "serverEdit")->isReadOnly(), row.mode != DeviceDatetimeDlg::kModeNtp);
    if (row.current) {
      EXPECT_EQ(child<QDateTimeEdit>(&page, "dateTimeEdit")->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                QLatin1String(row.current));
    }
  }
}

TEST_F(TimePagesTest, DatetimeServerWithSectionEndStaysWellFormed) {
  DeviceDatetimeDlg page(&host_);
  child<ZYRRadioButton>(&page, "ntpRadio")->click();
  // "]]>" would end a CDATA section early. Splitting it between two sections avoids that: one ends
  // with "a]]", the next begins with ">b<&", and textOf() joins them again. "<" and "&" need no
  // escaping inside a section.
  child<ZYRLineEdit>(&page, "serverEdit")->setText(QStringLiteral("a]]>b<&"));
  const std::string body = page.buildConfigXml();
  ASSERT_TRUE(wellFormed(body)) << body;
  pugi::xml_document doc;
  doc.load_string(body.c_str());
  EXPECT_EQ(textOf(doc.child("config").child("time").child("synchronizeInfo").child("ntpServer")), "a]]>b<&");
}

TEST_F(TimePagesTest, DatetimeSetAsksFirst) {
  for (const bool yes : {false, true}) {
    DeviceDatetimeDlg page(&host_);
    QString asked;
    // The handler refers to this round's locals. The next round replaces it before its own click,
    // and TearDown() withdraws the last one.
    DeviceDatetimeDlg::setConfirmation([&](QWidget*, const QString& text) {
      asked = text;
      return yes;
    });
    QSignalSpy spy(&page, &DeviceDatetimeDlg::sig_setDatetime);
    child<ZYRButton>(&page, "btnSet")->click();
    // Counted right after click(), so the question must be answered and the signal sent before
    // click() returns.
    EXPECT_EQ(spy.count(), yes ? 1 : 0);
    EXPECT_EQ(asked, zyr::Language::instance().text("IDCS_TIMEPROMPT"));
  }
}

// ---- time zone ----

TEST(DstRuleTest, ParsesTheFieldsItReaches) {
  // The return value counts the fields read, in the order month, week, weekday, hour. A field that
  // isn't reached keeps what the caller had in it, shown here as -9.
  struct Row {
    const char* rule;
    int read;
    int month, week, weekday, hour;
  };
  // Reading stops at the first place that doesn't fit. In "M3 .5.0/2" the month is read, then a
  // blank stands where the dot must be, so the result is 1. Ranges aren't checked at this level:
  // "M13.0.-1/99" gives all four numbers, and it is the zone page that turns them down.
  const Row rows[] = {
      {"M3.5.0/2", 4, 3, 5, 0, 2},
      {"M10.1.6/23", 4, 10, 1, 6, 23},
      {"M3.5.0", 3, 3, 5, 0, -9},
      {"M4", 1, 4, -9, -9, -9},
      {"J80/0", 0, -9, -9, -9, -9},
      {"", 0, -9, -9, -9, -9},
      {"M13.0.-1/99", 4, 13, 0, -1, 99},
      // Blanks and a sign before a number, as the pattern's scan takes them.
      {"M +3. 5.-0/ 2", 4, 3, 5, 0, 2},
      {"M3 .5.0/2", 1, 3, -9, -9, -9},
      // Numbers too long for an int end the reading where they stand; nothing wraps around.
      {"M99999999999999999999.5.0/2", 0, -9, -9, -9, -9},
      {"M3.2147483648.0/2", 1, 3, -9, -9, -9},
      {"M3.5.0/-2147483649", 3, 3, 5, 0, -9},
      {"M3.5.0/2147483647", 4, 3, 5, 0, 2147483647},
      {"M3.5.0/-2147483648", 4, 3, 5, 0, -2147483647 - 1},
      {"M1.1.0/000000000000000000000000000000000000000007", 4, 1, 1, 0, 7},
      // Junk: marks missing or doubled, signs without digits, text after the last field.
      {"M3..0/2", 1, 3, -9, -9, -9},
      {"M+.5.0/2", 0, -9, -9, -9, -9},
      {"M-", 0, -9, -9, -9, -9},
      {"M 3. 5.+0/ 2xyz", 4, 3, 5, 0, 2},
      {" M3.5.0/2", 0, -9, -9, -9, -9},
      {"M3,5,0/2", 1, 3, -9, -9, -9},
  };
  for (const Row& row : rows) {
    // No rule in the table contains -9, so it marks an untouched field; 0 and -1 wouldn't do, as
    // both occur as values read.
    int month = -9, week = -9, weekday = -9, hour = -9;
    EXPECT_EQ(parseDstRule(row.rule, month, week, weekday, hour), row.read) << row.rule;
    EXPECT_EQ(month, row.month) << row.rule;
    EXPECT_EQ(week, row.week) << row.rule;
    EXPECT_EQ(weekday, row.weekday) << row.rule;
    EXPECT_EQ(hour, row.hour) << row.rule;
  }
  EXPECT_EQ(formatDstRule(12, 5, 6, 23), "M12.5.6/23");
}

// The values are pasted in as given, so the zone and the rules must not contain "]]>". The order
// of the synchronizeType entries differs from the date page's (NTP before PC), so the two golden
// texts can't share that part.
std::string zoneBody(const char* zone, const char* start, const char* end, const char* offset, int daylight) {
  return golden(std::string(R"(
    <types><synchronizeType><enum>manually</enum><enum>NTP</enum><enum>PC</enum></synchronizeType></types>
    <time><timezoneInfo>
      <timeZone type="string" maxLen="127"><![CDATA[)") +
                zone + R"(]]></timeZone>
      <startTime type="string" maxLen="64"><![CDATA[)" +
                start + R"(]]></startTime>
      <endTime type="string" maxLen="64"><![CDATA[)" +
                end + R"(]]></endTime>
      <offSet type="uint16" min="30" max="120">)" +
                offset + R"(</offSet>
      <daylightSwitch type="uint32">)" +
                std::to_string(daylight) + R"(</daylightSwitch>
    </timezoneInfo></time>)");
}

TEST_F(TimePagesTest, ZoneBodiesFollowTheReply) {
  // rulesVisible covers the rows for the start and end rules, dstEnabled the mode and offset
  // boxes.
  struct Row {
    const char* info;
    std::string body;
    bool rulesVisible;
    bool dstEnabled;
  };
  // The empty reply in the first row shows the page's starting values, and later rows expect them
  // wherever a reply gives nothing usable: an unknown zone, the offset 45 or the switch "x". A
  // switch of 0 disables the boxes, 1 enables them with the rules hidden, and 2 shows the rules as
  // well. The third row has the switch ahead of the zone and both are read, so that order is free.
  const Row rows[] = {
      {"", zoneBody("CST-8", "M1.1.0/0", "M2.1.0/0", "120", 0), false, false},
      {"<timeZone>CET-1CEST,M3.5.0,M10.5.0/3</timeZone><startTime>M3.5.0/2</startTime><endTime>M10.5.0/3</endTime>"
       "<offSet>60</offSet><daylightSwitch>2</daylightSwitch>",
       zoneBody("CET-1CEST,M3.5.0,M10.5.0/3", "M3.5.0/2", "M10.5.0/3", "60", 2), true, true},
      {"<daylightSwitch>1</daylightSwitch><timeZone>JST-9</timeZone>",
       zoneBody("JST-9", "M1.1.0/0", "M2.1.0/0", "120", 1), false, true},
      // The end rule before the start rule: only the start rule is read.
      {"<endTime>M11.2.3/4</endTime><startTime>M5.4.3/2</startTime>",
       zoneBody("CST-8", "M5.4.3/2", "M2.1.0/0", "120", 0), false, false},
      {"<timeZone>Mars/Olympus</timeZone><offSet>45</offSet><daylightSwitch>x</daylightSwitch>",
       zoneBody("CST-8", "M1.1.0/0", "M2.1.0/0", "120", 0), false, false},
      // Fields out of range keep what the page showed, so no -1 and no month 0 ever go out.
      {"<startTime>M13.0.-1/99</startTime><endTime>M0.6.7/24</endTime><daylightSwitch>2</daylightSwitch>",
       zoneBody("CST-8", "M1.1.0/0", "M2.1.0/0", "120", 2), true, true},
  };
  for (const Row& row : rows) {
    DeviceZoneDlg page(&host_);
    page.resize(1000, 207);
    page.show();
    page.parseConfig(reply(std::string("<time><timezoneInfo>") + row.info + "</timezoneInfo></time>"));
    EXPECT_EQ(normalized(page.buildConfigXml()), row.body) << row.info;
    // isVisibleTo() asks whether the box is hidden within the page, whatever the state of the
    // window itself.
    EXPECT_EQ(child<QComboBox>(&page, "startMonth")->isVisibleTo(&page), row.rulesVisible) << row.info;
    EXPECT_EQ(child<QComboBox>(&page, "dstModeCombo")->isEnabled(), row.dstEnabled) << row.info;
    EXPECT_EQ(child<QComboBox>(&page, "offsetCombo")->isEnabled(), row.dstEnabled) << row.info;
  }
}

TEST_F(TimePagesTest, ZoneRuleRowsFollowTheCheckAndTheMode) {
  DeviceZoneDlg page(&host_);
  page.resize(1000, 207);
  page.show();
  auto* dst = child<ZYRCheckBox>(&page, "dstCheck");
  auto* mode = child<QComboBox>(&page, "dstModeCombo");
  EXPECT_FALSE(mode->isEnabled());
  dst->click();
  EXPECT_TRUE(mode->isEnabled());
  // The second mode is the one that works with start and end rules, so their rows appear.
  mode->setCurrentIndex(1);
  EXPECT_TRUE(child<QComboBox>(&page, "endHour")->isVisibleTo(&page));
  dst->click();
  EXPECT_TRUE(child<QComboBox>(&page, "endHour")->isVisibleTo(&page)) << "unchecking only disables";
  EXPECT_FALSE(child<QComboBox>(&page, "endHour")->isEnabled());
  // The check box decides what is sent: the second mode is still chosen and its rows still show,
  // yet the switch goes out as 0.
  EXPECT_EQ(normalized(page.buildConfigXml()), zoneBody("CST-8", "M1.1.0/0", "M2.1.0/0", "120", 0));
  QSignalSpy spy(&page, &DeviceZoneDlg::sig_setZone);
  child<ZYRButton>(&page, "btnSet")->click();
  // Unlike the date page, this one sends its signal without asking first.
  EXPECT_EQ(spy.count(), 1);
}

// ---- on-screen text ----

std::string osdBody(const std::string& time, const std::string& name) {
  // The list of types is the same in every body; the callers supply the contents of the time and
  // channelName elements.
  return golden(R"(
    <types>
      <dateFormat><enum>year-month-day</enum><enum>month-day-year</enum><enum>day-month-year</enum></dateFormat>
      <osdOverlayType><enum>TEXT</enum><enum>IMAGE</enum></osdOverlayType>
    </types>
    <imageOsd><time>)" +
                time + "</time><channelName>" + name + "</channelName></imageOsd>");
}

TEST_F(TimePagesTest, OsdBodiesFollowTheBoxes) {
  struct Row {
    const char* info;
    std::string body;
    bool checkPasses;
  };
  // A box that is off sends its switch alone, without the format or the name.
  const std::string off = R"(<switch type="boolean">false</switch>)";
  const std::string on = R"(<switch type="boolean">true</switch>)";
  // The row with an empty name shows that checkConfig() and buildConfigXml() are independent: the
  // check fails, but the body is still built. In the last row three pieces join to "Tor ]]> Süd",
  // which goes out again as "Tor ]]" and "> Süd" in two sections.
  const Row rows[] = {
      {"", osdBody(off, off), true},
      {"<time><dateFormat>day-month-year</dateFormat><switch>true</switch></time>"
       "<channelName><name>Gate 1</name><switch>true</switch></channelName>",
       osdBody(on + R"(<dateFormat type="dateFormat">day-month-year</dateFormat>)",
               on + R"(<name type="string"><![CDATA[Gate 1]]></name>)"),
       true},
      // Only "true" itself switches a box on; an unknown format keeps the first.
      {"<time><switch>TRUE</switch><dateFormat>yyyy</dateFormat></time><channelName><switch>1</switch></channelName>",
       osdBody(off, off), true},
      {"<channelName><switch>true</switch><name></name></channelName>",
       osdBody(off, on + R"(<name type="string"><![CDATA[]]></name>)"), false},
      {"<channelName><switch>true</switch><name><![CDATA[Tor ]]>]]&gt;<![CDATA[ Süd]]></name></channelName>",
       osdBody(off, on + R"(<name type="string"><![CDATA[Tor ]]]]><![CDATA[> Süd]]></name>)"), true},
  };
  for (const Row& row : rows) {
    DeviceOsdDlg page(&host_);
    page.parseConfig(reply(std::string("<imageOsd>") + row.info + "</imageOsd>"));
    EXPECT_EQ(page.checkConfig(), row.checkPasses) << row.info;
    const std::string body = page.buildConfigXml();
    EXPECT_EQ(normalized(body), row.body) << row.info;
    EXPECT_TRUE(wellFormed(body)) << row.info;
    // In the expected bodies a true switch is followed directly by the name element only when the
    // channel name's box is on, since the time's switch is followed by its format.
    EXPECT_EQ(child<ZYRLineEdit>(&page, "nameEdit")->isEnabled(), row.body.find(on + "<name") != std::string::npos);
  }
}

// A read that fails leaves the page saying why rather than blank; a reply that comes takes the
// message away. The device manager knows no device at this MAC, so it answers the read with
// "no answer" through the page's callback, from its worker.
TEST_F(TimePagesTest, OsdSaysWhyItsSettingsCouldNotBeRead) {
  const QString failed = zyr::Language::instance().text("IDCS_CONFIG_GET_FAIL");
  DeviceOsdDlg page(&host_);
  auto* status = child<ZYRLabel>(&page, "loadStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isHidden());
  page.loadConfig(QStringLiteral("00:16:5E:00:99:98"));
  // The answer comes from another thread, so events have to be processed until the message shows,
  // for at most five seconds.
  ASSERT_TRUE(pagetest::processUntil([&] { return !status->isHidden(); }, 5000));
  EXPECT_EQ(status->text(), failed + ": " + zyr::Language::instance().text("IDCS_CONNECT_FAIL"));
  page.parseConfig(reply("<imageOsd><time><switch>true</switch></time></imageOsd>"));
  EXPECT_TRUE(status->isHidden());
  // What a device's refusal reads as.
  page.onLoadFailed(401);
  EXPECT_EQ(status->text(), failed + ": " + zyr::Language::instance().text("IDCS_USERPWD_ERROR"));
  // A code without a text of its own is shown as the number in brackets.
  page.onLoadFailed(500);
  EXPECT_EQ(status->text(), failed + " (500)");
}

// The formats read in the user's language; what goes to the device stays the device's words.
TEST_F(TimePagesTest, OsdDateFormatsAreTranslatedButSentAsTheDeviceNamesThem) {
  // Replaces the English that SetUp() loaded; the SetUp() of the next test brings it back.
  pagetest::loadLanguage(zyr::Language::kChineseSimplified);
  DeviceOsdDlg page(&host_);
  auto* combo = child<ZYRComboBox>(&page, "dateFormatCombo");
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("年-月-日"));
  // The item's text is for the user and its data holds the device's word, which doesn't change
  // with the language.
  EXPECT_EQ(combo->itemData(2).toString(), QStringLiteral("day-month-year"));
  page.parseConfig(reply("<imageOsd><time><switch>true</switch><dateFormat>month-day-year</dateFormat></time>"
                         "</imageOsd>"));
  // The reply's word has to be looked up among the items' data, as the Chinese texts contain no
  // such word.
  EXPECT_EQ(combo->currentText(), QStringLiteral("月-日-年"));
  EXPECT_NE(page.buildConfigXml().find(">month-day-year<"), std::string::npos);
}

}  // namespace
