/*
 * Checks that CSyncObservable passes each value to the observers attached at the time, and that
 * its destruction calls OnDetached on those still attached. Recorder stores both kinds of call and
 * can detach itself from within Update.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/sync/Observer.h"

namespace {

struct Recorder : CObserver<int> {
  void Update(int value, CObservable<int>* source) override {
    values.push_back(value);
    if (detachOnUpdate) source->Detach(this);
  }
  void OnDetached(CObservable<int>* source) override { detachedFrom.push_back(source); }
  std::vector<int> values;
  std::vector<CObservable<int>*> detachedFrom;
  bool detachOnUpdate = false;
};

TEST(CSyncObservableTest, NotifiesTheListedObserversAndTellsThemAtTheEnd) {
  Recorder first;
  Recorder second;
  Recorder leaving;
  leaving.detachOnUpdate = true;
  CObservable<int>* address = nullptr;
  {
    auto observable = std::make_unique<CSyncObservable<int>>();
    address = observable.get();
    observable->Attach(&first);
    observable->Attach(&first);  // once only
    // Placed between the other two, so that its detaching in the middle of the first notification
    // would show if second were then skipped.
    observable->Attach(&leaving);
    observable->Attach(&second);
    observable->NotifyObservers(1);
    observable->Detach(&second);
    observable->NotifyObservers(2);
    EXPECT_EQ(observable->ObserverCount(), 1u);
  }
  EXPECT_EQ(first.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(leaving.values, (std::vector<int>{1}));
  EXPECT_EQ(second.values, (std::vector<int>{1}));
  // The address is only compared; the observable is already destroyed.
  EXPECT_EQ(first.detachedFrom, (std::vector<CObservable<int>*>{address}));
  EXPECT_TRUE(leaving.detachedFrom.empty());
  EXPECT_TRUE(second.detachedFrom.empty());
}

}  // namespace
