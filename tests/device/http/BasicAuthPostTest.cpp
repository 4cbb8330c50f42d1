#include <gtest/gtest.h>

#include <string>

#include "DeviceSimulator.h"
#include "SimTestSupport.h"
#include "device/http/BasicAuthPost.h"

namespace {

struct PostRow {
  const char* name;
  bool wrongPassword;
  std::size_t maxReplyBytes;  // 0: the exchanges' own cap
  bool answered;              // HTTP status 200 and the reply read
};

class BasicAuthPostTest : public ::testing::TestWithParam<PostRow> {
 protected:
  void SetUp() override {
    SimDeviceConfig config = simtest::deviceConfig(0, SimAuth::Basic);
    config.address = DeviceSimulator::loopbackAddress(0, "127.0.61.2");
    device_ = sim_.addDevice(config);
    ASSERT_TRUE(device_);
  }
  DeviceSimulator sim_;
  std::shared_ptr<SimDevice> device_;
};

TEST_P(BasicAuthPostTest, TheCodesSayWhetherTheDeviceAnswered200) {
  const PostRow& row = GetParam();
  HttpOptions options = simtest::quickOptions();
  options.maxReplyBytes = row.maxReplyBytes ? row.maxReplyBytes : BasicAuthPost::kMaxReplyBytes;
  const std::string password = row.wrongPassword ? "wrong" : device_->password();
  std::string reply = "untouched";
  const int read = BasicAuthPost::post(device_->address(), device_->httpPort(), device_->config().user, password,
                                       "GetDeviceInfo", "<request/>", reply, options);
  const int status = BasicAuthPost::postStatus(device_->address(), device_->httpPort(), device_->config().user,
                                               password, "GetDeviceInfo", "<request/>", options);
  EXPECT_EQ(read, row.answered ? BasicAuthPost::kReplyRead : BasicAuthPost::kReplyFailed);
  EXPECT_EQ(status, row.answered ? BasicAuthPost::kStatusOk : BasicAuthPost::kStatusFailed);
  if (row.answered)
    EXPECT_NE(reply.find("<deviceInfo>"), std::string::npos);
  else
    EXPECT_TRUE(reply.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BasicAuthPostTest,
                         ::testing::Values(PostRow{"RightPassword", false, 0, true},
                                           PostRow{"WrongPassword", true, 0, false},
                                           PostRow{"ReplyAboveTheCap", false, 16, false}),
                         [](const ::testing::TestParamInfo<PostRow>& row) { return std::string(row.param.name); });

TEST(BasicAuthPostNoDevice, ARefusedConnectionIsAFailure) {
  std::string reply;
  HttpOptions options = simtest::quickOptions();
  EXPECT_EQ(BasicAuthPost::post("127.0.61.250", 9, "admin", "x", "/", "", reply, options), BasicAuthPost::kReplyFailed);
  EXPECT_EQ(BasicAuthPost::postStatus("127.0.61.250", 9, "admin", "x", "/", "", options), BasicAuthPost::kStatusFailed);
}

TEST(BasicAuthPostHeader, IsTheBase64OfUserColonPasswordAtAnyLength) {
  EXPECT_EQ(BasicAuthPost::basicAuthBase64("admin:123456"), "YWRtaW46MTIzNDU2");
  const std::string longText = "a-user-name-well-past-the-old-limit:" + std::string(60, 'p');
  EXPECT_EQ(BasicAuthPost::basicAuthBase64(longText).size(), (longText.size() + 2) / 3 * 4);
  EXPECT_TRUE(BasicAuthPost::basicAuthBase64("").empty());
}

}  // namespace
