/*
 * Runs CRtspClient through whole sessions and checks its handshake, authentication, keep-alives,
 * talk-back audio and teardown. The fixture tests play real media from RtspTestServer through the
 * decoder, while the others mostly talk to a ScriptedRtspPeer that is given its replies in
 * advance. A session test calls Connect, setTimeouts and Start, then looks at the start result,
 * the requests the peer saw or the parser's statistics, and ends with Stop and Close. The scripted
 * replies are matched to requests by position, so one more or one fewer request shifts what every
 * later index means.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "RtpTestPackets.h"
#include "RtspTestServer.h"
#include "ScriptedRtspPeer.h"
#include "TestSupport.h"
#include "platform/mediaplay/MediaPlay.h"
#include "preview/render/VideoPresentTarget.h"
#include "preview/render/VideoWindowRegistry.h"
#include "preview/rtsp/CRtspClient.h"
#include "preview/rtsp/DecoderPlayEngine.h"
#include "preview/rtsp/RtpPacket.h"

namespace {

using StartResult = CRtspClient::StartResult;
using namespace std::chrono_literals;

zyr::SecretText secret(const char* text) { return zyr::SecretText(std::string(text)); }

// Counts the decoded pictures of a client's playback port.
struct PictureCount {
  // The handler captures this object, so the client has to be stopped before the count goes out of
  // scope. Create it before Start, or the first pictures go uncounted.
  explicit PictureCount(CRtspClient& client) {
    client.parser().player().setPictureHandler(
        [this](const MEDIA_PLAY_PICTURE&, const MEDIA_PLAY_FRAME_INFO&) { ++pictures; });
  }
  std::atomic<int> pictures{0};
};

// Stands in for the preview view that owns a window.
struct CountingTarget : VideoPresentTarget {
  void presentFrame(const QImage& picture, const PresentInfo&) override {
    // Only pictures of the expected size count, so the empty picture of a stop does not raise
    // frames. The flag below is rewritten on every call: a real picture arriving after the empty
    // one would set it back to false.
    if (picture.width() == 640 && picture.height() == 360) ++frames;
    cleared = picture.isNull();
  }
  std::atomic<int> frames{0};
  std::atomic<bool> cleared{false};  // the last picture was the stop's empty one
};

class RtspClientServerTest : public ::testing::Test {
 protected:
  // The factory is set through a free function and not on a client, so TearDown has to take it
  // back or it would outlast the test that needed it.
  void SetUp() override { MEDIA_PLAY_SetEngineFactory(DecoderPlayEngine::factory()); }
  void TearDown() override { MEDIA_PLAY_SetEngineFactory(nullptr); }
};

TEST_F(RtspClientServerTest, DigestH264AndPcmaWithItsSessionTimeout) {
  RtspTestServer server("admin", "s3cret", {.codec = "h264", .audio = true, .sessionTimeout = 20});
  ASSERT_NE(server.port, 0) << server.error;
  constexpr std::uintptr_t kWindow = 0x5150;
  CountingTarget view;
  // The same handle goes to attach and to Connect, which is what ties the client's pictures to
  // this view. The view is attached before Start so that it is there for the first picture, and
  // detached only after Close, when the client is done with it.
  VideoWindowRegistry::attach(kWindow, &view);
  CRtspClient client;
  PictureCount count(client);
  client.Connect("admin", secret("s3cret"), "127.0.0.1", server.port, kWindow);
  client.setTimeouts({1000, 10000, 500});
  ASSERT_EQ(client.Start(1), StartResult::kStarted);
  // The period is half the session timeout the server announces: 20 s gives 10000 ms here, and the
  // tests below get 15000 ms from 30 s and 1000 ms from 2 s.
  EXPECT_EQ(client.keepAlivePeriod(), 10000ms);
  // The pictures reach the view that holds the window.
  EXPECT_TRUE(testsupport::waitFor([&] { return view.frames.load() >= 5; }, 20s)) << view.frames.load();
  // The Session header can carry parameters after a semicolon, such as a timeout. The stored id
  // must be without them, because it is sent back in later requests.
  EXPECT_EQ(client.sessionId().find(';'), std::string::npos);
  EXPECT_TRUE(testsupport::waitFor([&] { return count.pictures.load() >= 10; }, 20s)) << count.pictures.load();
  EXPECT_TRUE(testsupport::waitFor([&] { return client.parser().stats().audioFrames >= 5; }, 10s));
  EXPECT_EQ(client.parser().stats().droppedUnits, 0u);
  // This has to be read before Stop, since the empty picture presented by Stop sets the flag.
  EXPECT_FALSE(view.cleared.load());
  EXPECT_EQ(client.Stop(), 0);
  // A stopped live view leaves no frozen picture behind.
  EXPECT_TRUE(view.cleared.load());
  client.Close();
  VideoWindowRegistry::detach(kWindow, &view);
}

TEST_F(RtspClientServerTest, WrongPasswordIsRefusedAfterOneRetry) {
  RtspTestServer server("admin", "s3cret", {});
  ASSERT_NE(server.port, 0) << server.error;
  CRtspClient client;
  client.Connect("admin", secret("wrong"), "127.0.0.1", server.port, 0);
  client.setTimeouts({1000, 10000, 500});
  // Only the outcome is checked here. The number of attempts is pinned down by the row
  // OneRetryAfter401ThenRefused, where the scripted peer counts the requests.
  EXPECT_EQ(client.Start(1), StartResult::kAuthFailed);
  client.Stop();
  client.Close();
}

TEST_F(RtspClientServerTest, H265IsDecoded) {
  RtspTestServer server("", "", {.codec = "h265", .sessionTimeout = 30});
  ASSERT_NE(server.port, 0) << server.error;
  CRtspClient client;
  PictureCount count(client);
  client.Connect("admin", secret("x"), "127.0.0.1", server.port, 0);
  client.setTimeouts({1000, 10000, 500});
  ASSERT_EQ(client.Start(1), StartResult::kStarted);
  EXPECT_EQ(client.keepAlivePeriod(), 15000ms);
  EXPECT_TRUE(testsupport::waitFor([&] { return count.pictures.load() >= 10; }, 20s)) << count.pictures.load();
  // The picture count alone would not tell which codec was played, so the player's port is asked
  // for the code of the last unit it was given.
  MEDIA_PLAY_STATS stats{};
  MEDIA_PLAY_GetStats(client.parser().player().port(), &stats);
  EXPECT_EQ(stats.lastFourCc, ShflFraming::kFourCcHevc);
  client.Stop();
  client.Close();
}

TEST_F(RtspClientServerTest, KeepAlivesKeepAShortSessionPlaying) {
  RtspTestServer server("", "", {.sessionTimeout = 2});
  ASSERT_NE(server.port, 0) << server.error;
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", server.port, 0);
  client.setTimeouts({1000, 10000, 500});
  ASSERT_EQ(client.Start(1), StartResult::kStarted);
  EXPECT_EQ(client.keepAlivePeriod(), 1000ms);
  // With one second between keep-alives, the third one comes when the 2 s session would have run
  // out without them. The unit count is taken only after that, so the further units prove that the
  // stream outlived the timeout.
  EXPECT_TRUE(testsupport::waitFor([&] { return client.keepAlivesSent() >= 3; }, 10s));
  const auto units = client.parser().stats().videoUnits;
  EXPECT_TRUE(testsupport::waitFor([&] { return client.parser().stats().videoUnits > units + 10; }, 10s));
  client.Stop();
  client.Close();
}

TEST(RtspClient, ConnectFailureIsReported) {
  // Port 1 of the loopback: nothing listens there.
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", 1, 0);
  client.setTimeouts({300, 500, 100});
  EXPECT_EQ(client.Start(1), StartResult::kConnectFailed);
}

// The text ends with a line end so that callers can append to it, either a further media section
// or one more attribute line. The control is relative, so the client has to resolve it against a
// base address.
const std::string kSdpVideo =
    "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
    "a=control:track1\r\n";
// The audio section has no rtpmap line: 8 is a static payload type, PCMA, which a reader must know
// without one.
const std::string kSdpVideoAudio = kSdpVideo + "m=audio 0 RTP/AVP 8\r\na=control:track2\r\n";

// Each header line in extra must bring its own line end; the last one added here is the empty line
// that closes the header.
std::string okReply(const std::string& extra = "") { return "RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\n" + extra + "\r\n"; }
// The length is taken from the whole SDP. A caller that cuts the finished reply short thus gets a
// header that promises more body than follows.
std::string describeReply(const std::string& sdp) {
  return "RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nContent-Type: application/sdp\r\nContent-Length: " +
         std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}
// A DESCRIBE reply of kSdpVideo with one more header (given without its line end) and no content
// type: where a reply says its relative controls resolve.
std::string describeReplyWith(const std::string& header) {
  return "RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\n" + header + "\r\nContent-Length: " + std::to_string(kSdpVideo.size()) +
         "\r\n\r\n" + kSdpVideo;
}
std::string setupReply(const std::string& session, const std::string& channels) {
  return okReply("Session: " + session + "\r\nTransport: RTP/AVP/TCP;unicast;interleaved=" + channels + "\r\n");
}
// The realm holds a comma and escaped quotes, so a parser that simply splits at commas or stops at
// the first quote gets it wrong. The qop value offers two choices, and the client is expected to
// pick auth.
const std::string kChallenge =
    "RTSP/1.0 401 Unauthorized\r\nCSeq: {CSEQ}\r\nWWW-Authenticate: Digest realm=\"cam, \\\"x\\\"\", "
    "qop=\"auth,auth-int\", nonce=\"n0nce\"\r\n\r\n";

// One scripted conversation and the result Start must give for it. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores. A null check
// means that only the result matters.
struct PeerRow {
  const char* name;
  std::vector<std::string> replies;
  // Piece size handed to the peer for its replies. Small values make header lines and bodies
  // arrive in fragments, which the client has to put together again.
  std::size_t chunk;
  StartResult result;
  // Checks on the requests the peer saw.
  std::function<void(const std::vector<std::string>&)> check;
};

// The rows separate two kinds of failure. A reply that is complete but unusable, or a closed
// connection, gives kRefused, while one that could still be completed gives kHandshakeTimeout. In
// BodyPastTheData the header takes 85 bytes and announces 107, so the cut at 120 leaves only 35
// bytes of body and the client goes on waiting for the rest.
std::vector<PeerRow> peerRows() {
  return {
      {"SplitRepliesStart",
       {okReply(), describeReply(kSdpVideo), setupReply("ABC;timeout=8", "0-1"), okReply()},
       1,
       StartResult::kStarted,
       [](const std::vector<std::string>& r) {
         // The requests come in the order of the replies, so r[2] is the SETUP and r[3] the PLAY.
         // Start(1) leads to the path /profile1, and the relative control track1 is appended to
         // it.
         ASSERT_EQ(r.size(), 4u);
         EXPECT_NE(r[2].find("SETUP rtsp://127.0.0.1:"), std::string::npos);
         EXPECT_NE(r[2].find("/profile1/track1 RTSP/1.0"), std::string::npos);
         EXPECT_NE(r[3].find("Session: ABC\r\n"), std::string::npos);  // without its parameters
       }},
      {"SetupsOneAfterTheOther",
       {okReply(), describeReply(kSdpVideoAudio), setupReply("S1", "0-1"), setupReply("S1", "2-3"), okReply()},
       7,
       StartResult::kStarted,
       [](const std::vector<std::string>& r) {
         // The first SETUP cannot name a session, as none exists yet. The second must carry the id
         // the first one was given and ask for the next channel pair, or the peer could not join
         // both tracks in one session.
         ASSERT_EQ(r.size(), 5u);
         EXPECT_NE(r[2].find("interleaved=0-1"), std::string::npos);
         EXPECT_EQ(r[2].find("Session:"), std::string::npos);
         EXPECT_NE(r[3].find("interleaved=2-3"), std::string::npos);
         EXPECT_NE(r[3].find("Session: S1\r\n"), std::string::npos);
         EXPECT_EQ(r[4].rfind("PLAY ", 0), 0u);
       }},
      {"OneRetryAfter401ThenRefused",
       {okReply(), kChallenge, kChallenge},
       5,
       StartResult::kAuthFailed,
       [](const std::vector<std::string>& r) {
         // Three requests are the OPTIONS, a DESCRIBE without credentials and one with them. An
         // exact count shows that the second 401 ends the start instead of causing another try.
         ASSERT_EQ(r.size(), 3u);
         EXPECT_EQ(r[1].find("Authorization"), std::string::npos);
         // The realm has to come back with its escapes intact, because the peer compares it with
         // the one it sent. The count nc is 1, as this is the first use of the nonce, and the
         // password itself must not appear in the request.
         EXPECT_NE(r[2].find("realm=\"cam, \\\"x\\\"\""), std::string::npos) << r[2];
         EXPECT_NE(r[2].find("nonce=\"n0nce\""), std::string::npos);
         EXPECT_NE(r[2].find("qop=auth, nc=00000001"), std::string::npos);
         EXPECT_EQ(r[2].find("s3cret"), std::string::npos);
       }},
      {"ChallengeWithoutNonce",
       {okReply(), "RTSP/1.0 401 Unauthorized\r\nCSeq: {CSEQ}\r\nWWW-Authenticate: Digest realm=\"x\"\r\n\r\n"},
       3,
       StartResult::kAuthFailed,
       nullptr},
      // Replies that cannot be replies end the start at once as refused, not as a time-out.
      {"HugeHeaderIsRefused",
       {okReply("X-Fill: " + std::string(30000, 'a') + "\r\n")},
       4096,
       StartResult::kRefused,
       nullptr},
      {"MegabyteHeaderLineIsRefused",
       {okReply("X-Fill: " + std::string(1u << 20, 'a') + "\r\n")},
       65536,
       StartResult::kRefused,
       nullptr},
      {"BrokenContentLengthIsRefused",
       {okReply(), "RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nContent-Length: x12\r\n\r\n" + kSdpVideo},
       100,
       StartResult::kRefused,
       nullptr},
      {"SdpOverTheCapIsRefused",
       {okReply(), describeReply(kSdpVideo + "a=x-fill:" + std::string(20000, 'b') + "\r\n")},
       4096,
       StartResult::kRefused,
       nullptr},
      // Addresses the camera names never carry line ends or spaces into request lines.
      {"ContentBaseWithALoneLfIsNotUsed",
       {okReply(), describeReplyWith("Content-Base: rtsp://10.0.0.1/x\nX-Evil: 1/"), setupReply("Z", "0-1"), okReply()},
       9,
       StartResult::kStarted,
       [](const std::vector<std::string>& r) {
         // The lone line feed sits inside the header's value. The client must drop the whole
         // address, not just the part after the line feed, and fall back to the URL it connected
         // with; hence the check that the foreign host is gone too.
         ASSERT_EQ(r.size(), 4u);
         EXPECT_EQ(r[2].find("X-Evil"), std::string::npos) << r[2];
         EXPECT_EQ(r[2].find("10.0.0.1"), std::string::npos) << r[2];
         EXPECT_NE(r[2].find("/profile1/track1 RTSP/1.0\r\n"), std::string::npos) << r[2];
       }},
      {"ContentLocationWithASpaceIsNotUsed",
       {okReply(), describeReplyWith("Content-Location: rtsp://10.0.0.1/a b/"), setupReply("Z", "0-1"), okReply()},
       9,
       StartResult::kStarted,
       [](const std::vector<std::string>& r) {
         // A space would end the address early in the request line, so this address is dropped as
         // a whole as well.
         ASSERT_EQ(r.size(), 4u);
         EXPECT_EQ(r[2].find("10.0.0.1"), std::string::npos) << r[2];
       }},
      {"UsableContentBaseIsUsed",
       {okReply(), describeReplyWith("Content-Base: rtsp://127.0.0.1:8554/live/"), setupReply("Z", "0-1"), okReply()},
       9,
       StartResult::kStarted,
       [](const std::vector<std::string>& r) {
         // The base ends in a slash and track1 is put right after it. The base changes only the
         // URL written in the request: the SETUP still arrives at this peer, over the connection
         // already open.
         ASSERT_EQ(r.size(), 4u);
         EXPECT_EQ(r[2].rfind("SETUP rtsp://127.0.0.1:8554/live/track1 RTSP/1.0\r\n", 0), 0u) << r[2];
       }},
      {"AbsoluteControlWithAControlCharIsRefused",
       {okReply(), describeReply("v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                                 "a=control:rtsp://1.2.3.4/t\x01x\r\n")},
       9,
       StartResult::kRefused,
       nullptr},
      {"BodyPastTheData",
       {okReply(), describeReply(kSdpVideo).substr(0, 120)},
       50,
       StartResult::kHandshakeTimeout,
       nullptr},
      {"PeerCloses", {okReply(), "<close>"}, 10, StartResult::kRefused, nullptr},
      {"SilentPeer", {"<silent>"}, 1, StartResult::kHandshakeTimeout, nullptr},
      {"ErrorStatus",
       {okReply(), "RTSP/1.0 404 Not Found\r\nCSeq: {CSEQ}\r\n\r\n"},
       100,
       StartResult::kRefused,
       nullptr},
      {"SetupWithoutInterleaved",
       {okReply(), describeReply(kSdpVideo), okReply("Session: Q\r\nTransport: RTP/AVP;unicast\r\n")},
       100,
       StartResult::kRefused,
       nullptr},
  };
}

class RtspClientPeerTable : public ::testing::TestWithParam<PeerRow> {};

// Each row gets its own peer and client, so no session or nonce carries over from one row to the
// next.
TEST_P(RtspClientPeerTable, HandlesThePeersBytes) {
  const PeerRow& row = GetParam();
  ScriptedRtspPeer peer(row.replies, row.chunk);
  ASSERT_NE(peer.port(), 0);
  CRtspClient client;
  client.Connect("admin", secret("s3cret"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 1500, 200});
  EXPECT_EQ(client.Start(1), row.result);
  // The requests are read before Stop, since a TEARDOWN would add to them and break the exact
  // counts in the rows.
  if (row.check) row.check(peer.requests());
  client.Stop();
  client.Close();
}

INSTANTIATE_TEST_SUITE_P(Peers, RtspClientPeerTable, ::testing::ValuesIn(peerRows()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RtspClient, CancelEndsAStartAtOnce) {
  ScriptedRtspPeer peer({"<silent>"}, 1);
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 30000, 200});
  // The delay lets Start get into its wait for the silent peer first. A cancel that came earlier
  // could be wiped out when Start clears its flag, a case the next test covers with a generation
  // number.
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    client.cancel();
  });
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Start(1), StartResult::kCancelled);
  // The bound lies well below the 30000 ms given to setTimeouts, so a Start that merely sat out
  // that time would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  // The thread holds a reference to the client and must have ended before the client is closed and
  // destroyed.
  canceller.join();
  client.Stop();
  client.Close();
}

// A cancel that came before Start cleared its flag still wins: no connection, no handshake.
TEST(RtspClient, ACancelBeforeTheStartWins) {
  ScriptedRtspPeer peer({"<silent>"}, 1);
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 30000, 200});
  // The number is read before the cancel, so it is out of date by the time Start receives it. That
  // is how Start learns of a cancel that happened before it was called.
  const std::uint64_t generation = client.cancelGeneration();
  client.cancel();
  EXPECT_EQ(client.Start(1, generation), StartResult::kCancelled);
  // No request at all may have reached the peer, which shows that the start gave up before the
  // handshake.
  EXPECT_TRUE(peer.requests().empty());
  // A start that took the generation after the cancel runs as usual.
  EXPECT_EQ(client.Start(1, client.cancelGeneration()), StartResult::kHandshakeTimeout);
  client.Stop();
  client.Close();
}

// Builds a 401 with a fresh nonce and, unlike kChallenge, without a qop list. With stale=TRUE a
// server says that only the nonce has expired and the credentials may be used again with the new
// one.
std::string challenge(const char* nonce, bool stale) {
  return std::string("RTSP/1.0 401 Unauthorized\r\nCSeq: {CSEQ}\r\nWWW-Authenticate: Digest realm=\"cam\", nonce=\"") +
         nonce + "\"" + (stale ? ", stale=TRUE" : "") + "\r\n\r\n";
}

TEST(RtspClient, AKeepAliveAskedForANewNonceIsSentAgainWithIt) {
  // By position, the replies answer OPTIONS, a DESCRIBE refused with n1, the DESCRIBE repeated,
  // SETUP, PLAY, the first keep-alive refused with n2, its retry and then two more keep-alives.
  // The one-second session timeout keeps the wait for them short.
  ScriptedRtspPeer peer({okReply(), challenge("n1", false), describeReply(kSdpVideo), setupReply("K;timeout=1", "0-1"),
                         okReply("Session: K\r\n"), challenge("n2", true), okReply(), okReply(), okReply()},
                        64);
  CRtspClient client;
  client.Connect("admin", secret("s3cret"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 5000, 200});
  ASSERT_EQ(client.Start(1), StartResult::kStarted);
  // The checks below index up to r[7], so the test must not go on with fewer than eight requests.
  ASSERT_TRUE(testsupport::waitFor([&] { return peer.requests().size() >= 8; }, 20s));
  // This is a copy, as more keep-alives may reach the peer while the checks run.
  const auto r = peer.requests();
  // The first keep-alive carries the old nonce, its retry and every later request the new one.
  EXPECT_EQ(r[5].rfind("OPTIONS ", 0), 0u);
  EXPECT_NE(r[5].find("nonce=\"n1\""), std::string::npos) << r[5];
  EXPECT_EQ(r[6].rfind("OPTIONS ", 0), 0u);
  EXPECT_NE(r[6].find("nonce=\"n2\""), std::string::npos) << r[6];
  EXPECT_NE(r[6].find("Session: K\r\n"), std::string::npos);
  EXPECT_NE(r[7].find("nonce=\"n2\""), std::string::npos) << r[7];
  client.Stop();
  client.Close();
}

TEST(RtspClient, ATeardownAnswered401IsSentOnceMore) {
  // Nothing before the TEARDOWN asks for credentials, so the client meets its first challenge
  // while it is already stopping and has to answer it there.
  ScriptedRtspPeer peer({okReply(), describeReply(kSdpVideo), setupReply("T", "0-1"), okReply("Session: T\r\n"),
                         challenge("t2", true), okReply("Session: T\r\n")},
                        64);
  CRtspClient client;
  client.Connect("admin", secret("s3cret"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  // The third value is 5000 here instead of the 200 used in the neighbouring tests, because Stop
  // has to get through a refused TEARDOWN and its repeat.
  client.setTimeouts({1000, 5000, 5000});
  ASSERT_EQ(client.Start(1), StartResult::kStarted);
  client.Stop();
  const auto r = peer.requests();
  // The requests are read right after Stop, so Stop must not return before the second TEARDOWN is
  // out. Six means four for the handshake and two teardowns, with no third attempt.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[4].rfind("TEARDOWN ", 0), 0u);
  EXPECT_EQ(r[5].rfind("TEARDOWN ", 0), 0u);
  EXPECT_NE(r[5].find("nonce=\"t2\""), std::string::npos) << r[5];
  client.Close();
}

// The talk-back packet as an RTP reader sees it.
TEST(RtspClient, ATalkPacketIsInterleavedRtpOfTheSamples) {
  // The first four bytes are the frame's own header and are not sent. The five bytes after them
  // are the samples.
  const std::vector<std::uint8_t> frame = {0x00, 0x01, 0xA0, 0x00, 0xD5, 0x55, 0xD5, 0x54, 0x57};
  const std::uint64_t start = 0x0123456789ABCDEFull;
  const std::vector<std::uint8_t> packet = CRtspClient::talkPacket(frame.data(), frame.size(), 7, start);
  // The packet drops the 4 header bytes and gains 4 of interleaved framing and 12 of RTP header: 9
  // - 4 + 4 + 12 = 21, which is the frame's size plus 12.
  ASSERT_EQ(packet.size(), frame.size() + 12);
  EXPECT_EQ(packet[0], '$');
  EXPECT_EQ(packet[1], CRtspClient::kTalkChannel);
  // The length field leaves out the four framing bytes, so it reads 21 - 4 = 17, the frame's size
  // plus 8.
  EXPECT_EQ(packet[2] << 8 | packet[3], static_cast<int>(frame.size() + 8));
  RtpPacket rtp;
  ASSERT_TRUE(RtpPacket::parse(packet.data() + 4, packet.size() - 4, rtp));
  EXPECT_TRUE(rtp.marker);
  EXPECT_EQ(rtp.payloadType, 8);
  EXPECT_EQ(rtp.sequence, 7);
  // The SSRC is the low 32 bits of the start value; the upper half is cut off.
  EXPECT_EQ(rtp.ssrc, 0x89ABCDEFu);
  // The timestamp starts at the same low 32 bits and moves on by 3600 for each sequence number.
  // Here 7 * 3600 = 25200 = 0x6270, and 0x89ABCDEF + 0x6270 = 0x89AC305F. The cast keeps the sum
  // within 32 bits when it wraps.
  EXPECT_EQ(rtp.timestamp, static_cast<std::uint32_t>(7 * 3600 + 0x89ABCDEFull));
  ASSERT_EQ(rtp.payloadLength, 5u);
  EXPECT_TRUE(std::equal(frame.begin() + 4, frame.end(), rtp.payload));
  // A frame without samples, or too long for one packet, gives none.
  EXPECT_TRUE(CRtspClient::talkPacket(frame.data(), 4, 0, start).empty());
  // 70000 bytes do not fit the 16-bit length field, whose limit is 65535, so the result must be
  // empty and not a packet with a wrapped length.
  const std::vector<std::uint8_t> huge(70000, 0x55);
  EXPECT_TRUE(CRtspClient::talkPacket(huge.data(), huge.size(), 0, start).empty());
}

// A session with the talk flag opens the "_talk" stream, and each captured frame goes back to the
// camera with the next sequence number.
TEST(RtspClient, ATalkSessionSendsItsFramesToTheCamera) {
  const std::string sdp = kSdpVideoAudio;
  ScriptedRtspPeer peer(
      {okReply(), describeReply(sdp), setupReply("W", "0-1"), setupReply("W", "2-3"), okReply("Session: W\r\n")}, 64);
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 5000, 200});
  client.setTalk(true);
  ASSERT_EQ(client.Start(0), StartResult::kStarted);
  const auto r = peer.requests();
  ASSERT_EQ(r.size(), 5u);
  // With the talk flag set, the path is /profile_talk and does not contain the number given to
  // Start.
  EXPECT_NE(r[0].find("/profile_talk RTSP/1.0\r\n"), std::string::npos) << r[0];
  const std::vector<std::uint8_t> frame = {0, 1, 0xA0, 0, 1, 2, 3, 4};
  client.SendTalkAudio(frame.data(), frame.size());
  client.SendTalkAudio(frame.data(), frame.size());
  // Eight bytes of frame give a packet of 20 bytes, so two packets need 40 bytes counted from the
  // first dollar sign.
  const std::size_t packetSize = frame.size() + 12;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        const std::string bytes = peer.received();
        // received() holds the requests' text as well as the packets. The first dollar sign marks
        // the first packet only as long as no request contains one.
        const std::size_t at = bytes.find('$');
        return at != std::string::npos && bytes.size() - at >= 2 * packetSize;
      },
      5s));
  const std::string bytes = peer.received();
  const std::size_t at = bytes.find('$');
  std::uint16_t sequences[2];
  for (int i = 0; i < 2; ++i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at + packetSize * i);
    ASSERT_EQ(p[0], '$');
    RtpPacket rtp;
    ASSERT_TRUE(RtpPacket::parse(p + 4, packetSize - 4, rtp));
    EXPECT_TRUE(std::equal(frame.begin() + 4, frame.end(), rtp.payload));
    EXPECT_EQ(rtp.payloadType, 8);
    sequences[i] = rtp.sequence;
  }
  // Only the step between the packets is checked, not the number the client starts from. The cast
  // makes a wrap from 65535 to 0 count as a step of 1 too.
  EXPECT_EQ(static_cast<std::uint16_t>(sequences[1] - sequences[0]), 1);
  client.Stop();
  // Stop clears the talk flag, so a later talk session has to call setTalk again before Start.
  EXPECT_FALSE(client.talk());
  client.Close();
}

// A SETUP answered with another session than the one the first SETUP made is refused: the second
// track would belong to a session the client never plays. No PLAY follows.
TEST(RtspClient, ASecondSetupInAnotherSessionIsRefused) {
  // The fifth reply is there for a client that wrongly goes on: its PLAY would be answered and
  // then show up in the list checked below.
  ScriptedRtspPeer peer({okReply(), describeReply(kSdpVideoAudio), setupReply("S1", "0-1"), setupReply("S2", "2-3"),
                         okReply("Session: S2\r\n")},
                        64);
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 5000, 200});
  EXPECT_EQ(client.Start(1), StartResult::kRefused);
  const auto r = peer.requests();
  // At least four, not exactly four, since the client may still send something to end the session
  // after the refusal. The loop rules out only a PLAY; rfind with position 0 matches at the start
  // of the request alone.
  ASSERT_GE(r.size(), 4u);
  EXPECT_NE(r[3].find("Session: S1\r\n"), std::string::npos) << r[3];
  for (std::size_t i = 4; i < r.size(); ++i) EXPECT_EQ(r[i].rfind("PLAY ", 0), std::string::npos) << r[i];
  EXPECT_EQ(client.sessionId(), "S1");
  client.Stop();
  client.Close();
}

// A later reply naming another session changes nothing: the client keeps the session its SETUP
// made, and its keep-alives carry that one.
TEST(RtspClient, ALaterReplyWithAnotherSessionKeepsTheSetUpOne) {
  // The reply to PLAY names K2 and the reply to the first keep-alive names K3. So r[4] shows that
  // K2 was ignored and r[5] that K3 was.
  ScriptedRtspPeer peer({okReply(), describeReply(kSdpVideo), setupReply("K1;timeout=1", "0-1"),
                         okReply("Session: K2\r\n"), okReply("Session: K3\r\n"), okReply()},
                        64);
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 5000, 200});
  ASSERT_EQ(client.Start(1), StartResult::kStarted);
  EXPECT_EQ(client.sessionId(), "K1");
  ASSERT_TRUE(testsupport::waitFor([&] { return peer.requests().size() >= 6; }, 20s)) << peer.requests().size();
  const auto r = peer.requests();
  for (std::size_t i : {4u, 5u}) {
    EXPECT_EQ(r[i].rfind("OPTIONS ", 0), 0u) << r[i];
    EXPECT_NE(r[i].find("Session: K1\r\n"), std::string::npos) << r[i];
  }
  EXPECT_EQ(client.sessionId(), "K1");
  client.Stop();
  client.Close();
}

// Interleaved packets on channels the session never set up are counted and dropped; the video
// channel's packets before and after them still become pictures' units.
TEST(RtspClient, PacketsOnChannelsAboveTheSetUpOnesAreDroppedAndTheStreamGoesOn) {
  // The two units carry neighbouring sequence numbers, 1 and 2, although other packets come
  // between them. The marker ends the unit, so each packet is a complete unit of its own.
  const auto unit = [](std::uint16_t sequence, std::uint32_t timestamp) {
    RtpTestPacket packet;
    packet.sequence = sequence;
    packet.timestamp = timestamp;
    packet.marker = true;
    packet.payload = {0x65, 0x88, 0x84, 0x21, 0xA0};  // one whole IDR slice NAL unit
    return interleave(0, packet.bytes());
  };
  RtpTestPacket foreign;
  // The number is far from 1 and 2, so a foreign packet taken for video would show up as a gap in
  // the sequence.
  foreign.sequence = 900;
  foreign.marker = true;
  foreign.payload = {0x65, 0x11, 0x22, 0x33};
  std::vector<std::uint8_t> media = unit(1, 3000);
  // SETUP granted channels 0 and 1, so all four of these lie outside the session.
  for (std::uint8_t channel : {std::uint8_t{2}, std::uint8_t{4}, std::uint8_t{200}, std::uint8_t{254}}) {
    const auto bytes = interleave(channel, foreign.bytes());
    media.insert(media.end(), bytes.begin(), bytes.end());
  }
  const auto last = unit(2, 6000);
  media.insert(media.end(), last.begin(), last.end());
  // The media follow the PLAY reply in the same script entry, so the client has to go from reading
  // a reply to reading packets without losing the bytes behind it. Building the string from
  // iterators keeps the zero bytes, which a C string would end at.
  ScriptedRtspPeer peer({okReply(), describeReply(kSdpVideo), setupReply("V", "0-1"),
                         okReply("Session: V\r\n") + std::string(media.begin(), media.end())},
                        64);
  CRtspClient client;
  client.Connect("admin", secret("x"), "127.0.0.1", static_cast<std::uint16_t>(peer.port()), 0);
  client.setTimeouts({1000, 5000, 200});
  ASSERT_EQ(client.Start(1), StartResult::kStarted);
  // Foreign packets count here too: two on the video channel and four on the others make six.
  ASSERT_TRUE(testsupport::waitFor([&] { return client.parser().stats().packets >= 6; }, 10s))
      << client.parser().stats().packets;
  // A packet may be counted before its unit is through the parser, so the figures are read only
  // once the parser has nothing left to do.
  ASSERT_TRUE(client.parser().waitIdle(10000));
  const CRtpStreamParser::Stats stats = client.parser().stats();
  EXPECT_EQ(stats.badPackets, 4u);
  EXPECT_EQ(stats.videoUnits, 2u);
  EXPECT_EQ(stats.audioFrames, 0u);
  // No loss is reported, so the foreign sequence number 900 had no effect on the video's own count
  // from 1 to 2.
  EXPECT_EQ(stats.droppedPackets, 0u);
  client.Stop();
  client.Close();
}

}  // namespace
