/*
 * Tests the HTTP client from its URL helpers up to whole exchanges with simulated Basic and Digest
 * devices. Two results are kept apart: the return value, 0 or -1, says whether a complete answer
 * came, and the status carries the device's code, so a 401 still returns 0. The fixture adds one
 * device per scheme and hands out requests with quick time-outs; tables then vary faults, framing
 * and time limits, and the device's record of requests shows what was really sent. The last test
 * sets a proxy in the environment and checks that it is passed by.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "SimTestSupport.h"
#include "device/http/HttpRequest.h"

namespace {

using simtest::kDeadlineMargin;
using simtest::quickOptions;

// ---- URL helpers ----------------------------------------------------------------------

struct BaseUrlRow {
  const char* scheme;
  const char* host;
  std::uint16_t port;
  const char* expected;
};

class BaseUrlTest : public ::testing::TestWithParam<BaseUrlRow> {};

TEST_P(BaseUrlTest, BuildsSchemeHostPortAndSlash) {
  const BaseUrlRow& row = GetParam();
  EXPECT_EQ(HttpRequest(row.scheme, row.host, row.port).baseUrl(), row.expected);
}

// An empty scheme gives http, and port 0 leaves the port out, while a given port is written even
// if it is the scheme's default. An IPv6 address gets brackets, so that its colons are not read as
// the start of a port. An empty result marks a refused host.
INSTANTIATE_TEST_SUITE_P(Rows, BaseUrlTest,
                         ::testing::Values(BaseUrlRow{"", "127.0.0.2", 0, "http://127.0.0.2/"},
                                           BaseUrlRow{"", "127.0.0.2", 8080, "http://127.0.0.2:8080/"},
                                           BaseUrlRow{"https", "cam.local", 443, "https://cam.local:443/"},
                                           BaseUrlRow{"", "::1", 80, "http://[::1]:80/"},
                                           // A peer-supplied address must not smuggle in a path, query or login.
                                           BaseUrlRow{"", "evil.example/x?", 0, ""}, BaseUrlRow{"", "user@host", 0, ""},
                                           BaseUrlRow{"", "", 80, ""}));

TEST(UrlHelpersTest, CombineResolvesAndEncodes) {
  // Resolved as a link on the page /a/b would be: its directory is /a/, and one step up from there
  // leaves /c.
  EXPECT_EQ(combineUrl("http://h/a/b", "../c"), "http://h/c");
  EXPECT_EQ(combineUrl("http://h/", "x y"), "http://h/x%20y");
  EXPECT_EQ(HttpRequest("", "127.0.0.2", 8080).makeUrl("GetImageConfigEx/1"),
            "http://127.0.0.2:8080/GetImageConfigEx/1");
  EXPECT_EQ(combineUrl("not a url", "x"), "");
}

TEST(UrlHelpersTest, SplitDecodesPathAndKeepsExtra) {
  std::string scheme, host, path, extra;
  std::uint16_t port = 0;
  ASSERT_TRUE(splitUrl("http://h:81/p%20q?x=1#f", scheme, host, port, path, extra));
  EXPECT_EQ(scheme, "http");
  EXPECT_EQ(host, "h");
  EXPECT_EQ(port, 81);
  EXPECT_EQ(path, "/p q");
  EXPECT_EQ(extra, "?x=1#f");
  // The same variables are used again, so extra has to be cleared, not left at ?x=1#f, and the
  // port has to come from the scheme when the URL names none.
  ASSERT_TRUE(splitUrl("http://h/", scheme, host, port, path, extra));
  EXPECT_EQ(port, 80);
  EXPECT_EQ(extra, "");
  EXPECT_FALSE(splitUrl("h/x", scheme, host, port, path, extra));
  EXPECT_TRUE(hasUrlScheme("http://h/"));
  EXPECT_FALSE(hasUrlScheme("h/x"));
  EXPECT_FALSE(hasUrlScheme(""));
}

TEST(UrlHelpersTest, CanonicalizeAndDecodeSetOutputOnlyOnSuccess) {
  std::string out = "unchanged";
  EXPECT_TRUE(canonicalizeUrl("http://h/a b/../c", out));
  EXPECT_EQ(out, "http://h/c");
  out = "unchanged";
  EXPECT_FALSE(canonicalizeUrl("no scheme here", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(decodeUrl("a%20b%00c", out));
  // %00 becomes a real NUL byte; the expected text needs its length of 5, as a plain literal would
  // end at that byte after 3.
  EXPECT_EQ(out, std::string("a b\0c", 5));
}

// ---- Exchanges against the simulator ---------------------------------------------------

class HttpExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    basic_ = sim_.addDevice(simtest::deviceConfig(0, SimAuth::Basic));
    digest_ = sim_.addDevice(simtest::deviceConfig(1, SimAuth::Digest));
    // GoogleTest skips the test's body after a fatal failure in SetUp, so tests may use both
    // devices without checking them.
    ASSERT_TRUE(basic_ && digest_);
  }

  // An empty password means the device's own, so a test that wants a failed login passes some
  // other text.
  HttpRequest requestFor(const std::shared_ptr<SimDevice>& device, const std::string& password = "") {
    HttpRequest request("", device->address(), device->httpPort());
    request.setCredentials(device->config().user, password.empty() ? device->password() : password);
    request.setOptions(quickOptions());
    return request;
  }

  // A GET of ExportSetting that must end at the request's deadline with nothing taken for an
  // answer; returns how long it took.
  static std::chrono::steady_clock::duration getPastTheDeadline(HttpRequest& request) {
    // Markers: on failure the reply has to stay as it was, while the status has to be written as
    // -1.
    std::string reply = "untouched";
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(request.get("ExportSetting", &reply, &status), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    // A receive time-out also returns -1; the error text is what shows that the overall deadline
    // ended the request.
    EXPECT_EQ(request.lastError(), "request deadline passed");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(reply, "untouched");
    return took;
  }

  DeviceSimulator sim_;
  std::shared_ptr<SimDevice> basic_;
  std::shared_ptr<SimDevice> digest_;
};

struct StatusRow {
  const char* name;
  SimAuth auth;
  bool wrongPassword;
  SimFaults faults;
  int result;
  int status;
};

class HttpStatusTest : public HttpExchangeTest, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(HttpStatusTest, ReportsTheDevicesStatusOrNoExchange) {
  const StatusRow& row = GetParam();
  // Rows choose between the fixture's two devices; anything but Basic goes to the Digest one.
  const auto& device = row.auth == SimAuth::Basic ? basic_ : digest_;
  device->setFaults(row.faults);
  std::string reply = "untouched";
  // A value no row expects, so a status that was never written fails the check.
  int status = 12345;
  const int result = requestFor(device, row.wrongPassword ? "wrong" : "").get("GetDeviceInfo", &reply, &status);
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(status, row.status);
  if (row.status == 200) {
    EXPECT_NE(reply.find("<deviceInfo>"), std::string::npos);
  }
  if (row.result != 0) {
    EXPECT_EQ(reply, "untouched");
  }
}

// Lets a row set only the faults it is about and keep the defaults for the rest; a lambda without
// captures converts to the function pointer.
SimFaults faults(void (*set)(SimFaults&)) {
  SimFaults f;
  set(f);
  return f;
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpStatusTest,
                         ::testing::Values(StatusRow{"basic_ok", SimAuth::Basic, false, {}, 0, 200},
                                           StatusRow{"digest_ok", SimAuth::Digest, false, {}, 0, 200},
                                           StatusRow{"basic_wrong_password", SimAuth::Basic, true, {}, 0, 401},
                                           StatusRow{"digest_wrong_password", SimAuth::Digest, true, {}, 0, 401},
                                           StatusRow{"rejects_everyone", SimAuth::Digest, false,
                                                     faults([](SimFaults& f) { f.rejectCredentials = true; }), 0, 401},
                                           StatusRow{"server_error", SimAuth::Digest, false,
                                                     faults([](SimFaults& f) { f.forcedStatus = 500; }), 0, 500},
                                           StatusRow{"no_answer", SimAuth::Digest, false,
                                                     faults([](SimFaults& f) { f.silent = true; }), -1, -1}),
                         [](const ::testing::TestParamInfo<StatusRow>& row) { return std::string(row.param.name); });

struct FramingRow {
  const char* name;
  SimFaults faults;
  std::size_t maxReplyBytes;  // 0: the default
  bool whole;                 // true: the body arrives whole; false: the exchange fails
};

class HttpFramingTest : public HttpExchangeTest, public ::testing::WithParamInterface<FramingRow> {};

// Exported configurations are binary; whatever the framing, the reply is all or nothing.
TEST_P(HttpFramingTest, ReadsTheWholeBodyOrFails) {
  const FramingRow& row = GetParam();
  // 4000 bytes is four times the 1000-byte cap of the over_cap rows and is accepted under the
  // default cap.
  const std::string blob = simtest::binaryBlob(4000);
  digest_->setSetting("ConfigFile", blob);
  digest_->setFaults(row.faults);
  HttpRequest request = requestFor(digest_);
  HttpOptions options = quickOptions();
  // Short enough for stalls_mid_reply to fail quickly, and long against the 20 and 25 ms gaps of
  // the slow rows. It limits silence, not the length of the whole reply.
  options.receiveTimeoutMs = 1000;
  if (row.maxReplyBytes) options.maxReplyBytes = row.maxReplyBytes;
  request.setOptions(options);
  std::string reply;
  int status = 0;
  const int result = request.get("ExportSetting", &reply, &status);
  if (row.whole) {
    ASSERT_EQ(result, 0) << request.lastError();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(reply.size(), blob.size());
    EXPECT_TRUE(reply == blob);
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(request.lastError().empty());
  }
}

// The cap has to hold in three framings: with a length the excess is announced, with chunks or an
// open end it shows only while reading. A chunk size of 7 splits 4000 bytes into 571 full chunks
// and one of 3. stalls_mid_reply sends a first segment of 2000 bytes, then pauses 3000 ms against
// a receive limit of 1000.
INSTANTIATE_TEST_SUITE_P(
    Rows, HttpFramingTest,
    ::testing::Values(
        FramingRow{"content_length", {}, 0, true},
        FramingRow{"chunked", faults([](SimFaults& f) { f.chunked = true, f.chunkSize = 7; }), 0, true},
        FramingRow{"until_close", faults([](SimFaults& f) { f.untilClose = true; }), 0, true},
        // 70 pieces 25 ms apart: longer in all than the receive time-out, never silent that long.
        FramingRow{"slow_segments", faults([](SimFaults& f) { f.segmentSize = 64, f.segmentDelayMs = 25; }), 0, true},
        FramingRow{"slow_chunks",
                   faults([](SimFaults& f) { f.chunked = true, f.segmentSize = 100, f.segmentDelayMs = 20; }), 0, true},
        FramingRow{"closed_mid_reply", faults([](SimFaults& f) { f.closeMidReply = true; }), 0, false},
        FramingRow{"absurd_content_length", faults([](SimFaults& f) { f.absurdContentLength = true; }), 0, false},
        FramingRow{"over_cap_with_length", {}, 1000, false},
        FramingRow{"over_cap_chunked", faults([](SimFaults& f) { f.chunked = true; }), 1000, false},
        FramingRow{"over_cap_until_close", faults([](SimFaults& f) { f.untilClose = true; }), 1000, false},
        FramingRow{"stalls_mid_reply", faults([](SimFaults& f) { f.segmentSize = 2000, f.segmentDelayMs = 3000; }), 0,
                   false}),
    [](const ::testing::TestParamInfo<FramingRow>& row) { return std::string(row.param.name); });

// A device that sends a few bytes just inside the silence time-out, for ever: the request ends at
// its overall deadline, with no part of the reply taken for an answer.
TEST_F(HttpExchangeTest, ATricklingReplyEndsAtTheRequestDeadline) {
  digest_->setSetting("ConfigFile", simtest::binaryBlob(4000));
  // 300 ms gaps stay inside the 1000 ms receive limit, and 4000 bytes in pieces of 64 would take
  // 63 pieces, more than 18 seconds, so it is the 1500 ms deadline that has to end the request.
  digest_->setFaults(faults([](SimFaults& f) { f.segmentSize = 64, f.segmentDelayMs = 300; }));
  HttpRequest request = requestFor(digest_);
  HttpOptions options = quickOptions();
  options.receiveTimeoutMs = 1000;
  options.requestDeadlineMs = 1500;
  request.setOptions(options);
  const auto took = getPastTheDeadline(request);
  EXPECT_LT(took, std::chrono::milliseconds(options.requestDeadlineMs) + kDeadlineMargin);
}

struct DeadlineRow {
  const char* name;
  int connectTimeoutMs;
  int receiveTimeoutMs;
  // Zero or less means not set: the limit is then worked out from the two time-outs.
  int requestDeadlineMs;
  int expected;
};

class HttpDeadlineTest : public ::testing::TestWithParam<DeadlineRow> {};

TEST_P(HttpDeadlineTest, FollowsTheOwnTimeOutsUnlessSet) {
  const DeadlineRow& row = GetParam();
  HttpOptions options;
  options.connectTimeoutMs = row.connectTimeoutMs;
  options.receiveTimeoutMs = row.receiveTimeoutMs;
  options.requestDeadlineMs = row.requestDeadlineMs;
  EXPECT_EQ(options.deadlineMs(), row.expected);
}

// The derived rows with figures fit connect plus twice receive: 1000 + 2 * 1000 = 3000 and 1000 +
// 2 * 500 = 2000. A set deadline is taken as it is, even when longer than the derived one.
INSTANTIATE_TEST_SUITE_P(Rows, HttpDeadlineTest,
                         ::testing::Values(DeadlineRow{"program_defaults", HttpOptions::kConnectTimeoutMs,
                                                       HttpOptions::kReceiveTimeoutMs, 0, 15000},
                                           DeadlineRow{"one_second_request", 1000, 1000, 0, 3000},
                                           DeadlineRow{"negative_follows_too", 1000, 500, -1, 2000},
                                           DeadlineRow{"set_explicitly", 1000, 1000, 1500, 1500},
                                           DeadlineRow{"longer_than_it_would_follow", 5000, 5000, 600000, 600000}),
                         [](const ::testing::TestParamInfo<DeadlineRow>& row) { return std::string(row.param.name); });

// A device that trickles its body a byte at a time, each well inside the receive time-out, would
// finish its reply in about eight seconds: longer than a request with one-second time-outs may
// take, so that request ends at the deadline its own time-outs give, with nothing taken for an
// answer.
TEST_F(HttpExchangeTest, ATrickledBodyEndsByTheDeadlineOfTheRequestsOwnTimeOuts) {
  // A third device without login, so that the time is spent on one reply and not on a challenge
  // first; index 2 keeps it apart from the fixture's 0 and 1.
  const auto open = sim_.addDevice(simtest::deviceConfig(2, SimAuth::None));
  ASSERT_TRUE(open);
  open->setSetting("ConfigFile", simtest::binaryBlob(20));
  open->setFaults(faults([](SimFaults& f) { f.segmentSize = 1, f.segmentDelayMs = 400, f.segmentBodyOnly = true; }));
  HttpRequest request = requestFor(open);
  HttpOptions options = quickOptions();
  // The deadline that follows from these two time-outs is 3000 ms, as in the one_second_request
  // row, well short of 20 bytes sent 400 ms apart.
  options.connectTimeoutMs = 1000;
  options.receiveTimeoutMs = 1000;
  request.setOptions(options);
  const auto took = getPastTheDeadline(request);
  // Only a guard against a hang, far below the fixed limit the exchange once had.
  EXPECT_LT(took, std::chrono::seconds(15));
}

// A request object keeps its base address between exchanges: a new host or port, and a copy
// sent elsewhere, must each reach their own device.
TEST_F(HttpExchangeTest, ANewAddressOrACopyReachesItsOwnDevice) {
  HttpRequest request = requestFor(basic_);
  int status = 0;
  ASSERT_EQ(request.get("GetDeviceInfo", nullptr, &status), 0);
  EXPECT_EQ(status, 200);
  // Copied after an exchange, when the base address is already in use; the change of host and port
  // that follows must not reach the copy.
  HttpRequest copy = request;
  request.setHost(digest_->address()).setPort(digest_->httpPort());
  request.setCredentials(digest_->config().user, digest_->password());
  ASSERT_EQ(request.get("GetDeviceInfo", nullptr, &status), 0) << request.lastError();
  EXPECT_EQ(status, 200);
  ASSERT_EQ(copy.get("GetDeviceInfo", nullptr, &status), 0) << copy.lastError();
  EXPECT_EQ(status, 200);
  // Two exchanges reached this device, the first and the copy's. Each starts without credentials,
  // so it costs a 401 and a second request: 2 * 2 = 4.
  EXPECT_EQ(basic_->requests("GetDeviceInfo").size(), 4u) << "challenge and answer, twice";
  EXPECT_EQ(digest_->requests("GetDeviceInfo").size(), 2u);
}

TEST_F(HttpExchangeTest, SendsCredentialsOnlyAfterTheChallenge) {
  for (const auto& device : {basic_, digest_}) {
    int status = 0;
    ASSERT_EQ(requestFor(device).get("GetDeviceInfo", nullptr, &status), 0);
    EXPECT_EQ(status, 200);
    const auto requests = device->requests("GetDeviceInfo");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
    EXPECT_EQ(requests[0].status, 401);
    const std::string scheme = device == basic_ ? "Basic " : "Digest ";
    EXPECT_EQ(requests[1].headers.at("authorization").rfind(scheme, 0), 0u);
    EXPECT_TRUE(requests[1].authorized);
  }
}

TEST_F(HttpExchangeTest, RequestsThePathAloneWithTheToolsAgent) {
  int status = 0;
  ASSERT_EQ(requestFor(digest_).get("GetDeviceInfo?secret=1#frag", nullptr, &status), 0);
  const auto requests = digest_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().target, "/GetDeviceInfo");
  EXPECT_EQ(requests.back().headers.at("user-agent"), "ZYR Tool");
}

TEST_F(HttpExchangeTest, RequestsResolvedAndEncodedPaths) {
  const std::pair<const char*, const char*> rows[] = {{"GetImageConfigEx/1", "/GetImageConfigEx/1"},
                                                      {"Get Device", "/Get%20Device"},
                                                      {"a/../GetDeviceInfo", "/GetDeviceInfo"},
                                                      {"./GetDeviceInfo#x", "/GetDeviceInfo"}};
  for (const auto& [path, target] : rows) {
    // Only the exchange has to succeed, whatever the status, so a path the device has no command
    // for still shows how it was encoded.
    EXPECT_EQ(requestFor(digest_).get(path, nullptr), 0) << path;
    EXPECT_EQ(digest_->requests().back().target, target) << path;
  }
}

// A large binary POST survives the Digest round trip: sent again after the challenge, whole.
TEST_F(HttpExchangeTest, PostsBinaryBodiesWholeWithoutContentTypeOrExpect) {
  const std::string blob = simtest::binaryBlob(200 * 1024);
  std::string reply;
  int status = 0;
  ASSERT_EQ(requestFor(digest_).post("ImportSetting", blob, &reply, &status), 0);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(digest_->setting("ConfigFile") == blob);
  const auto last = digest_->requests("ImportSetting").back();
  EXPECT_EQ(last.method, "POST");
  // By default libcurl labels a POST as a URL-encoded form and may announce a large one with
  // Expect: 100-continue; both headers have to be suppressed.
  EXPECT_EQ(last.headers.count("content-type"), 0u);
  EXPECT_EQ(last.headers.count("expect"), 0u);
}

TEST_F(HttpExchangeTest, AddsTheCallersHeaders) {
  HttpRequest request = requestFor(digest_);
  // libcurl drops a header written with nothing after the colon; it needs a semicolon there to
  // send an empty value, so the second header checks that case. The device records names in lower
  // case.
  request.setHeader("X-Probe", "1").setHeader("X-Empty", "");
  ASSERT_EQ(request.get("GetDeviceInfo", nullptr), 0);
  const auto last = digest_->requests().back();
  EXPECT_EQ(last.headers.at("x-probe"), "1");
  EXPECT_EQ(last.headers.at("x-empty"), "");
}

TEST_F(HttpExchangeTest, RefusedConnectionIsNoExchange) {
  // Read before the removal, so that the request goes to an address where the device has just
  // stopped listening.
  const std::uint16_t port = digest_->httpPort();
  sim_.removeDevice(digest_->mac());
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(HttpRequest("", digest_->address(), port).get("GetDeviceInfo", nullptr, &status), -1);
  EXPECT_EQ(status, -1);
  // No quick options are set on this request; the bound checks that a refusal is reported at once,
  // not after waiting out a time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Requests share nothing: threads may run them at once (and libcurl is set up once).
TEST_F(HttpExchangeTest, ThreadsRunExchangesAtOnce) {
  // Successes are counted in an atomic and checked once after the join: 8 threads * 5 requests =
  // 40.
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const auto& device = t % 2 ? basic_ : digest_;
      for (int i = 0; i < 5; ++i) {
        int status = 0;
        std::string reply;
        if (requestFor(device).get("GetDeviceInfo", &reply, &status) == 0 && status == 200) ++ok;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok.load(), 40);
}

// ---- The environment's proxy -----------------------------------------------------------

class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::string& proxy) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) setenv(name, proxy.c_str(), 1);
    // An exemption listed here for the test's address would keep requests from the proxy and let
    // the test pass for the wrong reason.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
  }
  ~ProxyEnvironment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  }
};

TEST(HttpProxyTest, IgnoresTheEnvironmentsProxy) {
  simtest::QuietListener proxy;
  ASSERT_NE(proxy.port(), 0);
  // Set before any thread of this test starts: the environment is not safe to change later.
  ProxyEnvironment environment("http://127.0.0.1:" + std::to_string(proxy.port()));
  DeviceSimulator sim;
  const auto device = sim.addDevice(simtest::deviceConfig(5, SimAuth::None));
  ASSERT_TRUE(device);
  const std::string url = "http://" + device->address() + ":" + std::to_string(device->httpPort()) + "/GetDeviceInfo";

  // Plain libcurl does go to the proxy here, so the check below means something.
  CURL* bare = curl_easy_init();
  curl_easy_setopt(bare, CURLOPT_URL, url.c_str());
  // The result of this call is ignored, only its connection to the proxy counts; 300 ms keeps it
  // from waiting long for a reply.
  curl_easy_setopt(bare, CURLOPT_TIMEOUT_MS, 300L);
  curl_easy_setopt(bare, CURLOPT_NOSIGNAL, 1L);
  curl_easy_perform(bare);
  curl_easy_cleanup(bare);
  ASSERT_TRUE(proxy.hasPendingConnection());
  // Both records are emptied, so what is found below comes from httpGet alone: no connection at
  // the proxy, and one request at the device, which asks for no login.
  proxy.dropPending();
  device->clearRequests();

  int status = 0;
  EXPECT_EQ(httpGet(url, {}, "", "", nullptr, &status, quickOptions()), 0);
  EXPECT_EQ(status, 200);
  EXPECT_FALSE(proxy.hasPendingConnection());
  EXPECT_EQ(device->requests("GetDeviceInfo").size(), 1u);
}

}  // namespace
