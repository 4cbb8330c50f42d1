// Firmware packages: recognising their kind, the checks before sending, the block cutter, the
// version rule, and the upgrade settings of app.ini.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <thread>

#include "TestSupport.h"
#include "UpgradeTestSupport.h"
#include "core/text/IniFile.h"
#include "device/framed/NetProtocol.h"
#include "device/upgrade/UpgradeBlockDigests.h"
#include "device/upgrade/UpgradePackage.h"
#include "device/upgrade/UpgradeSettings.h"

namespace {

using namespace upgradetest;

constexpr std::uint32_t v(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// The view owns nothing: the string has to live, unchanged, for as long as the span or blocks cut
// from it are in use.
std::span<const std::uint8_t> span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// One package and the device it is held against. The device's product type is kProductType in
// every row, so a product mismatch is made in the recipe and not here.
struct CheckRow {
  const char* name;
  PackageRecipe recipe;
  int type;
  std::uint32_t version;
  bool superUser;
  // The rows expect 0 for an accepted package and 2 for a refused one.
  int status;
  // It is 64 after a software trailer, 16 after the trailer of the other types and 0 for a
  // new-format package, which goes whole.
  int trailerLeftOff;  // how many bytes of the package are not sent; -1: nothing to check
};

// Sets only the kind, the payload and the trailer. The other fields keep the defaults of
// PackageRecipe, and the accepted software rows rely on those being valid.
PackageRecipe recipe(Kind kind, std::size_t payload, Trailer trailer = Trailer::Software) {
  PackageRecipe s;
  s.kind = kind;
  s.payload = payload;
  s.trailer = trailer;
  return s;
}
// Works on a copy and sets three trailer words at once, so a row that wants a single wrong word
// has to pass good values for the other two. otherProduct, for example, keeps kHead and changes
// only the product to 0x1111.
PackageRecipe with(PackageRecipe s, std::uint32_t head, std::uint32_t contentKind, std::uint32_t product) {
  s.head = head;
  s.contentKind = contentKind;
  s.productType = product;
  return s;
}
constexpr std::uint32_t kHead = UpgradePackageTrailer::kHeadFlag;

class PackageCheckTest : public ::testing::TestWithParam<CheckRow> {};

// A row passes when the status matches and the size to send fits it: the package less its trailer
// if accepted, zero if refused.
TEST_P(PackageCheckTest, AcceptsOrRefuses) {
  const CheckRow& row = GetParam();
  const std::string bytes = makePackage(row.recipe);
  UpgradeDeviceFacts facts;
  facts.type = row.type;
  facts.softwareVersion = row.version;
  facts.productType = kProductType;
  facts.superUser = row.superUser;
  facts.mac = "00:16:5E:00:10:01";
  // A copy of exactly the package's size, so that any read past it is caught.
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  const UpgradePackageCheck check = CheckUpgradePackage({exact.data(), exact.size()}, facts);
  EXPECT_EQ(check.status, row.status);
  // With a package of 564 bytes and a row value of 64, sendSize has to be 500. Rows with -1 skip
  // this comparison.
  if (row.status == 0 && row.trailerLeftOff >= 0) {
    EXPECT_EQ(check.sendSize, bytes.size() - static_cast<std::size_t>(row.trailerLeftOff));
  }
  // A refusal must leave no size behind, so that a caller looking at sendSize alone finds nothing
  // to send.
  if (row.status != 0) {
    EXPECT_EQ(check.sendSize, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, PackageCheckTest,
    ::testing::Values(
        // Kinds and the version rule of software packages (numbers compared part by part).
        CheckRow{"gzipTo3x", recipe(Kind::Gzip, 500), 0, v(3, 5, 0, 0), false, 0, 64},
        CheckRow{"plainTo3x", recipe(Kind::Plain, 500), 0, v(3, 5, 0, 0), false, 2, -1},
        CheckRow{"gzipTo401", recipe(Kind::Gzip, 500), 0, v(4, 0, 1, 9), false, 0, 64},
        CheckRow{"plainTo401", recipe(Kind::Plain, 500), 0, v(4, 0, 1, 9), false, 2, -1},
        CheckRow{"gzipTo402", recipe(Kind::Gzip, 500), 0, v(4, 0, 2, 0), false, 2, -1},
        CheckRow{"plainTo402", recipe(Kind::Plain, 500), 0, v(4, 0, 2, 0), false, 0, 64},
        CheckRow{"plainTo4010", recipe(Kind::Plain, 500), 0, v(4, 0, 10, 0), false, 0, 64},
        CheckRow{"gzipTo4010", recipe(Kind::Gzip, 500), 0, v(4, 0, 10, 0), false, 2, -1},
        CheckRow{"plainTo5x", recipe(Kind::Plain, 500), 0, v(5, 2, 0, 1), false, 0, 64},
        CheckRow{"gzipTo5x", recipe(Kind::Gzip, 500), 0, v(5, 2, 0, 1), false, 0, 64},
        // New format: no trailer, no checks, everything sent.
        CheckRow{"newFormatTo3x", recipe(Kind::NewFormat, 500, Trailer::None), 0, v(3, 0, 0, 0), false, 0, 0},
        CheckRow{"newFormatType1", recipe(Kind::NewFormat, 500, Trailer::None), 1, 0, false, 0, 0},
        CheckRow{"newFormatFourBytes", recipe(Kind::NewFormat, 4, Trailer::None), 0, 0, false, 0, 0},
        // The software trailer.
        CheckRow{"badHead", with(recipe(Kind::Plain, 500), 0x64616569, 0, kProductType), 0, v(5, 0, 0, 0), false, 2,
                 -1},
        CheckRow{"otherProduct", with(recipe(Kind::Plain, 500), kHead, 0, 0x1111), 0, v(5, 0, 0, 0), false, 2, -1},
        CheckRow{"otherProductSuperUser", with(recipe(Kind::Plain, 500), kHead, 0, 0x1111), 0, v(5, 0, 0, 0), true, 0,
                 64},
        CheckRow{"softwareTrailerOnType1", recipe(Kind::Plain, 500), 1, 0, false, 2, -1},
        // The trailer of the other types: kind 2 for type 1, 1 for type 2, 5 for type 3.
        CheckRow{"type1", with(recipe(Kind::Plain, 500, Trailer::Other), kHead, 2, kProductType), 1, 0, false, 0, 16},
        CheckRow{"type1WrongKind", with(recipe(Kind::Plain, 500, Trailer::Other), kHead, 1, kProductType), 1, 0, false,
                 2, -1},
        CheckRow{"type2", with(recipe(Kind::Plain, 500, Trailer::Other), kHead, 1, kProductType), 2, 0, false, 0, 16},
        CheckRow{"type3", with(recipe(Kind::Gzip, 500, Trailer::Other), kHead, 5, kProductType), 3, 0, false, 0, 16},
        CheckRow{"type3WrongKind", with(recipe(Kind::Plain, 500, Trailer::Other), kHead, 2, kProductType), 3, 0, false,
                 2, -1},
        CheckRow{"type1BadHead", with(recipe(Kind::Plain, 500, Trailer::Other), 0, 2, kProductType), 1, 0, false, 2,
                 -1},
        CheckRow{"type1OtherProduct", with(recipe(Kind::Plain, 500, Trailer::Other), kHead, 2, 0x1111), 1, 0, false, 2,
                 -1},
        CheckRow{"type1OtherProductSuperUser", with(recipe(Kind::Plain, 500, Trailer::Other), kHead, 2, 0x1111), 1, 0,
                 true, 0, 16},
        CheckRow{"unknownType", recipe(Kind::Plain, 500, Trailer::Other), 7, 0, false, 2, -1},
        // Short files: never read outside them.
        CheckRow{"empty", recipe(Kind::Plain, 0, Trailer::None), 0, v(5, 0, 0, 0), false, 2, -1},
        CheckRow{"nineBytes", recipe(Kind::Plain, 9, Trailer::None), 0, v(5, 0, 0, 0), false, 2, -1},
        CheckRow{"shorterThanSoftwareTrailer", recipe(Kind::Plain, 63, Trailer::None), 0, v(5, 0, 0, 0), false, 2, -1},
        CheckRow{"onlyTheSoftwareTrailer", recipe(Kind::Plain, 0), 0, v(5, 0, 0, 0), false, 2, -1},
        CheckRow{"oneByteAndTrailer", recipe(Kind::Plain, 1), 0, v(5, 0, 0, 0), false, 0, 64},
        CheckRow{"shorterThanTrailer", recipe(Kind::Plain, 15, Trailer::None), 1, 0, false, 2, -1},
        CheckRow{"onlyTheTrailer", with(recipe(Kind::Plain, 0, Trailer::Other), kHead, 2, kProductType), 1, 0, false, 2,
                 -1},
        CheckRow{"gzipHeadOnlyNine", recipe(Kind::Gzip, 9, Trailer::None), 0, v(3, 0, 0, 0), false, 2, -1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PackageKindTest, FirstBytesDecide) {
  // Bytes 4 to 7 hold an arbitrary 9 and the head is still recognised, so their value must not
  // count.
  const unsigned char gzip[10] = {0x1F, 0x8B, 0x08, 0x00, 9, 9, 9, 9, 0x00, 0x03};
  EXPECT_TRUE(IsGzipPackage(gzip, 10));
  EXPECT_FALSE(IsGzipPackage(gzip, 9));  // too short to tell
  // A null pointer has to be refused even with a length that would be enough, before any byte is
  // read.
  EXPECT_FALSE(IsGzipPackage(nullptr, 10));
  unsigned char other[10];
  std::memcpy(other, gzip, 10);
  other[9] = 0x00;  // not written on Unix
  EXPECT_FALSE(IsGzipPackage(other, 10));
  // Byte 9 gets its good value back, so that byte 3 alone is the reason for the next refusal.
  other[9] = 0x03;
  other[3] = 0x08;  // flags set
  EXPECT_FALSE(IsGzipPackage(other, 10));
  const unsigned char newFormat[4] = {0x18, 0x01, 0x22, 0x20};
  // Four bytes are enough for this kind, and one fewer is refused although the three present
  // match.
  EXPECT_TRUE(IsNewFormatPackage(newFormat, 4));
  EXPECT_FALSE(IsNewFormatPackage(newFormat, 3));
  EXPECT_FALSE(IsNewFormatPackage(gzip, 10));
}

TEST(PackageKindTest, VersionsCompareAsNumbers) {
  struct Row {
    const char* a;
    const char* b;
    int order;
  };
  for (const Row& r : {Row{"4.0.10", "4.0.2", 1}, Row{"4.0.2", "4.0.10", -1}, Row{"4.0.2", "4.0.2.0", 0},
                       Row{"4.0.1.9", "4.0.2", -1}, Row{"10.0", "9.9.9", 1}, Row{"", "0.0", 0}, Row{"5.1.", "5.1", 0},
                       Row{"4.0.2a", "4.0.2", 0}, Row{"3.99", "4", -1}})
    EXPECT_EQ(compareVersionText(r.a, r.b), r.order) << r.a << " vs " << r.b;
  // Each byte becomes one decimal part: 0x0A gives 10. The second word has its top bit set, so a
  // signed reading of the top byte would not give 255.
  EXPECT_EQ(versionWordText(0x04000A00), "4.0.10.0");
  EXPECT_EQ(versionWordText(0xFF000001), "255.0.0.1");
}

// The expected cut of a package of the given size into 100 blocks: block is size / 100 rounded
// down, and first is what remains after 99 such blocks. For 1050 bytes that is 10 and 1050 - 990 =
// 60.
struct CutRow {
  std::size_t size;
  std::size_t block;
  std::size_t first;
};

class BlockCutterTest : public ::testing::TestWithParam<CutRow> {};

// Walks the blocks in sending order and checks each one's size and message, then compares the
// joined blocks with the input.
TEST_P(BlockCutterTest, HundredBlocksWithTheRemainderFirst) {
  const CutRow& row = GetParam();
  const std::string bytes = payloadBytes(row.size);
  const UpgradeBlocks blocks(span(bytes));
  EXPECT_EQ(blocks.totalSize(), row.size);
  EXPECT_EQ(blocks.blockSize(), row.block);
  EXPECT_EQ(blocks.firstBlockSize(), row.first);
  std::string joined;
  std::vector<std::uint8_t> message;
  for (int n = 1; n <= UpgradeBlocks::kCount; ++n) {
    const auto block = blocks.block(n);
    EXPECT_EQ(block.size(), n == 1 ? row.first : row.block) << n;
    joined.append(reinterpret_cast<const char*>(block.data()), block.size());
    blocks.message(n, message);
    // A message is the block number in four bytes, followed by the block. The size is asserted
    // because the next lines read the first four bytes and compare from the fifth on.
    ASSERT_EQ(message.size(), 4 + block.size());
    EXPECT_EQ(netLoad32(message.data()), static_cast<std::uint32_t>(n));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), message.begin() + 4));
  }
  // Equality here shows that no byte is lost, repeated or moved at a block border.
  EXPECT_EQ(joined, bytes);
  // Block numbers run from 1 to 100. The numbers just outside give an empty block instead of a
  // read beyond the package.
  EXPECT_TRUE(blocks.block(0).empty());
  EXPECT_TRUE(blocks.block(101).empty());
}

// Below 100 bytes the block size is 0: of 99 bytes all are in block 1, and the other 99 blocks are
// empty but still have a message with their number. 10099 bytes give the largest remainder, 99, so
// the first block has 199 bytes and the others 100.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockCutterTest,
                         ::testing::Values(CutRow{0, 0, 0}, CutRow{99, 0, 99}, CutRow{1000, 10, 10},
                                           CutRow{1050, 10, 60}, CutRow{100, 1, 1}, CutRow{10099, 100, 199}),
                         [](const auto& row) { return "bytes" + std::to_string(row.param.size); });

// The Wait...Timeout keys are in seconds and are loaded as milliseconds, so 3 becomes 3000. The
// keys ending in Ms are taken as they are, so 11 stays 11.
TEST(UpgradeSettingsTest, ReadFromAppIniWithDefaultsForMissingAndNegativeValues) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.path().toStdString() + "/app.ini";
  testsupport::writeFile(path,
                         "[CONFIG]\nTryUpgradeMaxCount=7\nTryUpgradeMaxCountSingle=-1\nWaitUpgradeModeTimeout=3\n"
                         "WaitUpgradeProgressTimeout=4\nWaitUpgradeCompleteTimeout=5\nWaitDeviceOfflineTimeout=6\n"
                         "WaitRebootTimeout=8\nWaitIp2ChangeTimeout=-5\nUpgradeRetryPauseMs=11\n"
                         "UpgradeModeSettleMs=12\nUpgradeConnectTimeoutMs=13\nUpgradePollIntervalMs=14\n"
                         "DeviceOfflineProbeMs=15\nDeviceOfflineAfterMs=16\nWaitIp2ChangePollMs=17\n"
                         "[Upgrade]\nSuperUserEnabled=true\n[Test]\nDeviceIp=127.0.0.9\n");
  // load() takes no path, so the ini file has to be set before it is called.
  zyr::setAppIniFile(QString::fromStdString(path).toStdWString());
  const UpgradeSettings s = UpgradeSettings::load();
  const UpgradeSettings defaults;
  EXPECT_EQ(s.tryMaxCount, 7);
  // The file says -1 here and -5 for ip2ChangeMs. A negative value counts as missing and gives the
  // default.
  EXPECT_EQ(s.tryMaxCountSingle, defaults.tryMaxCountSingle);
  EXPECT_EQ(s.upgradeModeMs, 3000);
  EXPECT_EQ(s.progressMs, 4000);
  EXPECT_EQ(s.completeMs, 5000);
  EXPECT_EQ(s.offlineMs, 6000);
  EXPECT_EQ(s.rebootMs, 8000);
  EXPECT_EQ(s.ip2ChangeMs, defaults.ip2ChangeMs);
  EXPECT_EQ(s.retryPauseMs, 11);
  EXPECT_EQ(s.upgradeModeSettleMs, 12);
  EXPECT_EQ(s.connectMs, 13);
  EXPECT_EQ(s.pollMs, 14);
  EXPECT_EQ(s.probeMs, 15);
  EXPECT_EQ(s.offlineAfterMs, 16);
  EXPECT_EQ(s.ip2PollMs, 17);
  EXPECT_TRUE(s.superUser);
  EXPECT_EQ(s.testDeviceIp, "127.0.0.9");

  // The same path gets new contents and is not set again, so the second load has to read the file
  // afresh instead of keeping the values of the first.
  testsupport::writeFile(path, "[CONFIG]\n");
  const UpgradeSettings none = UpgradeSettings::load();
  // Written as numbers, not taken from a default object, so that a changed default is noticed
  // here.
  EXPECT_EQ(none.tryMaxCount, 30);
  EXPECT_EQ(none.tryMaxCountSingle, 5);
  EXPECT_EQ(none.upgradeModeMs, 180000);
  EXPECT_EQ(none.progressMs, 60000);
  EXPECT_EQ(none.completeMs, 360000);
  EXPECT_EQ(none.offlineMs, 60000);
  EXPECT_EQ(none.rebootMs, 240000);
  EXPECT_EQ(none.ip2ChangeMs, 60000);
  EXPECT_FALSE(none.superUser);
  EXPECT_TRUE(none.testDeviceIp.empty());
}

// Ties the app.ini in the resources to the defaults in the code: whoever changes one has to change
// the other.
TEST(UpgradeSettingsTest, ShippedProfileHoldsTheDefaults) {
  zyr::IniFile shipped(std::string(MOVANTA_RESOURCES_DIR) + "/app.ini");
  // Without this check a missing file would go unnoticed, because each setting would fall back to
  // the default it is compared with.
  ASSERT_TRUE(shipped.exists());
  zyr::setAppIniFile(QString::fromStdString(shipped.path()).toStdWString());
  const UpgradeSettings s = UpgradeSettings::load();
  const UpgradeSettings defaults;
  EXPECT_EQ(s.tryMaxCount, defaults.tryMaxCount);
  EXPECT_EQ(s.tryMaxCountSingle, defaults.tryMaxCountSingle);
  EXPECT_EQ(s.upgradeModeMs, defaults.upgradeModeMs);
  EXPECT_EQ(s.progressMs, defaults.progressMs);
  EXPECT_EQ(s.completeMs, defaults.completeMs);
  EXPECT_EQ(s.offlineMs, defaults.offlineMs);
  EXPECT_EQ(s.rebootMs, defaults.rebootMs);
  EXPECT_EQ(s.ip2ChangeMs, defaults.ip2ChangeMs);
  EXPECT_EQ(s.retryPauseMs, defaults.retryPauseMs);
  EXPECT_EQ(s.upgradeModeSettleMs, defaults.upgradeModeSettleMs);
  EXPECT_EQ(s.connectMs, defaults.connectMs);
  EXPECT_EQ(s.pollMs, defaults.pollMs);
  EXPECT_EQ(s.probeMs, defaults.probeMs);
  EXPECT_EQ(s.offlineAfterMs, defaults.offlineAfterMs);
  EXPECT_EQ(s.ip2PollMs, defaults.ip2PollMs);
}

}  // namespace

namespace {

// The expected digests are built here from the UpgradeBlocks messages, so the digests and the
// messages that are sent have to agree on the cut and on the number in front of each block.
TEST(UpgradeBlockDigestsTest, EachBlockMessageAndAllOfThemInOrderOncePerPackage) {
  const auto package = std::make_shared<const std::string>(payloadBytes(100000));
  const std::size_t sendSize = 99000;
  const auto digests = UpgradeBlockDigests::forPackage(package, sendSize);
  ASSERT_TRUE(digests);
  EXPECT_EQ(UpgradeBlockDigests::forPackage(package, sendSize), digests);  // shared
  // One byte less changes the cut itself: 99000 bytes give 100 blocks of 990, while 98999 give a
  // first block of 1088 and 99 of 989. Digests of one size are therefore useless for another.
  EXPECT_NE(UpgradeBlockDigests::forPackage(package, sendSize - 1), digests);
  const UpgradeBlocks blocks(span(*package).first(sendSize));
  std::string all;
  std::vector<std::uint8_t> message;
  for (int n = 1; n <= UpgradeBlocks::kCount; ++n) {
    blocks.message(n, message);
    const std::string text(message.begin(), message.end());
    // The total covers the block numbers too: 100 messages of 4 + 990 bytes make 99400 bytes for
    // the 99000 sent.
    all += text;
    EXPECT_EQ(digests->block(n), md5Upper(text)) << n;
  }
  EXPECT_EQ(digests->all(), md5Upper(all));
  EXPECT_TRUE(digests->block(0).empty());
  EXPECT_TRUE(digests->block(101).empty());

  // Upgrades that run side by side, each in block order, see the same digests.
  const auto fresh = std::make_shared<const std::string>(payloadBytes(100000));
  std::vector<std::thread> upgrades;
  // Sized before the threads start, and each thread writes only its own element, so no lock is
  // needed. The results are read after all joins.
  std::vector<std::string> totals(8);
  for (int t = 0; t < 8; ++t)
    upgrades.emplace_back([&, t] {
      const auto shared = UpgradeBlockDigests::forPackage(fresh, sendSize);
      for (int n = 1; n <= UpgradeBlocks::kCount; ++n) shared->block(n);
      totals[static_cast<std::size_t>(t)] = shared->all();
    });
  for (auto& u : upgrades) u.join();
  for (const std::string& total : totals) EXPECT_EQ(total, md5Upper(all));
  // A later call asking for a late block first gets the same result.
  const auto late = std::make_shared<const std::string>(payloadBytes(100000));
  const auto lateDigests = UpgradeBlockDigests::forPackage(late, sendSize);
  // Block 57 is asked for before any earlier one, so a digest must not depend on the blocks being
  // requested in order.
  EXPECT_EQ(lateDigests->block(57), digests->block(57));
  EXPECT_EQ(lateDigests->all(), digests->all());
}

// The shut-down ends the digest threads, idle ones included, and a later upgrade starts them again.
TEST(UpgradeBlockDigestsTest, StoppingTheWorkersJoinsEveryDigestThread) {
  const auto package = std::make_shared<const std::string>(payloadBytes(50000));
  const auto digests = UpgradeBlockDigests::forPackage(package, package->size());
  const std::string all = digests->all();
  // The blocks are asked for after the total, and each must still be answered before the workers
  // are counted.
  for (int n = 1; n <= UpgradeBlocks::kCount; ++n) digests->block(n);
  EXPECT_GT(UpgradeBlockDigests::workerThreads(), 0u) << "the workers that ran are held until joined";
  UpgradeBlockDigests::stopWorkers();
  EXPECT_EQ(UpgradeBlockDigests::workerThreads(), 0u);

  // The same bytes in a new string: the digests asked for after the stop have to match those from
  // before it.
  const auto again = std::make_shared<const std::string>(payloadBytes(50000));
  EXPECT_EQ(UpgradeBlockDigests::forPackage(again, again->size())->all(), all);
  UpgradeBlockDigests::stopWorkers();
  EXPECT_EQ(UpgradeBlockDigests::workerThreads(), 0u);
}

}  // namespace
