// The network page: the address test and the range check keyed by the message they give, the
// settings handed to each device, the set button's own refusals and the proposals while the
// begin address is typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <vector>

#include "PageTestSupport.h"
#include "pages/DeviceNetConfigDlg.h"
#include "pages/net/NetConfigRange.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/edits/IpAddrEdit.h"
#include "widgets/edits/MyIpPartLineEdit.h"

namespace {

// Expected messages come from the same language table the page reads, so a test compares keys and
// not English wording. The table has to be loaded first, which the fixtures do in SetUpTestSuite.
QString text(const char* key) { return zyr::Language::instance().text(key); }

// Goes through host order because that is what the parser yields. The literal must be a complete
// address: value() is taken without a check.
std::uint32_t net(const char* dotted) {
  return NetConfigRange::toNetworkOrder(NetConfigRange::parseHostOrder(QLatin1String(dotted)).value());
}

// The inverse of net(), so a failed comparison prints an address and not a bare integer.
QString dotted(std::uint32_t networkOrder) {
  return NetConfigRange::dottedText(NetConfigRange::toHostOrder(networkOrder));
}

// Holds one page inside a visible parent and gathers in shown_ every message the page would have
// put before the user. Tests drive the page through its named child widgets, found by object name.
class NetPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pagetest::loadLanguage(zyr::Language::kEnglish); }
  void SetUp() override {
    // The sink is static and this lambda captures the fixture, so it must not outlive the test;
    // TearDown takes it out again.
    DeviceNetConfigDlg::setMessageSink([this](QWidget*, const QString& message) { shown_ << message; });
    parent_.resize(1000, 207);
    page_.resize(1000, 207);
    // The page was created as a child before this call, so it becomes visible with the parent.
    // Focus and window activation need a shown window.
    parent_.show();
  }
  void TearDown() override { DeviceNetConfigDlg::setMessageSink(nullptr); }

  IpAddrEdit* editor(const char* name) {
    auto* e = page_.findChild<IpAddrEdit*>(QLatin1String(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  // The begin first: typing it proposes the other three.
  void fill(const char* begin, const char* end, const char* mask, const char* gateway) {
    editor("beginEdit")->setText(QLatin1String(begin));
    // These three replace what the begin address proposed, so the page holds the row's own values,
    // including an empty mask where a row wants an incomplete form.
    editor("endEdit")->setText(QLatin1String(end));
    editor("maskEdit")->setText(QLatin1String(mask));
    editor("gatewayEdit")->setText(QLatin1String(gateway));
  }

  QWidget parent_;
  // Declared after parent_ and therefore destroyed before it. In the other order the parent's
  // destructor would delete a child that was never allocated with new.
  DeviceNetConfigDlg page_{&parent_};
  QStringList shown_;
};

struct AddressRow {
  const char* name;
  const char* address;
  const char* mask;
  const char* gateway;
  int result;
  // A function and not a string, because the rows are built before SetUpTestSuite has loaded the
  // language. The text is looked up when the test body calls it.
  QString (*message)();
};

// Found by GoogleTest through argument-dependent lookup; a failure then names the row instead of
// dumping the bytes of the struct.
void PrintTo(const AddressRow& row, std::ostream* os) { *os << row.name; }

// Needs only the language and no page, since checkAddress is static.
class CheckAddress : public ::testing::TestWithParam<AddressRow> {
 protected:
  static void SetUpTestSuite() { pagetest::loadLanguage(zyr::Language::kEnglish); }
};

TEST_P(CheckAddress, GivesItsMessage) {
  const AddressRow& row = GetParam();
  QString message;
  // All three addresses go in network order. The result is 0 for accepted, 1 for a warning and 2
  // for a refusal; the message must stay empty when the result is 0.
  EXPECT_EQ(DeviceNetConfigDlg::checkAddress(net(row.address), net(row.mask), net(row.gateway), message), row.result);
  EXPECT_EQ(message, row.message());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CheckAddress,
    ::testing::Values(AddressRow{"Valid", "192.168.1.10", "255.255.255.0", "192.168.1.1", 0, [] { return QString(); }},
                      AddressRow{"Broadcast", "192.168.1.255", "255.255.255.0", "192.168.1.1", 2,
                                 [] { return text("IDCS_ERROR_IP_MASK_ALL1"); }},
                      AddressRow{"NetworkAddress", "192.168.1.0", "255.255.255.0", "192.168.1.1", 2,
                                 [] { return text("IDCS_ERROR_IP_MASK_ALL0"); }},
                      // Taken in host order: 10.1.0.0/16 is the network address whatever the machine's order.
                      AddressRow{"NetworkAddressOfAWiderMask", "10.1.0.0", "255.255.0.0", "10.1.0.1", 2,
                                 [] { return text("IDCS_ERROR_IP_MASK_ALL0"); }},
                      AddressRow{"LoopbackAddress", "127.0.0.5", "255.0.0.0", "10.0.0.1", 2,
                                 [] { return text("IDCS_ERROR_USE_LOOPBACK"); }},
                      AddressRow{"LoopbackGateway", "10.0.0.5", "255.0.0.0", "127.0.0.1", 2,
                                 [] { return text("IDCS_ERROR_USE_LOOPBACK"); }},
                      AddressRow{"MulticastAddress", "224.0.0.5", "255.0.0.0", "10.0.0.1", 2,
                                 [] { return QStringLiteral("224") + text("IDCS_ERROR_IP_ROUTE_INVALID"); }},
                      AddressRow{"GatewayFirstNumberWins", "0.1.2.3", "255.0.0.0", "230.1.1.1", 2,
                                 [] { return QStringLiteral("230") + text("IDCS_ERROR_IP_ROUTE_INVALID"); }},
                      AddressRow{"GatewayZero", "10.0.0.5", "255.0.0.0", "0.0.0.0", 2,
                                 [] { return QStringLiteral("0") + text("IDCS_ERROR_IP_ROUTE_INVALID"); }},
                      AddressRow{"MaskWithAGap", "10.1.2.3", "255.0.255.0", "10.0.0.1", 2,
                                 [] { return text("IDCS_ERROR_MASK_NOT_CONTINE"); }},
                      AddressRow{"MaskZero", "10.1.2.3", "0.0.0.0", "10.0.0.1", 2,
                                 [] { return text("IDCS_ERROR_MASK_NOT_CONTINE"); }},
                      // 255.255.255.252 is contiguous only in host order.
                      AddressRow{"MaskOfTwoHosts", "10.1.2.1", "255.255.255.252", "10.1.2.2", 0,
                                 [] { return QString(); }},
                      AddressRow{"GatewayElsewhere", "10.0.0.5", "255.0.0.0", "11.0.0.1", 1,
                                 [] { return text("IDCS_ERROR_DIFFERENT_SEGMENT"); }}),
    [](const auto& row) { return std::string(row.param.name); });

// One filled-in page: the four texts, the number of devices that need an address, and an address
// that must not be handed out, empty for none.
struct RangeRow {
  const char* name;
  const char* begin;
  const char* end;
  const char* mask;
  const char* gateway;
  int devices;
  const char* reserved;
  int result;
  QString (*message)();
};

void PrintTo(const RangeRow& row, std::ostream* os) { *os << row.name; }

// NetPage already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CheckConfig : public NetPage, public ::testing::WithParamInterface<RangeRow> {};

TEST_P(CheckConfig, GivesItsMessage) {
  const RangeRow& row = GetParam();
  fill(row.begin, row.end, row.mask, row.gateway);
  page_.setReservedAddress(QLatin1String(row.reserved));
  QString message;
  // The device count matters as much as the range: conflicts and bad addresses are looked for
  // among the addresses that would really be given.
  EXPECT_EQ(page_.checkConfig(row.devices, message), row.result);
  EXPECT_EQ(message, row.message());
  // The texts are stored whatever the outcome.
  EXPECT_EQ(page_.storedRange().begin, QLatin1String(row.begin));
  EXPECT_EQ(page_.storedRange().gateway, QLatin1String(row.gateway));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CheckConfig,
    ::testing::Values(
        RangeRow{"ThreeAddressesForThree", "192.168.1.10", "192.168.1.12", "255.255.255.0", "192.168.1.1", 3, "", 0,
                 [] { return QString(); }},
        RangeRow{"ThreeAddressesForFour", "192.168.1.10", "192.168.1.12", "255.255.255.0", "192.168.1.1", 4, "", 2,
                 [] { return text("IDCS_IP_RANGE_OVER"); }},
        RangeRow{"EndBeforeBegin", "192.168.1.0", "192.168.0.200", "255.255.255.0", "192.168.1.1", 1, "", 2,
                 [] { return text("IDCS_IP_RANGE_ERROR"); }},
        RangeRow{"BeginIsTheNetwork", "192.168.1.0", "192.168.1.20", "255.255.255.0", "192.168.1.1", 1, "", 2,
                 [] { return text("IDCS_ERROR_IP_MASK_ALL0"); }},
        // Begin and end are fine; the range crosses a broadcast and a network address.
        RangeRow{"ABroadcastInsideTheRange", "192.168.1.250", "192.168.2.20", "255.255.255.0", "192.168.1.1", 8, "", 2,
                 [] { return text("IDCS_ERROR_IP_MASK_ALL1"); }},
        RangeRow{"TheGatewayInsideTheRange", "192.168.1.1", "192.168.1.20", "255.255.255.0", "192.168.1.3", 5, "", 2,
                 [] { return text("IDCS_IP_CONFLICT_PRE") + "192.168.1.3" + text("IDCS_IP_CONFLICT_POST"); }},
        RangeRow{"TheGatewayBeyondTheAddressesGiven", "192.168.1.1", "192.168.1.20", "255.255.255.0", "192.168.1.3", 2,
                 "", 0, [] { return QString(); }},
        RangeRow{"OwnAddressInsideTheRange", "192.168.1.10", "192.168.1.30", "255.255.255.0", "192.168.1.1", 3,
                 "192.168.1.11", 2,
                 [] { return text("IDCS_IP_CONFLICT_PRE") + "192.168.1.11" + text("IDCS_IP_CONFLICT_POST"); }},
        // A warning on the begin address does not spare the end its test.
        RangeRow{"WarningOnBeginThenABadEnd", "10.0.0.5", "10.255.255.255", "255.0.0.0", "11.0.0.1", 1, "", 2,
                 [] { return text("IDCS_ERROR_IP_MASK_ALL1"); }},
        RangeRow{"WarningOnly", "10.0.0.5", "10.0.0.9", "255.0.0.0", "11.0.0.1", 2, "", 1,
                 [] { return text("IDCS_ERROR_DIFFERENT_SEGMENT"); }},
        RangeRow{"BadMask", "10.1.2.3", "10.1.2.9", "255.0.255.0", "10.1.2.1", 1, "", 2,
                 [] { return text("IDCS_ERROR_MASK_NOT_CONTINE"); }},
        RangeRow{"Incomplete", "10.1.2.3", "10.1.2.9", "", "10.1.2.1", 1, "", 2,
                 [] { return text("IDCS_INCOMPLETE_INFO"); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NetPage, HandsOutConsecutiveAddressesThatCarryIntoTheNextNumber) {
  fill("10.1.1.250", "10.1.2.20", "255.255.0.0", "10.1.0.1");
  QString message;
  // Eleven devices cover the indexes 0 to 10 read below.
  ASSERT_EQ(page_.checkConfig(11, message), 0) << message.toStdString();
  const struct {
    int index;
    const char* address;
  } rows[] = {{0, "10.1.1.250"}, {5, "10.1.1.255"}, {6, "10.1.2.0"}, {10, "10.1.2.4"}};
  for (const auto& row : rows) {
    std::uint32_t address = 0, mask = 0, gateway = 0;
    // The index is added to the address as a whole number, not to its last part: 250 + 6 is 256,
    // so index 6 gives 10.1.2.0. Mask and gateway are the same for every index.
    page_.getNetParam(address, mask, gateway, row.index);
    EXPECT_EQ(address, net(row.address)) << row.index;
    EXPECT_EQ(dotted(address), QLatin1String(row.address));
    EXPECT_EQ(dotted(mask), QStringLiteral("255.255.0.0"));
    EXPECT_EQ(dotted(gateway), QStringLiteral("10.1.0.1"));
  }
  // The binary record carries the same values in network order after its fixed words.
  const QByteArray record = page_.buildNetParam(10);
  // An assertion and not an expectation, because the reads at fixed offsets below need the full
  // length.
  ASSERT_EQ(record.size(), 48);
  EXPECT_EQ(static_cast<unsigned char>(record[0]), 48);
  // Only the low byte is compared: 1522 is 5 * 256 + 242, so 242 is expected at offset 12. The
  // cast keeps a signed char from turning it negative.
  EXPECT_EQ(static_cast<unsigned char>(record[12]), 1522 & 0xFF);
  std::uint32_t address = 0;
  // Copied out bytewise, so the offset needs no alignment. Index 10 gives 250 + 10 = 260, which is
  // 4 with a carry: 10.1.2.4.
  std::memcpy(&address, record.constData() + 36, 4);
  EXPECT_EQ(address, net("10.1.2.4"));
}

TEST_F(NetPage, TypingTheBeginProposesTheRest) {
  editor("beginEdit")->setText(QStringLiteral("172.16.5.9"));
  EXPECT_EQ(editor("endEdit")->text(), QStringLiteral("172.16.5.254"));
  EXPECT_EQ(editor("maskEdit")->text(), QStringLiteral("255.255.0.0"));
  EXPECT_EQ(editor("gatewayEdit")->text(), QStringLiteral("172.16.5.1"));
  EXPECT_TRUE(shown_.isEmpty());
  editor("beginEdit")->setText(QStringLiteral("10.2.3.4"));
  EXPECT_EQ(editor("maskEdit")->text(), QStringLiteral("255.0.0.0"));
  editor("beginEdit")->setText(QStringLiteral("127.0.0.2"));
  EXPECT_TRUE(shown_.isEmpty()) << "no message while the address is typed";
  EXPECT_EQ(editor("endEdit")->text(), QStringLiteral("10.2.3.254")) << "nothing proposed for a loopback address";
}

// An address the page cannot take is told once the field is left, not at the keystroke that
// made it: typing goes on into the next parts undisturbed.
TEST_F(NetPage, ABadBeginAddressIsToldWhenTheFieldIsLeft) {
  struct Row {
    const char* typed;
    const char* parts;  // what the four parts hold after the typing
    QString message;
  };
  // Built inside the test body, when the language is loaded, so the messages can be plain strings
  // here.
  const std::vector<Row> rows = {
      {"127.0.0.5", "127.0.0.5", text("IDCS_ERROR_USE_LOOPBACK")},
      {"230.1.2.3", "230.1.2.3", QStringLiteral("230") + text("IDCS_ERROR_IP_ROUTE_INVALID")},
      {"192.168.7.9", "192.168.7.9", QString()},
  };
  parent_.activateWindow();
  // Without an active window focusWidget() may be null and the keys below would have no target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&parent_));
  IpAddrEdit* begin = editor("beginEdit");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    shown_.clear();
    // Emptied after shown_ is cleared, so a message caused by emptying the field would also fail
    // the row.
    begin->setText(QString());
    begin->part(0)->setFocus(Qt::OtherFocusReason);
    // Key by key to whichever part has the focus, as a user's keys go.
    for (const char* key = row.typed; *key != '\0'; ++key) QTest::keyClick(QApplication::focusWidget(), *key);
    // The dots are sent as keys too. Had a message box or a jump of the focus interrupted the
    // input, later digits would be missing or in the wrong part.
    EXPECT_EQ(begin->text(), QLatin1String(row.parts)) << "typing was cut short";
    EXPECT_TRUE(shown_.isEmpty()) << "a message broke into the typing";
    // Moving from part to part did not count as leaving the address; going to another editor does.
    editor("gatewayEdit")->part(0)->setFocus(Qt::TabFocusReason);
    if (row.message.isEmpty()) {
      EXPECT_TRUE(shown_.isEmpty());
    } else {
      // Compares the whole list, so a message given twice fails as well.
      EXPECT_EQ(shown_, QStringList{row.message});
    }
  }
}

TEST_F(NetPage, TheSetButtonRefusesAnIncompleteOrBroadcastAddress) {
  auto* set = page_.findChild<ZYRButton*>(QStringLiteral("btnSet"));
  ASSERT_NE(set, nullptr);
  int emitted = 0;
  // Counts emissions, so that a signal sent twice for one click is caught too.
  QObject::connect(&page_, &DeviceNetConfigDlg::sig_netParamConfig, [&] { ++emitted; });
  const struct {
    const char* begin;
    const char* end;
    bool accepted;
  } rows[] = {{"", "10.0.0.9", false},
              {"10.0.0.1", "", false},
              {"10.0.0.255", "10.0.1.9", false},
              {"10.0.0.1", "10.0.0.255", false},
              {"10.0.0.1", "10.0.0.9", true}};
  for (const auto& row : rows) {
    shown_.clear();
    emitted = 0;
    // Begin before end, since setting the begin may propose a new end that the row's own value
    // must replace.
    editor("beginEdit")->setText(QLatin1String(row.begin));
    editor("endEdit")->setText(QLatin1String(row.end));
    QTest::mouseClick(set, Qt::LeftButton);
    EXPECT_EQ(emitted, row.accepted ? 1 : 0) << row.begin << " " << row.end;
    EXPECT_EQ(shown_, row.accepted ? QStringList() : QStringList{text("IDCS_ERROR_IP_INVALID")});
  }
  // In automatic mode nothing is checked and the range rows are off.
  auto* automatic = page_.findChild<QRadioButton*>(QStringLiteral("autoRadio"));
  ASSERT_NE(automatic, nullptr);
  EXPECT_FALSE(page_.isAutoMode());
  QTest::mouseClick(automatic, Qt::LeftButton);
  EXPECT_TRUE(page_.isAutoMode());
  EXPECT_FALSE(editor("beginEdit")->isEnabled());
  // The same empty begin that was refused in the first row must now pass.
  editor("beginEdit")->setText(QString());
  shown_.clear();
  emitted = 0;
  QTest::mouseClick(set, Qt::LeftButton);
  EXPECT_EQ(emitted, 1);
  EXPECT_TRUE(shown_.isEmpty());
}

}  // namespace
