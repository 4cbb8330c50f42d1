#include "app/DeviceFeed.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <cstring>
#include <iterator>

#include "app/model/MacKey.h"
#include "app/preview/PreviewWorker.h"
#include "core/threads/MainThread.h"
#include "log/LogObject.h"

DeviceFeed::DeviceFeed(QObject* parent) : QObject(parent) {}

DeviceFeed::~DeviceFeed() {
  stop();
  detachSearch();
  detachSessions();
}

void DeviceFeed::attachSearch(CObservable<SEARCH_INFO>& search) {
  search_ = &search;
  search.Attach(this);
}

void DeviceFeed::detachSearch() {
  if (CObservable<SEARCH_INFO>* search = search_.exchange(nullptr)) search->Detach(this);
}

void DeviceFeed::attachSessions(CObservable<MOVANTA::CFG_BLOCK_DATA>& sessions) {
  sessions_ = &sessions;
  sessions.Attach(this);
}

void DeviceFeed::detachSessions() {
  if (CObservable<MOVANTA::CFG_BLOCK_DATA>* sessions = sessions_.exchange(nullptr)) sessions->Detach(this);
}

void DeviceFeed::OnDetached(CObservable<SEARCH_INFO>* source) {
  CObservable<SEARCH_INFO>* expected = source;
  search_.compare_exchange_strong(expected, nullptr);
}

void DeviceFeed::OnDetached(CObservable<MOVANTA::CFG_BLOCK_DATA>* source) {
  CObservable<MOVANTA::CFG_BLOCK_DATA>* expected = source;
  sessions_.compare_exchange_strong(expected, nullptr);
}

void DeviceFeed::Update(SEARCH_INFO info, CObservable<SEARCH_INFO>*) {
  if (stopped_) return;
  // The end of a pass carries no device and changes no row.
  if (!info.device) return;
  SearchEvent event;
  event.searchKey.assign(info.device->key, strnlen(info.device->key, sizeof(info.device->key)));
  if (event.searchKey.empty()) {
    ZYR_LOG(2, "invalid device mac");
    return;
  }
  switch (info.type) {
    case SEARCH_INFO::kFound:
    case SEARCH_INFO::kChanged:
      // The queue owns the record until the GUI thread takes it.
      event.record = _DEVICE_ONLIVE_INFO_::fromSearch(*info.device);
      event.record->mac = macKey(event.record->mac);
      event.firstSeen = info.type == SEARCH_INFO::kFound;
      break;
    case SEARCH_INFO::kRemoved:
      event.goneMac =
          macKey(QString::fromLatin1(event.searchKey.data(), static_cast<qsizetype>(event.searchKey.size())));
      break;
    default:
      return;
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingEvents_.push_back(std::move(event));
    post = !drainPosted_;
    drainPosted_ = true;
  }
  if (post) postDrain();
}

void DeviceFeed::postDrain() {
  // If the feed goes first, the call is dropped with it.
  zyr::MainThread::instance()->postClosureTask(this, [this] { drainSearchEvents(); });
}

void DeviceFeed::drainSearchEvents() {
  QElapsedTimer slice;
  slice.start();
  emit searchSliceStarted();
  std::vector<SearchEvent> events;
  std::size_t next = 0;
  int delivered = 0;
  bool more = false;
  for (;;) {
    if (next == events.size()) {
      events.clear();
      next = 0;
      std::lock_guard<std::mutex> lock(pendingMutex_);
      if (pendingEvents_.empty()) {
        drainPosted_ = false;
        break;
      }
      events.swap(pendingEvents_);
    }
    if (stopped_) {
      // Whatever is queued stays undelivered; a later event of a stopped feed is not queued.
      next = events.size();
      continue;
    }
    if (delivered > 0 && slice.elapsed() >= sliceBudget_.count()) {
      more = true;
      break;
    }
    const SearchEvent& event = events[next];
    if (event.record)
      emit deviceSeen(event.record, event.searchKey, event.firstSeen);
    else
      emit deviceGone(event.goneMac, event.searchKey);
    ++next;
    ++delivered;
  }
  if (more) {
    // What this slice did not reach goes back ahead of what came in meanwhile.
    {
      std::lock_guard<std::mutex> lock(pendingMutex_);
      pendingEvents_.insert(pendingEvents_.begin(), std::make_move_iterator(events.begin() + static_cast<long>(next)),
                            std::make_move_iterator(events.end()));
    }
    postDrain();
  }
  emit searchSliceEnded(more);
}

void DeviceFeed::Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>*) {
  if (stopped_) return;
  // A preview report is tagged here, on the thread of the job that made it.
  const std::uint64_t generation = PreviewWorker::generationOfThisThread();
  zyr::MainThread::instance()->postClosureTask(this, [this, data, generation] {
    if (!stopped_) emit sessionResult(data, generation);
  });
}
