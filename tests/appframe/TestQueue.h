#pragma once
// A posted-event queue whose owner is the test's main thread: NotifyOwner records the item
// ids, and the test processes them when it chooses, waiting (with a generous bound) for the
// notifications other threads cause.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "appframe/PostEventList.h"

class TTestQueue : public TPostEventListEx {
 public:
  TTestQueue() : TPostEventListEx(1024, 1) {}
  std::atomic<bool> Accepting{true};

  // Owner: waits for the next notification and processes that item.
  bool ProcessNext() {
    std::unique_lock<std::mutex> L(FLock);
    if (!FChanged.wait_for(L, std::chrono::seconds(10), [this] { return !FIds.empty(); })) return false;
    const int32_t Id = FIds.front();
    FIds.pop_front();
    L.unlock();
    return ProcessItem(Id);
  }
  // Waits until N notifications wait.
  bool WaitNotified(size_t N) {
    std::unique_lock<std::mutex> L(FLock);
    return FChanged.wait_for(L, std::chrono::seconds(10), [&] { return FIds.size() >= N; });
  }
  std::deque<int32_t> Notified() {
    std::lock_guard<std::mutex> G(FLock);
    return FIds;
  }
  void SetNextItemId(int32_t Id) { FNextItemId = Id; }

 protected:
  bool NotifyOwner(int32_t ItemId) override {
    if (!Accepting) return false;
    {
      std::lock_guard<std::mutex> G(FLock);
      FIds.push_back(ItemId);
    }
    FChanged.notify_all();
    return true;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<int32_t> FIds;
};
