/*
 * Reads the search settings from an INI profile and checks both sources of a value. The shipped
 * profile must agree with the defaults built into the settings struct, so the two cannot drift
 * apart. Values written to a temporary profile are taken only inside their bounds; outside them
 * the default stays.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "core/text/IniFile.h"
#include "platform/search/DrelixSearchSettings.h"

namespace {

TEST(DrelixSearchSettingsTest, ShippedProfileHoldsTheDefaults) {
  const zyr::IniFile shipped(std::string(MOVANTA_RESOURCES_DIR) + "/app.ini");
  // Without this a missing file could pass unnoticed, since settings that are not read keep their
  // defaults and would compare equal.
  ASSERT_TRUE(shipped.exists());
  const DrelixSearchSettings s = DrelixSearchSettings::fromProfile(shipped);
  const DrelixSearchSettings defaults;
  EXPECT_EQ(s.multicastGroup, defaults.multicastGroup);
  EXPECT_EQ(s.searchPort, defaults.searchPort);
  EXPECT_EQ(s.replyPort, defaults.replyPort);
  EXPECT_EQ(s.ttl, defaults.ttl);
  EXPECT_EQ(s.passMinMs, defaults.passMinMs);
  EXPECT_EQ(s.passQuietMs, defaults.passQuietMs);
  EXPECT_EQ(s.passMaxMs, defaults.passMaxMs);
  EXPECT_EQ(s.missedPassesForGone, defaults.missedPassesForGone);
  EXPECT_EQ(s.requestTimeoutMs, defaults.requestTimeoutMs);
  EXPECT_EQ(s.requestRetryMs, defaults.requestRetryMs);
  EXPECT_EQ(s.activateTimeoutMs, defaults.activateTimeoutMs);
  EXPECT_EQ(s.receiveBufferBytes, defaults.receiveBufferBytes);
}

TEST(DrelixSearchSettingsTest, ValuesOutsideTheirBoundsKeepTheDefault) {
  QTemporaryDir dir;
  zyr::IniFile profile;
  // The profile lives in a temporary directory, so the shipped one is never written.
  profile.setResolvedPath(dir.path().toStdString() + "/app.ini");
  using Field = std::function<std::string(const DrelixSearchSettings&)>;
  // Each reader turns its setting into text, which lets settings of different types share one
  // table.
  const Field group = [](const DrelixSearchSettings& s) { return s.multicastGroup; };
  const Field port = [](const DrelixSearchSettings& s) { return std::to_string(s.searchPort); };
  const Field activate = [](const DrelixSearchSettings& s) { return std::to_string(s.activateTimeoutMs); };
  const Field passMax = [](const DrelixSearchSettings& s) { return std::to_string(s.passMaxMs); };
  const Field missed = [](const DrelixSearchSettings& s) { return std::to_string(s.missedPassesForGone); };
  struct Row {
    const char* key;
    const char* stored;
    Field field;
    std::string expected;
  };
  // Pairs of refused and accepted values show that a default comes from the bound and not from a
  // key that is never read. 70000 does not fit a 16-bit port; cut to 16 bits it would be 4464, so
  // it has to be refused before it is narrowed. PassMaxMs is judged against another setting, the
  // shortest pass.
  const std::vector<Row> rows = {
      {"MulticastGroup", "192.168.1.1", group, "239.255.76.67"},  // not a multicast group
      {"MulticastGroup", "239.1.2.3", group, "239.1.2.3"},
      {"SearchPort", "0", port, "35601"},
      {"SearchPort", "70000", port, "35601"},
      {"SearchPort", "4000", port, "4000"},
      {"ActivateTimeoutMs", "6000", activate, "5000"},  // activation is bounded at 5 s
      {"PassMaxMs", "100", passMax, "3000"},            // shorter than the shortest pass
      {"MissedPassesForGone", "1", missed, "1"},
  };
  for (const Row& r : rows) {
    // Starts every row without a file, so a value stored by an earlier row cannot influence this
    // one.
    std::filesystem::remove(profile.path());
    ASSERT_TRUE(profile.writeStringA(r.key, r.stored, "Search"));
    EXPECT_EQ(r.field(DrelixSearchSettings::fromProfile(profile)), r.expected) << r.key << "=" << r.stored;
  }
}

}  // namespace
