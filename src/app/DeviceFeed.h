#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/model/OnliveDeviceInfo.h"
#include "core/sync/Observer.h"
#include "device/search/SearchInfo.h"
#include "preview/session/SessionRecords.h"

// The program's one observer of the core: the search library's device events and the session
// manager's results are called in on their own threads and come out as signals on the feed's
// thread (the GUI thread), after the callback has returned and in the order they came.
//
// Search events wait in one queue that the GUI thread takes a slice at a time: a slice ends once it
// has held the thread for the slice budget, and the rest waits for the next one, after the window
// has painted and taken its input, so that a burst of thousands never holds up the window. Every
// slice is framed by searchSliceStarted and searchSliceEnded, so that its receivers can hold back
// work (painting, counts) until its end.
//
// The window's record of a device is made here, on the search thread, so that the GUI thread only
// files it. Once stop() has run, nothing more is delivered, events already queued included.
class DeviceFeed : public QObject, public CObserver<SEARCH_INFO>, public CObserver<MOVANTA::CFG_BLOCK_DATA> {
  Q_OBJECT

 public:
  // How long one slice of search events may hold the GUI thread.
  static constexpr std::chrono::milliseconds kSearchSlice{15};

  explicit DeviceFeed(QObject* parent = nullptr);
  // Detaches from whatever is still attached.
  ~DeviceFeed() override;
  DeviceFeed(const DeviceFeed&) = delete;
  DeviceFeed& operator=(const DeviceFeed&) = delete;

  // GUI thread. A detach waits for a call of the feed under way on the observable's thread, so
  // the feed may go once both are detached; the search is to be stopped before its detach.
  void attachSearch(CObservable<SEARCH_INFO>& search);
  void detachSearch();
  bool isSearchAttached() const { return search_.load() != nullptr; }
  void attachSessions(CObservable<MOVANTA::CFG_BLOCK_DATA>& sessions);
  void detachSessions();

  // Nothing more is delivered from now on. Any thread.
  void stop() { stopped_ = true; }
  bool isStopped() const { return stopped_; }

  // How long one slice may hold the GUI thread; a slice always hands over at least one event, so
  // tests shorten it to see the slices. GUI thread.
  void setSliceBudget(std::chrono::milliseconds budget) { sliceBudget_ = budget; }

  // Called on the search thread.
  void Update(SEARCH_INFO info, CObservable<SEARCH_INFO>* source) override;
  // Called on the session manager's threads and on the preview worker.
  void Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>* source) override;
  // Called on the thread that destroys an observable the feed is still attached to.
  void OnDetached(CObservable<SEARCH_INFO>* source) override;
  void OnDetached(CObservable<MOVANTA::CFG_BLOCK_DATA>* source) override;

  // Every signal is emitted on the feed's thread only.
 signals:
  void searchSliceStarted();
  // A device found for the first time (firstSeen) or changed: the window's new record of it, its
  // MAC in macKey form, and the key the search library knows it by.
  void deviceSeen(const OnliveDeviceInfoPtr& record, const std::string& searchKey, bool firstSeen);
  // A device the search no longer sees: its MAC in macKey form and its search key.
  void deviceGone(const QString& mac, const std::string& searchKey);
  // more: events are left, and the next slice is queued behind what the window has to do.
  void searchSliceEnded(bool more);
  // A session manager report, with the preview job whose thread made it (0 for none), so that
  // the reports of a job a newer one has overtaken can be told apart.
  void sessionResult(const MOVANTA::CFG_BLOCK_DATA& data, quint64 previewGeneration);

 private:
  struct SearchEvent {
    OnliveDeviceInfoPtr record;  // null: the device is gone
    std::string searchKey;
    QString goneMac;
    bool firstSeen = false;
  };

  void postDrain();
  void drainSearchEvents();

  std::atomic<bool> stopped_{false};
  std::atomic<CObservable<SEARCH_INFO>*> search_{nullptr};
  std::atomic<CObservable<MOVANTA::CFG_BLOCK_DATA>*> sessions_{nullptr};
  std::chrono::milliseconds sliceBudget_ = kSearchSlice;

  std::mutex pendingMutex_;
  std::vector<SearchEvent> pendingEvents_;
  bool drainPosted_ = false;
};
