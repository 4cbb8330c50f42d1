#include <gtest/gtest.h>

#include <array>

#include "core/crypto/Wiped.h"

namespace {

TEST(WipedTest, WipeBytesOverwritesTheWholeBuffer) {
  std::array<char, 16> buffer{};
  buffer.fill('x');
  zyr::wipeBytes(buffer.data(), buffer.size());
  for (char c : buffer) EXPECT_EQ(c, '\0');
  zyr::wipeBytes(nullptr, 4);  // nothing to wipe is no fault
}

// Every way a holder lets go of its bytes leaves the holder it came from empty, so no second
// copy of a secret outlives the one in use.
TEST(WipedTest, MovesAssignmentsAndClearsLeaveNoCopyBehind) {
  zyr::SecretText a(std::string("s3cret-password"));
  zyr::SecretText b(std::move(a));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b.get(), "s3cret-password");

  zyr::SecretText c;
  c = std::move(b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c.get(), "s3cret-password");

  c.assign(std::string("other"));
  EXPECT_EQ(c.get(), "other");

  zyr::SecretText d(c);
  EXPECT_EQ(d.get(), "other");
  d.wipe();
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(c.get(), "other");

  std::string plain = "handed-over";
  zyr::wipe(plain);
  EXPECT_TRUE(plain.empty());
}

TEST(WipedTest, BytesStartZeroFilledAtTheirSize) {
  zyr::SecretBytes key(std::size_t{16});
  ASSERT_EQ(key.size(), 16u);
  for (std::uint8_t b : key.get()) EXPECT_EQ(b, 0);
  const std::uint8_t raw[] = {1, 2, 3};
  key.assign(raw, sizeof raw);
  EXPECT_EQ(key.get(), (std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
