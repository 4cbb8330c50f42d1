#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

// The new cameras' device-details requests, started a few at a time and at a bounded rate, so that
// a search that finds thousands of devices does not open thousands of connections at once: at most
// the in-flight limit run, a start follows the one before it by at least the rate's interval, a MAC
// waits at most once (queued or under way), and a MAC whose row has gone by its turn is dropped by
// the start function. GUI thread.
class DeviceDetailsQueue : public QObject {
 public:
  static constexpr int kDefaultInFlight = 4;
  static constexpr int kDefaultPerSecond = 50;

  // Starts the request of a MAC on a worker, whose end is told through finished(); false when
  // nothing was started (the row is gone, the device is no camera, the workers have stopped).
  using Start = std::function<bool(const QString& mac)>;
  explicit DeviceDetailsQueue(Start start, QObject* parent = nullptr);

  // At least 1 each; tests raise them.
  void setLimits(int inFlight, int perSecond);
  int inFlightLimit() const { return inFlightLimit_; }

  // Queues the MAC unless it is queued or under way already.
  void add(const QString& mac);
  // The request of the MAC has ended, whatever it found.
  void finished(const QString& mac);
  // Forgets the queued MACs; those under way still end through finished().
  void clear();

  int queued() const { return static_cast<int>(queue_.size()); }
  int inFlight() const { return static_cast<int>(running_.size()); }

 private:
  void startDue();

  Start start_;
  int inFlightLimit_ = kDefaultInFlight;
  int intervalMs_ = 1000 / kDefaultPerSecond;
  std::deque<QString> queue_;
  QSet<QString> queuedMacs_;
  QSet<QString> running_;
  QElapsedTimer sinceLastStart_;
  QTimer nextStart_;
};
