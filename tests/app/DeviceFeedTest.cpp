// The device feed: what the search and the session manager report on their threads comes out on
// the GUI thread, in order, a slice at a time, and nothing comes after stop or after a detach.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "WidgetTestSupport.h"
#include "app/DeviceFeed.h"

namespace {

using namespace std::chrono_literals;
using widgettest::processUntil;

// The bounds leave the last byte of key and ip unwritten, so a longer text is cut rather than
// written past the field.
DeviceSearchRecordPtr searchRecord(const std::string& key, const std::string& ip = "127.0.0.2") {
  auto record = std::make_shared<_device_s_info_>();
  std::strncpy(record->key, key.c_str(), sizeof(record->key) - 1);
  std::strncpy(record->ip, ip.c_str(), sizeof(record->ip) - 1);
  return record;
}

// What a receiver saw, one line an event: "seen MAC IP", "found MAC IP", "gone MAC", in order.
struct Recorder {
  // The lambdas are connected without a context object, so they run directly in whichever thread
  // emits. That is why comparing the current thread with the application's thread shows where the
  // feed emitted.
  explicit Recorder(DeviceFeed& feed) {
    QObject::connect(&feed, &DeviceFeed::searchSliceStarted, [this] {
      offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
      EXPECT_FALSE(inSlice) << "slices do not nest";
      inSlice = true;
      ++slices;
    });
    QObject::connect(&feed, &DeviceFeed::deviceSeen,
                     [this](const OnliveDeviceInfoPtr& record, const std::string& key, bool firstSeen) {
                       note();
                       lines.push_back(std::string(firstSeen ? "found " : "seen ") + record->mac.toStdString() + " " +
                                       record->ip.toStdString() + " " + key);
                     });
    QObject::connect(&feed, &DeviceFeed::deviceGone, [this](const QString& mac, const std::string& key) {
      note();
      lines.push_back("gone " + mac.toStdString() + " " + key);
    });
    // The more flag is what the feed says about events still waiting. Keeping the latest value and
    // a count lets a test check that the last slice alone reported none left.
    QObject::connect(&feed, &DeviceFeed::searchSliceEnded, [this](bool more) {
      EXPECT_TRUE(inSlice);
      inSlice = false;
      lastSliceHadMore = more;
      if (more) ++slicesWithMore;
    });
    // Session results are recorded apart from the search lines and without the slice check, since
    // they need not fall between a slice's start and end. Each is written as MAC, kind, value and
    // generation.
    QObject::connect(&feed, &DeviceFeed::sessionResult,
                     [this](const MOVANTA::CFG_BLOCK_DATA& data, quint64 generation) {
                       offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
                       results.push_back(std::string(data.mac) + " " + std::to_string(data.kind) + " " +
                                         std::to_string(data.value) + " " + std::to_string(generation));
                     });
  }
  // Called first for each seen or gone event, so an event emitted outside a slice or off the GUI
  // thread fails the test even if its text is right.
  void note() {
    offGuiThread = offGuiThread || QThread::currentThread() != qApp->thread();
    EXPECT_TRUE(inSlice) << "every event comes inside a slice";
  }
  std::vector<std::string> lines;
  std::vector<std::string> results;
  int slices = 0;
  int slicesWithMore = 0;
  bool inSlice = false;
  bool lastSliceHadMore = false;
  bool offGuiThread = false;
};

// One callback of the search. For a pass end an empty key means that no record is attached; for
// the other types it means a record whose key is empty.
struct Event {
  int type;
  std::string key;
  std::string ip;
};

struct FeedCase {
  const char* what;
  std::vector<Event> events;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// the raw bytes of the struct.
void PrintTo(const FeedCase& c, std::ostream* out) { *out << c.what; }

class DeviceFeedOrderTest : public ::testing::TestWithParam<FeedCase> {};

TEST_P(DeviceFeedOrderTest, ASearchThreadsEventsArriveOnTheGuiThreadInOrder) {
  const FeedCase& c = GetParam();
  DeviceFeed feed;
  Recorder seen(feed);
  std::thread search([&] {
    for (const Event& e : c.events) {
      SEARCH_INFO info;
      info.type = e.type;
      // A pass end is tried both ways, without a record and with one, while a found event with an
      // empty key still carries a record. Neither form may produce a line.
      if (!e.key.empty() || e.type != SEARCH_INFO::kPassEnd) info.device = searchRecord(e.key, e.ip);
      feed.Update(info, nullptr);
    }
  });
  search.join();
  // The search thread has ended, but this thread has not run its event loop yet, so any line here
  // would have been delivered directly from Update.
  EXPECT_TRUE(seen.lines.empty()) << "nothing is delivered inside the callback";
  // Comparing with >= lets surplus lines end the wait too, so they show up in the comparison below
  // instead of as a timeout. Waiting for the slice to close keeps the check out of a
  // half-delivered slice.
  ASSERT_TRUE(processUntil([&] { return seen.lines.size() >= c.expected.size() && !seen.inSlice; }, 5000)) << c.what;
  // The predicate never holds, so the loop keeps running until the limit and a late, unexpected
  // event still has time to arrive.
  processUntil([] { return false; }, 50);
  EXPECT_EQ(seen.lines, c.expected) << c.what;
  EXPECT_FALSE(seen.offGuiThread) << c.what;
}

// The first case gives one device's key in lower case, then with dashes: the MAC comes out in a
// single form while the key stays as reported. In the last case a device that was removed and
// found again counts as found, not seen.
INSTANTIATE_TEST_SUITE_P(Sequences, DeviceFeedOrderTest,
                         ::testing::Values(FeedCase{"found, changed, gone, with the MAC in the window's form",
                                                    {{SEARCH_INFO::kFound, "00:16:5e:00:10:01", "127.0.0.2"},
                                                     {SEARCH_INFO::kChanged, "00:16:5e:00:10:01", "127.0.0.3"},
                                                     {SEARCH_INFO::kRemoved, "00-16-5e-00-10-01", ""}},
                                                    {"found 00:16:5E:00:10:01 127.0.0.2 00:16:5e:00:10:01",
                                                     "seen 00:16:5E:00:10:01 127.0.0.3 00:16:5e:00:10:01",
                                                     "gone 00:16:5E:00:10:01 00-16-5e-00-10-01"}},
                                           FeedCase{"a pass end and a record without a key change nothing",
                                                    {{SEARCH_INFO::kPassEnd, "", ""},
                                                     {SEARCH_INFO::kFound, "", "127.0.0.9"},
                                                     {SEARCH_INFO::kFound, "00:16:5E:00:10:02", "127.0.0.4"},
                                                     {SEARCH_INFO::kPassEnd, "00:16:5E:00:10:02", ""}},
                                                    {"found 00:16:5E:00:10:02 127.0.0.4 00:16:5E:00:10:02"}},
                                           FeedCase{"two devices interleaved keep their own order",
                                                    {{SEARCH_INFO::kFound, "00:16:5E:00:10:03", "127.0.0.5"},
                                                     {SEARCH_INFO::kFound, "00:16:5E:00:10:04", "127.0.0.6"},
                                                     {SEARCH_INFO::kRemoved, "00:16:5E:00:10:03", ""},
                                                     {SEARCH_INFO::kFound, "00:16:5E:00:10:03", "127.0.0.7"}},
                                                    {"found 00:16:5E:00:10:03 127.0.0.5 00:16:5E:00:10:03",
                                                     "found 00:16:5E:00:10:04 127.0.0.6 00:16:5E:00:10:04",
                                                     "gone 00:16:5E:00:10:03 00:16:5E:00:10:03",
                                                     "found 00:16:5E:00:10:03 127.0.0.7 00:16:5E:00:10:03"}}));

TEST(DeviceFeedTest, ABurstGoesInSlicesThatLetTheWindowIn) {
  constexpr int kBurst = 200;
  DeviceFeed feed;
  // Every slice hands over the least it may: one event.
  feed.setSliceBudget(0ms);
  Recorder seen(feed);
  std::thread search([&] {
    for (int i = 0; i < kBurst; ++i) {
      // The index becomes the last two bytes of the MAC, so each device is distinct and its place
      // in the order can be recomputed below: 199 gives 00:16:5E:00:00:C7.
      const QString mac = QString::asprintf("00:16:5E:00:%02X:%02X", i / 256, i % 256);
      feed.Update(SEARCH_INFO{SEARCH_INFO::kFound, searchRecord(mac.toStdString())}, nullptr);
    }
  });
  // Joining first means the whole burst is queued before the first slice runs, which the slice
  // counts at the end depend on.
  search.join();
  // Work the window queues once the burst is under way must not wait for all of it.
  std::size_t deliveredWhenTheWindowRan = 0;
  bool posted = false;
  // Only the first slice's end posts the call. It is queued, so it runs from the event loop and
  // records how many lines had been delivered by then.
  QObject::connect(&feed, &DeviceFeed::searchSliceEnded, &feed, [&] {
    if (posted) return;
    posted = true;
    QMetaObject::invokeMethod(
        &feed, [&] { deliveredWhenTheWindowRan = seen.lines.size(); }, Qt::QueuedConnection);
  });
  ASSERT_TRUE(processUntil([&] { return seen.lines.size() == static_cast<std::size_t>(kBurst) && !seen.inSlice; }));
  EXPECT_GT(deliveredWhenTheWindowRan, 0u);
  // With 200 events the call must run before 100 are delivered; a feed that emptied its queue in
  // one go would give 200.
  EXPECT_LT(deliveredWhenTheWindowRan, static_cast<std::size_t>(kBurst) / 2)
      << "the window's call waited for the burst";
  for (int i = 0; i < kBurst; ++i) {
    const std::string mac = QString::asprintf("00:16:5E:00:%02X:%02X", i / 256, i % 256).toStdString();
    EXPECT_EQ(seen.lines[static_cast<std::size_t>(i)], "found " + mac + " 127.0.0.2 " + mac);
  }
  EXPECT_GE(seen.slices, kBurst / 2);
  // Each slice but the last must announce more: 200 slices of one event would give 199.
  EXPECT_EQ(seen.slicesWithMore, seen.slices - 1);
  EXPECT_FALSE(seen.lastSliceHadMore);
}

TEST(DeviceFeedTest, SessionResultsArriveOnTheGuiThreadWithTheirData) {
  DeviceFeed feed;
  Recorder seen(feed);
  std::thread session([&] {
    // Three values from one thread show that the order is kept as well as the contents; the
    // trailing 0 in each expected line is the generation.
    for (int value : {1, 2, 3}) {
      MOVANTA::CFG_BLOCK_DATA data;
      data.kind = MOVANTA::kCfgBatchStep;
      std::strncpy(data.mac, "00:16:5E:00:10:01", sizeof(data.mac) - 1);
      data.value = value;
      feed.Update(data, nullptr);
    }
  });
  session.join();
  EXPECT_TRUE(seen.results.empty());
  ASSERT_TRUE(processUntil([&] { return seen.results.size() == 3; }, 5000));
  const std::string kind = std::to_string(MOVANTA::kCfgBatchStep);
  EXPECT_EQ(seen.results,
            (std::vector<std::string>{"00:16:5E:00:10:01 " + kind + " 1 0", "00:16:5E:00:10:01 " + kind + " 2 0",
                                      "00:16:5E:00:10:01 " + kind + " 3 0"}))
      << "a report off the preview worker carries no preview job";
  EXPECT_FALSE(seen.offGuiThread);
}

// Covers both sides of stop: a search event and a session result already queued before it, and a
// search event reported after it.
TEST(DeviceFeedTest, NothingQueuedIsDeliveredAfterStop) {
  DeviceFeed feed;
  Recorder seen(feed);
  feed.Update(SEARCH_INFO{SEARCH_INFO::kFound, searchRecord("00:16:5E:00:10:01")}, nullptr);
  MOVANTA::CFG_BLOCK_DATA data;
  data.kind = MOVANTA::kCfgBatchStep;
  feed.Update(data, nullptr);
  feed.stop();
  feed.Update(SEARCH_INFO{SEARCH_INFO::kFound, searchRecord("00:16:5E:00:10:02")}, nullptr);
  // The queued hand-over runs and finds nothing to deliver.
  bool drained = false;
  // Even a hand-over with nothing to deliver ends its slice, and that signal tells the test that
  // the queued work has run. The extra wait below is for session results, which have no such
  // signal here.
  QObject::connect(&feed, &DeviceFeed::searchSliceEnded, [&] { drained = true; });
  ASSERT_TRUE(processUntil([&] { return drained; }, 5000));
  processUntil([] { return false; }, 50);
  EXPECT_TRUE(seen.lines.empty());
  EXPECT_TRUE(seen.results.empty());
}

TEST(DeviceFeedTest, ADetachedOrDestroyedFeedIsNoLongerListed) {
  // The observable is declared outside the inner block so that it outlives the feed and its
  // observer count can be read afterwards. The session side is held by pointer so that it can be
  // destroyed while the feed still exists.
  CObservable<SEARCH_INFO> search;
  auto sessions = std::make_unique<CSyncObservable<MOVANTA::CFG_BLOCK_DATA>>();
  {
    DeviceFeed feed;
    Recorder seen(feed);
    feed.attachSearch(search);
    feed.attachSessions(*sessions);
    EXPECT_EQ(search.ObserverCount(), 1u);
    EXPECT_TRUE(feed.isSearchAttached());
    search.NotifyObservers(SEARCH_INFO{SEARCH_INFO::kFound, searchRecord("00:16:5E:00:10:01")});
    ASSERT_TRUE(processUntil([&] { return seen.lines.size() == 1; }, 5000));
    feed.detachSearch();
    EXPECT_EQ(search.ObserverCount(), 0u);
    EXPECT_FALSE(feed.isSearchAttached());
    // With no observer listed this notification reaches nobody, so the line count must still be 1
    // at the end of the block.
    search.NotifyObservers(SEARCH_INFO{SEARCH_INFO::kFound, searchRecord("00:16:5E:00:10:02")});
    // The session manager goes first and tells the feed, which must not reach it again.
    sessions.reset();
    // Attaching again gives the feed's destructor something to leave; otherwise the count checked
    // after the block would already be 0.
    feed.attachSearch(search);
    processUntil([] { return false; }, 50);
    EXPECT_EQ(seen.lines.size(), 1u);
  }
  EXPECT_EQ(search.ObserverCount(), 0u) << "the feed leaves what it is attached to when it goes";
}

}  // namespace
