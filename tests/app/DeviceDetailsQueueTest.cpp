// The queue of the new cameras' name requests: a few at a time, spaced by the rate, once per MAC,
// and a MAC whose row has gone gives its turn to the next one.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include "WidgetTestSupport.h"
#include "app/DeviceDetailsQueue.h"

namespace {

using widgettest::processUntil;

// Records the starts; a MAC in gone_ has lost its row, so nothing starts for it.
struct Starts {
  QStringList started;
  QSet<QString> gone;
  DeviceDetailsQueue::Start function() {
    return [this](const QString& mac) {
      if (gone.contains(mac)) return false;
      started.push_back(mac);
      return true;
    };
  }
};

constexpr int kNoSpacing = 1000000;

TEST(DeviceDetailsQueueTest, StartsNoMoreThanTheBoundAndTheNextOneAsEachEnds) {
  Starts starts;
  DeviceDetailsQueue queue(starts.function());
  queue.setLimits(2, kNoSpacing);
  for (const char* mac : {"A", "B", "C", "D"}) queue.add(QString::fromLatin1(mac));
  EXPECT_EQ(starts.started, QStringList({"A", "B"}));
  EXPECT_EQ(queue.inFlight(), 2);
  EXPECT_EQ(queue.queued(), 2);
  queue.finished(QStringLiteral("B"));
  EXPECT_EQ(starts.started, QStringList({"A", "B", "C"}));
  EXPECT_EQ(queue.inFlight(), 2);
}

TEST(DeviceDetailsQueueTest, AMacQueuedOrUnderWayIsAskedOnce) {
  Starts starts;
  DeviceDetailsQueue queue(starts.function());
  queue.setLimits(1, kNoSpacing);
  for (const char* mac : {"A", "A", "B", "B", "A"}) queue.add(QString::fromLatin1(mac));
  EXPECT_EQ(queue.queued(), 1) << "A under way, B waiting once";
  queue.finished(QStringLiteral("A"));
  queue.finished(QStringLiteral("B"));
  EXPECT_EQ(starts.started, QStringList({"A", "B"}));
  // Once ended, a MAC found anew is asked again.
  queue.add(QStringLiteral("A"));
  EXPECT_EQ(starts.started, QStringList({"A", "B", "A"}));
}

TEST(DeviceDetailsQueueTest, AGoneRowGivesItsTurnToTheNext) {
  Starts starts;
  starts.gone = {QStringLiteral("B")};
  DeviceDetailsQueue queue(starts.function());
  queue.setLimits(1, kNoSpacing);
  for (const char* mac : {"A", "B", "C"}) queue.add(QString::fromLatin1(mac));
  queue.finished(QStringLiteral("A"));
  EXPECT_EQ(starts.started, QStringList({"A", "C"}));
  EXPECT_EQ(queue.inFlight(), 1);
  EXPECT_EQ(queue.queued(), 0);
}

TEST(DeviceDetailsQueueTest, TheRateSpacesTheStartsAndClearForgetsTheWaiting) {
  Starts starts;
  DeviceDetailsQueue queue(starts.function());
  queue.setLimits(8, 5);
  for (const char* mac : {"A", "B", "C"}) queue.add(QString::fromLatin1(mac));
  EXPECT_EQ(starts.started, QStringList({"A"})) << "the others wait for their interval, not for a free slot";
  ASSERT_TRUE(processUntil([&] { return starts.started.size() == 2; }, 5000));
  EXPECT_EQ(starts.started, QStringList({"A", "B"}));
  queue.clear();
  EXPECT_EQ(queue.queued(), 0);
  EXPECT_EQ(queue.inFlight(), 2) << "those under way still end through finished";
}

}  // namespace
