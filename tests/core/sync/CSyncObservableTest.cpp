#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/sync/CSyncObservable.h"

namespace {

struct Recorder : CSyncObserver<int> {
  void Update(int value, CSyncObservable<int>* source) override {
    values.push_back(value);
    if (detachOnUpdate) source->Detach(this);
  }
  void OnDetached(CSyncObservable<int>* source) override { detachedFrom.push_back(source); }
  std::vector<int> values;
  std::vector<CSyncObservable<int>*> detachedFrom;
  bool detachOnUpdate = false;
};

TEST(CSyncObservableTest, NotifiesTheListedObserversAndTellsThemAtTheEnd) {
  Recorder first;
  Recorder second;
  Recorder leaving;
  leaving.detachOnUpdate = true;
  CSyncObservable<int>* address = nullptr;
  {
    auto observable = std::make_unique<CSyncObservable<int>>();
    address = observable.get();
    observable->Attach(&first);
    observable->Attach(&first);  // once only
    observable->Attach(&leaving);
    observable->Attach(&second);
    observable->Notify(1);
    observable->Detach(&second);
    observable->Notify(2);
    EXPECT_EQ(observable->ObserverCount(), 1u);
  }
  EXPECT_EQ(first.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(leaving.values, (std::vector<int>{1}));
  EXPECT_EQ(second.values, (std::vector<int>{1}));
  EXPECT_EQ(first.detachedFrom, (std::vector<CSyncObservable<int>*>{address}));
  EXPECT_TRUE(leaving.detachedFrom.empty());
  EXPECT_TRUE(second.detachedFrom.empty());
}

}  // namespace
