/*
 * Runs the session manager's preview against a simulated camera, a scripted peer or a port nobody
 * serves, and checks the records it sends its observer. Each record is reduced to a pair of kind
 * and value: a start begins with {6, -1} and reports its outcome as {0, value}, and a stop adds
 * {1, -1}. The manager is one instance for the whole process, so tests must undo the port, hooks,
 * limits and text they set. The shut-down test comes last because it leaves the manager shut down.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <thread>

#include "LogCapture.h"
#include "TestSupport.h"
#include "preview/player/PictureLimits.h"
#include "preview/render/RenderRecords.h"
#include "preview/session/CDeviceManager.h"
#include "rtsp/RtspTestServer.h"
#include "rtsp/ScriptedRtspPeer.h"

namespace {

using namespace std::chrono_literals;

// Keeps every record the manager tells, in order.
class RecordingObserver : public CObserver<MOVANTA::CFG_BLOCK_DATA> {
 public:
  // The lock is needed because a start on a worker thread and a stop on the test's thread can both
  // produce records.
  void Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>*) override {
    std::lock_guard lock(mutex_);
    records_.push_back(data);
  }
  // kind:value pairs, value -1 for a record without one.
  std::vector<std::pair<int, int>> kinds() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<int, int>> out;
    // A record whose dataLength is 0 carries no value, so {1, -1} means kind 1 without one.
    for (const auto& r : records_) out.emplace_back(r.kind, r.dataLength ? r.value : -1);
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<MOVANTA::CFG_BLOCK_DATA> records_;
};

MOVANTA::DEVICE_LOGIN_INFO camera(const char* password) {
  MOVANTA::DEVICE_LOGIN_INFO info;
  info.mac = "00:11:22:33:44:55";
  info.ip = "127.0.0.1";
  info.ip2 = "127.0.0.1";
  info.user = "admin";
  info.password = zyr::SecretText(std::string(password));
  return info;
}

// Attaches a fresh observer to the shared manager for each test. The preview is stopped before the
// observer is detached, so the stop's record still finds it alive.
class CDeviceManagerPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = CDeviceManager::GetInstance();
    manager_->setOperations(nullptr);
    manager_->Attach(&observer_);
  }
  void TearDown() override {
    manager_->StopPreview();
    manager_->Detach(&observer_);
    manager_->setRtspPort(CDeviceManager::kDefaultRtspPort);
  }
  CDeviceManager* manager_ = nullptr;
  RecordingObserver observer_;
};

using Kinds = std::vector<std::pair<int, int>>;

// One camera situation and the exact records expected before the stop. The value after kind 0
// tells the outcomes apart: 1 for a started preview, 6 for a wrong password, 9 when nothing
// listens.
struct PreviewRow {
  const char* name;
  const char* password;
  bool serve;  // false: nothing listens
  Kinds expected;
};

class CDeviceManagerPreviewTable : public CDeviceManagerPreview, public ::testing::WithParamInterface<PreviewRow> {};

TEST_P(CDeviceManagerPreviewTable, TellsTheOutcome) {
  const PreviewRow& row = GetParam();
  std::unique_ptr<RtspTestServer> server;
  // Port 1 stands for a port without a listener and is replaced when the row serves a camera.
  std::uint16_t port = 1;
  if (row.serve) {
    server = std::make_unique<RtspTestServer>("admin", "Pa55word", SimRtspServer::Options{});
    ASSERT_NE(server->port, 0) << server->error;
    port = server->port;
  }
  manager_->setRtspPort(port);
  testsupport::LogCapture log;
  manager_->StartPreview(camera(row.password), true);
  // The records are compared at once, which relies on StartPreview returning only after it has
  // told the outcome.
  EXPECT_EQ(observer_.kinds(), row.expected);
  manager_->StopPreview();
  EXPECT_EQ(observer_.kinds().back(), std::make_pair(1, -1));
  EXPECT_FALSE(log.contains(row.password));
}

INSTANTIATE_TEST_SUITE_P(Cameras, CDeviceManagerPreviewTable,
                         ::testing::Values(PreviewRow{"Started", "Pa55word", true, {{6, -1}, {0, 1}}},
                                           PreviewRow{"WrongPassword", "Wr0ngword", true, {{6, -1}, {0, 6}}},
                                           PreviewRow{"NothingListens", "Pa55word", false, {{6, -1}, {0, 9}}}),
                         [](const auto& row) { return std::string(row.param.name); });

// With false as second argument the start takes the framed path instead of RTSP, and the outcome
// is 5 rather than 9.
TEST_F(CDeviceManagerPreview, FramedPathWithoutDeviceLoginCannotConnect) {
  manager_->StartPreview(camera("x"), false);
  EXPECT_EQ(observer_.kinds(), (Kinds{{6, -1}, {0, 5}}));
}

TEST_F(CDeviceManagerPreview, StopWithNothingRunningStillTells) {
  manager_->StopPreview();
  EXPECT_EQ(observer_.kinds(), (Kinds{{1, -1}}));
}

TEST_F(CDeviceManagerPreview, StopDuringAHandshakeDoesNotWaitForIt) {
  // The peer accepts and records the request but never answers, which holds the handshake open.
  ScriptedRtspPeer silent({"<silent>"}, 1);
  manager_->setRtspPort(static_cast<std::uint16_t>(silent.port()));
  std::thread worker([&] { manager_->StartPreview(camera("x"), true); });
  // Waiting for the first request makes sure the stop falls inside the handshake and not before
  // it.
  ASSERT_TRUE(testsupport::waitFor([&] { return !silent.requests().empty(); }, 5s));
  const auto begin = std::chrono::steady_clock::now();
  manager_->StopPreview();
  const auto took = std::chrono::steady_clock::now() - begin;
  worker.join();
  // Well below the handshake's time-out of 3 s.
  EXPECT_LT(took, 1500ms);
  const Kinds kinds = observer_.kinds();
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds[0], std::make_pair(6, -1));
  // The interrupted start must still report its failure, but only the first and last records have
  // fixed places.
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), std::make_pair(0, 9)), kinds.end());
  EXPECT_EQ(kinds.back(), std::make_pair(1, -1));
}

// A stop during the pause before the start wins: the camera is never asked to stream.
TEST_F(CDeviceManagerPreview, AStopDuringTheStartPauseWins) {
  const std::string sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:t\r\n";
  // The script holds enough replies for a whole handshake, so the start cannot fail for want of an
  // answer. That the peer saw no request therefore shows that the stop prevented it.
  ScriptedRtspPeer peer(
      {"RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\n\r\n",
       "RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp,
       "RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nSession: P\r\nTransport: RTP/AVP/TCP;interleaved=0-1\r\n\r\n",
       "RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\nSession: P\r\n\r\n"},
      64);
  manager_->setRtspPort(static_cast<std::uint16_t>(peer.port()));
  // The hook runs within StartPreview, which puts the stop between the first record and the
  // connection without any timing. Hence {1, -1} comes before the start's own {0, 9}.
  manager_->setStartPause([&] { manager_->StopPreview(); });
  manager_->StartPreview(camera("x"), true);
  // The hook refers to this test's fixture, while the manager lives on, so it must be removed.
  manager_->setStartPause(nullptr);
  EXPECT_EQ(observer_.kinds(), (Kinds{{6, -1}, {1, -1}, {0, 9}}));
  EXPECT_TRUE(peer.requests().empty());
}

// A camera whose picture is beyond the largest decoded one: the preview starts, then its stream
// is refused with a preview result the window shows, and the log says why.
TEST_F(CDeviceManagerPreview, AStreamBeyondThePictureLimitEndsWithAPreviewResult) {
  RtspTestServer server("admin", "Pa55word", SimRtspServer::Options{});
  ASSERT_NE(server.port, 0) << server.error;
  manager_->setRtspPort(server.port);
  // The limit of 320 * 240 = 76800 pixels applies to the whole process and must be in place before
  // the stream starts.
  PictureLimits::setCurrent(PictureLimits{8192, 8192, 320 * 240});
  testsupport::LogCapture log;
  manager_->StartPreview(camera("Pa55word"), true);
  // The refusal comes after StartPreview has returned, once the stream is being read, so it has to
  // be waited for.
  const bool refused = testsupport::waitFor(
      [&] {
        const Kinds kinds = observer_.kinds();
        return std::count(kinds.begin(), kinds.end(), std::make_pair(0, 9)) == 1;
      },
      20s);
  // The default limits are restored before the assertions, since a failed ASSERT would leave the
  // test and keep the low limit for later ones.
  PictureLimits::setCurrent(PictureLimits{});
  EXPECT_TRUE(refused);
  const Kinds kinds = observer_.kinds();
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds[1], std::make_pair(0, 1));
  EXPECT_TRUE(log.contains("larger than the largest"));
}

// The overlay text is drawn white and centred; with no text nothing is drawn.
TEST_F(CDeviceManagerPreview, DrawsTheOverlayTextCentredAndNothingWithoutText) {
  // Drawing text needs a QGuiApplication for its fonts. One is made only if the process has none,
  // without a display; argc and argv are static because Qt keeps referring to them.
  std::unique_ptr<QGuiApplication> app;
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  QImage image(320, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  const RECT rect{0, 0, 320, 200};
  // Counts bright pixels in a half-open rectangle. The red channel is enough for white on black,
  // and the threshold of 200 leaves out the dim edges of smoothed letters.
  auto whitePixels = [&](int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += qRed(image.pixel(x, y)) > 200 ? 1 : 0;
    return count;
  };
  {
    // The inner block ends the painter before the image's pixels are read.
    QPainter painter(&image);
    manager_->DrawOverlayText(&painter, rect);
  }
  EXPECT_EQ(whitePixels(0, 0, 320, 200), 0);
  manager_->setOverlayText(L"CAM 01");
  {
    QPainter painter(&image);
    manager_->DrawOverlayText(&painter, rect);
  }
  // The text belongs to the shared manager and would otherwise show up in later drawing.
  manager_->setOverlayText(std::wstring());
  // Inside a band around the centre, about a line high, and nowhere else.
  EXPECT_GT(whitePixels(100, 85, 220, 115), 50);
  // The image's centre is (160, 100). The four strips checked here leave only columns 90 to 229
  // and rows 80 to 119 for the text.
  EXPECT_EQ(whitePixels(0, 0, 320, 80), 0);
  EXPECT_EQ(whitePixels(0, 120, 320, 200), 0);
  EXPECT_EQ(whitePixels(0, 0, 90, 200), 0);
  EXPECT_EQ(whitePixels(230, 0, 320, 200), 0);
}

// The shut-down counts as a stop: a start it overtakes never asks the camera for anything. The
// process's one manager stays shut down afterwards, which only a second shut-down would notice.
TEST_F(CDeviceManagerPreview, TheShutDownWinsOverAStartLikeAStop) {
  ScriptedRtspPeer peer({"RTSP/1.0 200 OK\r\nCSeq: {CSEQ}\r\n\r\n"}, 64);
  manager_->setRtspPort(static_cast<std::uint16_t>(peer.port()));
  manager_->setStartPause([&] { manager_->ShutdownPreview(); });
  manager_->StartPreview(camera("x"), true);
  manager_->setStartPause(nullptr);
  // Unlike a stop, the shut-down adds no {1, -1}; only the start's first record and its failure
  // remain.
  EXPECT_EQ(observer_.kinds(), (Kinds{{6, -1}, {0, 9}}));
  EXPECT_TRUE(peer.requests().empty());
}

}  // namespace
