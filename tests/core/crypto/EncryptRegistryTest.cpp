#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/CEncryptXOR.h"
#include "core/crypto/EncryptRegistry.h"
#include "log/LogObject.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects log lines while it lives.
class LogCapture {
 public:
  LogCapture() {
    GetLogInstance()->setListener([this](int level, const std::string& line) {
      std::lock_guard<std::mutex> guard(mutex_);
      lines_.push_back(std::to_string(level) + " " + line);
    });
  }
  ~LogCapture() { GetLogInstance()->setListener(nullptr); }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(EncryptRegistryTest, XorCyclesTheKeyAndUndoesItself) {
  const Bytes original = {0x10, 0x20, 0x30};
  Bytes data = original;
  ASSERT_TRUE(zyr::encryptByType(data, {0x0F, 0xF0}, zyr::kEncryptTypeXor));
  EXPECT_EQ(data, (Bytes{0x10 ^ 0x0F, 0x20 ^ 0xF0, 0x30 ^ 0x0F}));
  ASSERT_TRUE(zyr::applyCipherByType(data, {0x0F, 0xF0}, zyr::kEncryptTypeXor));
  EXPECT_EQ(data, original);

  CEncryptXOR cipher;
  cipher.encrypt(data, {});
  EXPECT_EQ(data, original);  // an empty key changes nothing
  cipher.encrypt(data, {0x55});
  cipher.decrypt(data, {0x55});
  EXPECT_EQ(data, original);
}

// Runs without a QApplication: an unknown type must neither need a GUI nor pass the data on
// as if it were enciphered.
TEST(EncryptRegistryTest, UnknownTypeIsAnErrorThatIsLoggedAndLeavesTheData) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  LogCapture log;
  const Bytes original = {1, 2, 3};
  Bytes data = original;
  EXPECT_FALSE(zyr::encryptByType(data, {9, 9}, 0));
  EXPECT_EQ(data, original);
  EXPECT_FALSE(zyr::applyCipherByType(data, {9, 9}, 0x20000));
  EXPECT_EQ(zyr::createEncrypt(0), nullptr);
  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("no cipher is registered for type 0x0"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("0x20000"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[0].rfind("3 ", 0), 0u);
}

TEST(EncryptRegistryTest, EmptyDataStaysEmptyForEveryType) {
  for (const int type : {zyr::kEncryptTypeXor, 0, -1}) {
    Bytes data;
    EXPECT_EQ(zyr::encryptByType(data, {1, 2}, type), type == zyr::kEncryptTypeXor);
    EXPECT_TRUE(data.empty());
  }
}

class NegatingCipher : public CEncrypt {
 public:
  void encrypt(Bytes& data, const Bytes&) override {
    for (auto& b : data) b = static_cast<std::uint8_t>(~b);
  }
  void decrypt(Bytes& data, const Bytes& key) override { encrypt(data, key); }
};

TEST(EncryptRegistryTest, RegistrationsAddTypesAndMayBeUsedFromManyThreads) {
  constexpr int kType = 0x7777;
  zyr::registerEncrypt(kType, [] { return std::make_unique<NegatingCipher>(); });
  ASSERT_TRUE(zyr::isEncryptRegistered(kType));

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        Bytes data = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i)};
        const int type = (i % 2) ? kType : zyr::kEncryptTypeXor;
        if (!zyr::encryptByType(data, {0xAA}, type) || !zyr::encryptByType(data, {0xAA}, type) ||
            data != Bytes{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(i)})
          ++failures;
        if (t == 0) zyr::registerEncrypt(kType + 1, [] { return std::make_unique<NegatingCipher>(); });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);

  zyr::registerEncrypt(kType, nullptr);
  EXPECT_FALSE(zyr::isEncryptRegistered(kType));
  EXPECT_TRUE(zyr::isEncryptRegistered(zyr::kEncryptTypeXor));
}

}  // namespace
